// velmora's own window, opened in-process on a real display with the real web view: the page
// loads from the compiled-in files, talks to the processor through the native functions and
// the relays, receives the live state while shown, and the window comes and goes cleanly.
#include "OpenWindow.h"

#include "editor/VelmoraAudioProcessorEditor.h"
#include "engine/VelmoraAudioProcessor.h"
#include "tests/support/ProcessorHarness.h"
#include "tests/support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>
#include <vector>
#include <unistd.h>

namespace
{
using namespace std::chrono_literals;
using namespace velmora::test;

// Sends a sequence of pointer and key steps to the X server, as a user's hands would.
bool xdotool (const juce::StringArray& steps)
{
    juce::ChildProcess process;
    juce::StringArray command { "xdotool" };
    command.addArray (steps);
    if (! process.start (command))
        return false;
    process.waitForProcessToFinish (10000);
    return process.getExitCode() == 0;
}

TEST (EditorWindow, OpensAtItsSizeWithinItsLimitsAndCapturesWhileOpen)
{
    OpenWindow window;
    ASSERT_NE (window.editor, nullptr);
    onMessageThread ([&]
    {
        auto& editor = *window.editor;
        EXPECT_TRUE (window.processor->getShaper().getLiveCapture().captureEnabled.load());
        EXPECT_TRUE (editor.isTimerRunning());
        EXPECT_EQ (editor.getTimerInterval(), 33);
        EXPECT_TRUE (editor.isPageAvailable());
        EXPECT_EQ (editor.getWidth(), 960);
        EXPECT_EQ (editor.getHeight(), 464);
        ASSERT_NE (editor.getWebView(), nullptr);
        EXPECT_EQ (editor.getWebView()->getBounds(), editor.getLocalBounds());
        EXPECT_TRUE (editor.isResizable());

        struct Case
        {
            juce::Rectangle<int> asked, got;
        };
        const Case cases[] {
            { { 0, 0, 100, 100 }, { 0, 0, 520, 252 } },
            { { 0, 0, 4000, 3000 }, { 0, 0, 1600, 780 } },
            { { 0, 0, 700, 2000 }, { 0, 0, 700, 780 } },
            { { 0, 0, 1234, 567 }, { 0, 0, 1234, 567 } },
        };
        for (const auto& c : cases)
        {
            editor.setBoundsConstrained (c.asked);
            EXPECT_EQ (editor.getBounds(), c.got) << c.asked.toString();
            EXPECT_EQ (editor.getWebView()->getBounds(), editor.getLocalBounds());
        }
    });

    window.close();
    EXPECT_FALSE (window.processor->getShaper().getLiveCapture().captureEnabled.load());
}

// The window reopens at the size it was left at, and at the size a restored project gives.
TEST (EditorWindow, ReopensAtItsLastSize)
{
    OpenWindow window;
    ASSERT_NE (window.editor, nullptr);
    onMessageThread ([&] { window.editor->setSize (1234, 567); });
    EXPECT_EQ (onMessageThread ([&] { return window.processor->getEditorSize(); }), (velmora::EditorSize { 1234, 567 }));

    window.close();
    onMessageThread ([&] { window.open(); });
    ASSERT_NE (window.editor, nullptr);
    EXPECT_EQ (onMessageThread ([&] { return window.editor->getBounds().withZeroOrigin(); }), juce::Rectangle<int> (1234, 567));

    juce::MemoryBlock state;
    onMessageThread ([&]
    {
        VelmoraAudioProcessor other;
        other.setEditorSize (700, 400);
        other.getStateInformation (state);
    });
    window.close();
    window.processor->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    onMessageThread ([&] { window.open(); });
    ASSERT_NE (window.editor, nullptr);
    EXPECT_EQ (onMessageThread ([&] { return window.editor->getBounds().withZeroOrigin(); }), juce::Rectangle<int> (700, 400));
}

TEST (EditorWindow, PageCallsTheProcessorAndFollowsItsParameters)
{
    OpenWindow window;
    ASSERT_TRUE (window.waitForPage()) << "the page did not load";

    const auto title = window.evaluate ("document.title");
    ASSERT_TRUE (title.has_value());
    EXPECT_EQ (title->toString(), juce::String (juce::CharPointer_UTF8 ("velmora \xe2\x80\x94 liquid glass sidechain")));

    // A native call from the page reaches the processor, and its completion the page.
    ASSERT_TRUE (window.evaluate (R"(
        window.velmoraTestCompletions = [];
        window.__JUCE__.backend.addEventListener("__juce__complete",
            e => window.velmoraTestCompletions.push(e.promiseId));
        window.__JUCE__.backend.emitEvent("__juce__invoke", {
            name: "setCustomCurve",
            params: [[[0, 1], [0.25, 0], [0.5, 1], [0.75, 0]], { interp: "step" }],
            resultId: 9001 });
        true)").has_value());
    EXPECT_TRUE (waitUntil ([&] { return window.processor->isCustomCurveStep(); }, 10s));
    EXPECT_EQ (window.processor->getCustomCurve()["interp"].toString(), "step");
    const auto completions = window.evaluate ("JSON.stringify(window.velmoraTestCompletions)");
    ASSERT_TRUE (completions.has_value());
    EXPECT_EQ (completions->toString(), "[9001]");

    // Host automation reaches the page's rate segment...
    const auto litRate = [&] { return window.evaluate ("document.querySelector('#rateSeg .opt.on').dataset.rate").value_or ("").toString(); };
    onMessageThread ([&]
    {
        auto* rate = window.processor->getParameterState().getParameter ("rate");
        rate->setValueNotifyingHost (rate->convertTo0to1 (0.0f));
    });
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (litRate() != "1/16" && std::chrono::steady_clock::now() < end)
        juce::Thread::sleep (50);
    EXPECT_EQ (litRate(), "1/16");

    // ...and a click on the page moves the parameter, then the highlight follows the host.
    window.evaluate ("document.querySelector('#trigSeg .opt[data-trig=\"AUDIO\"]').click(); true");
    EXPECT_TRUE (waitUntil ([&] { return window.processor->getParameterState().getRawParameterValue ("trigger")->load() == 2.0f; }, 10s));
    const auto litTrigger = window.evaluate ("document.querySelector('#trigSeg .opt.on').dataset.trig");
    ASSERT_TRUE (litTrigger.has_value());
    EXPECT_EQ (litTrigger->toString(), "AUDIO");
}

// Every slider parameter has its relay: the page moves depth, smooth and lookahead, and hears
// when the host moves them.
TEST (EditorWindow, PageAndHostMoveDepthSmoothAndLookahead)
{
    OpenWindow window;
    ASSERT_TRUE (window.waitForPage());
    ASSERT_TRUE (window.evaluate (R"(
        window.velmoraTestSliders = {};
        for (const name of ["depth", "smooth", "lookahead"])
            window.__JUCE__.backend.addEventListener("__juce__slider" + name, e => {
                if (e.eventType === "valueChanged") window.velmoraTestSliders[name] = e.value;
            });
        true)").has_value());

    struct Case
    {
        const char* id;
        float fromPage, fromHost;
    };
    const Case cases[] { { "depth", 0.25f, 0.75f }, { "smooth", 0.6f, 0.05f }, { "lookahead", 7.3f, 2.5f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        window.evaluate ("window.__JUCE__.backend.emitEvent('__juce__slider" + juce::String (c.id)
                         + "', { eventType: 'valueChanged', value: " + juce::String (c.fromPage) + " }); true");
        EXPECT_TRUE (waitUntil ([&] { return std::abs (window.processor->getParameterState().getRawParameterValue (c.id)->load() - c.fromPage) < 1.0e-4f; }, 10s));

        onMessageThread ([&]
        {
            auto* parameter = window.processor->getParameterState().getParameter (c.id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (c.fromHost));
        });
        const auto heard = [&]
        {
            const auto value = window.evaluate ("window.velmoraTestSliders." + juce::String (c.id) + " ?? null");
            return value.has_value() && ! value->isVoid() && std::abs (static_cast<double> (*value) - c.fromHost) < 1.0e-4;
        };
        bool pageHeard = false;
        for (const auto end = std::chrono::steady_clock::now() + 10s; ! (pageHeard = heard()) && std::chrono::steady_clock::now() < end;)
            juce::Thread::sleep (50);
        EXPECT_TRUE (pageHeard);
    }
}

// A user's Shift-drag across the display, with real pointer and key events from the X server,
// paints a gate that the processor then plays and keeps in the project.
TEST (EditorWindow, ShiftDragOnTheDisplayPaintsAGateIntoTheProcessor)
{
    OpenWindow window;
    onMessageThread ([&] { window.editor->setSize (1600, 780); });
    ASSERT_TRUE (window.waitForPage());
    // The page is ready for editing once the stock shape's handles are on the display.
    const auto handles = [&] { return static_cast<int> (window.evaluate ("document.querySelectorAll('#handles .node').length").value_or (0)); };
    const auto ready = std::chrono::steady_clock::now() + 20s;
    while (handles() < 2 && std::chrono::steady_clock::now() < ready)
        juce::Thread::sleep (100);
    ASSERT_GE (handles(), 2);
    ASSERT_EQ (window.parameterValue ("rate"), 2.0f) << "the grid below assumes 1/4 in 4/4: four towers";

    const auto rectText = window.evaluate ("JSON.stringify(document.querySelector('.display svg').getBoundingClientRect())");
    ASSERT_TRUE (rectText.has_value());
    const auto rect = juce::JSON::parse (rectText->toString());
    const auto left = static_cast<double> (rect["left"]), top = static_cast<double> (rect["top"]);
    const auto width = static_cast<double> (rect["width"]), height = static_cast<double> (rect["height"]);
    ASSERT_GT (width, 0.0);

    // The window sits at the screen's corner and the page fills it, so the page's client
    // coordinates are the screen's. The drawing maps x 0..1 to 26..834 and levels 0..1 to
    // 286..24 of its 860 x 300 view box.
    const auto at = [&] (double x, double level)
    {
        return juce::StringArray { "mousemove", "--sync",
                                   juce::String (juce::roundToInt (left + (26.0 + 808.0 * x) / 860.0 * width)),
                                   juce::String (juce::roundToInt (top + (286.0 - 262.0 * level) / 300.0 * height)),
                                   "sleep", "0.2" };
    };
    juce::StringArray steps = at (0.125, 0.1);
    steps.addArray ({ "keydown", "shift", "mousedown", "1", "sleep", "0.2" });
    steps.addArray (at (0.375, 0.9));
    steps.addArray (at (0.625, 0.1));
    steps.addArray ({ "mouseup", "1", "keyup", "shift" });
    ASSERT_TRUE (xdotool (steps));

    // Towers one to three painted closed, open, closed; the fourth left open.
    const double expected[][2] { { 0.0, 0.1 }, { 0.25, 0.9 }, { 0.5, 0.1 }, { 0.75, 1.0 } };
    const auto painted = [&]
    {
        const auto record = window.processor->getCustomCurve();
        const auto* nodes = record["nodes"].getArray();
        if (record["interp"].toString() != "step" || nodes == nullptr || nodes->size() != 4)
            return false;
        for (int k = 0; k < 4; ++k)
            if (std::abs (static_cast<double> ((*nodes)[k][0]) - expected[k][0]) > 1.0e-6
                || std::abs (static_cast<double> ((*nodes)[k][1]) - expected[k][1]) > 0.02)
                return false;
        return true;
    };
    EXPECT_TRUE (waitUntil (painted, 10s)) << juce::JSON::toString (onMessageThread ([&] { return window.processor->getCustomCurve(); }), true);
    EXPECT_TRUE (window.processor->isCustomCurveStep());
    EXPECT_EQ (window.parameterValue ("curve"), 6.0f) << "the custom curve is selected";
}

// The page learns of every change to the custom curve it did not make: a program chosen from
// the host, a state restored while the window is open.
TEST (EditorWindow, ShowsACustomCurveChangedElsewhereAtOnce)
{
    OpenWindow window;
    ASSERT_TRUE (window.waitForPage());
    // Polled from this thread: the page answers on the message thread.
    const auto shown = [&] (int handles, bool gateLit, std::chrono::seconds timeout)
    {
        const auto expected = juce::String (handles) + (gateLit ? " true" : " false");
        for (const auto end = std::chrono::steady_clock::now() + timeout; std::chrono::steady_clock::now() < end;)
        {
            const auto text = window.evaluate ("document.querySelectorAll('#handles .node').length + ' '"
                                               " + document.getElementById('gateTile').classList.contains('on')");
            if (text.has_value() && text->toString() == expected)
                return true;
            juce::Thread::sleep (50);
        }
        return false;
    };
    ASSERT_TRUE (shown (4, false, 20s)) << "Classic's four handles";

    // A program: its gate is published, then the curve turns to "Custom".
    onMessageThread ([&] { window.processor->setCurrentProgram (5); });
    EXPECT_TRUE (shown (8, true, 5s)) << "Trance Gate 1/8's eight towers";

    // A state holding a smooth custom curve of three nodes, restored from another thread.
    juce::MemoryBlock state;
    onMessageThread ([&]
    {
        VelmoraAudioProcessor other;
        other.setCustomCurve (juce::JSON::parse ("[[0, 1], [0.5, 0.2], [1, 1]]"), juce::JSON::parse (R"({"interp": "smooth"})"));
        if (auto* curve = other.getParameterState().getParameter ("curve"))
            curve->setValueNotifyingHost (1.0f);
        other.getStateInformation (state);
    });
    std::thread ([&] { window.processor->setStateInformation (state.getData(), static_cast<int> (state.getSize())); }).join();
    EXPECT_TRUE (shown (3, false, 5s)) << "the restored curve's three handles";
}

TEST (EditorWindow, LiveStateArrivesWhileTheViewIsShown)
{
    OpenWindow window;
    ASSERT_TRUE (window.waitForPage());
    // Nothing here counts frames over a slept time, which would measure the machine. The
    // editor and the page talk through one ordered channel: a script the test sends runs after
    // every event emitted before it, so its answer counts exactly those.
    const auto frames = [&] { return static_cast<int> (window.evaluate ("window.velmoraTestFrames").value_or (-1)); };
    const auto start = std::chrono::steady_clock::now();
    window.evaluate (R"(
        window.velmoraTestFrames = 0;
        window.__JUCE__.backend.addEventListener("liveState", e => {
            window.velmoraTestFrames++;
            window.velmoraTestLast = e;
        });
        true)");

    for (const auto end = start + 20s; frames() < 10 && std::chrono::steady_clock::now() < end;)
        juce::Thread::sleep (50);
    const int received = frames();
    const auto elapsed = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
    EXPECT_GE (received, 10) << "the live state arrives while the view is shown";
    // The 30 Hz timer fires at most every 33 ms (its period in whole milliseconds), so no more
    // can have been sent meanwhile.
    EXPECT_LE (received, static_cast<int> (elapsed / 33.0) + 1) << "in " << elapsed << " ms";

    const auto keys = window.evaluate ("Object.keys(window.velmoraTestLast).join() + ' ' + window.velmoraTestLast.curve.length"
                                       " + ' ' + window.velmoraTestLast.wlo.length + ' ' + window.velmoraTestLast.whi.length");
    ASSERT_TRUE (keys.has_value());
    EXPECT_EQ (keys->toString(), "phase,gain,curve,wlo,whi,sc,barQuarters,det,thr,trig 160 128 128");

    // Hidden: whatever was emitted before is counted by the first read after hiding.
    onMessageThread ([&] { window.editor->getWebView()->setVisible (false); });
    const int whenHidden = frames();
    juce::Thread::sleep (700);
    EXPECT_EQ (frames(), whenHidden) << "no events while the web view is hidden";

    onMessageThread ([&] { window.editor->getWebView()->setVisible (true); });
    for (const auto end = std::chrono::steady_clock::now() + 20s; frames() == whenHidden && std::chrono::steady_clock::now() < end;)
        juce::Thread::sleep (50);
    EXPECT_GT (frames(), whenHidden) << "events resume when it is shown again";
}

TEST (EditorWindow, ScreenshotsAtTheDefaultAndLargestSizes)
{
    OpenWindow window;
    ASSERT_TRUE (window.waitForPage());
    // Music playing, so the display animates from the live state, and one saved user shape.
    PlayingAudio audio (*window.harness);
    juce::Thread::sleep (1000);
    window.evaluate ("document.getElementById('saveBtn').click(); true");
    const auto folder = velmora::test::artefactFolder();
    for (const auto& [width, height] : { std::pair { 960, 464 }, { 1600, 780 } })
    {
        onMessageThread ([&, w = width, h = height] { window.editor->setSize (w, h); });
        juce::Thread::sleep (2500);
        const auto file = folder.getChildFile ("editor-" + juce::String (width) + "x" + juce::String (height) + ".png");
        EXPECT_TRUE (velmora::test::screenshot (file)) << file.getFullPathName();
    }
}

// A file of /proc, read whole: such files report no size, so the framework's file reading,
// which trusts the size, sees them empty.
std::string readProcFile (const juce::File& file)
{
    std::ifstream in (file.getFullPathName().toStdString(), std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

// The processes this one started, with their command lines (arguments joined by spaces).
std::vector<std::pair<pid_t, juce::String>> childProcesses()
{
    std::vector<std::pair<pid_t, juce::String>> found;
    const auto self = juce::String (getpid());
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        if (! entry.getFile().getFileName().containsOnly ("0123456789"))
            continue;
        // pid (name) state ppid ...: the name may hold spaces, so read after its ')'.
        const auto stat = juce::String (readProcFile (entry.getFile().getChildFile ("stat")));
        const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false).trim(), " ", "");
        if (fields.size() <= 1 || fields[1] != self)
            continue;
        auto cmdline = readProcFile (entry.getFile().getChildFile ("cmdline"));
        std::replace (cmdline.begin(), cmdline.end(), '\0', ' ');
        found.emplace_back (static_cast<pid_t> (entry.getFile().getFileName().getIntValue()), juce::String (cmdline));
    }
    return found;
}

// What a window leaves behind: open files, threads and child processes (the web view runs
// in one of its own).
struct Footprint
{
    int files = 0, threads = 0, children = 0;

    static Footprint now()
    {
        Footprint f;
        f.files = juce::File ("/proc/self/fd").getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*");
        f.threads = juce::File ("/proc/self/task").getNumberOfChildFiles (juce::File::findDirectories, "*");
        f.children = static_cast<int> (childProcesses().size());
        return f;
    }

    // Nothing more of anything; a thread of the first window may still be winding down when
    // the baseline is taken, so fewer is fine.
    bool noMoreThan (const Footprint& o) const { return files <= o.files && threads <= o.threads && children <= o.children; }
    juce::String describe() const { return juce::String (files) + " files, " + juce::String (threads) + " threads, " + juce::String (children) + " children"; }
};

TEST (EditorWindow, OpeningAndClosingTwentyTimesLeavesNothingBehind)
{
    OpenWindow window;
    ASSERT_TRUE (window.waitForPage());
    window.close(); // the first window loads the web view's libraries for good
    juce::Thread::sleep (500);
    const auto before = Footprint::now();

    for (int i = 0; i < 20; ++i)
    {
        SCOPED_TRACE (i);
        onMessageThread ([&] { window.open(); });
        ASSERT_TRUE (window.waitForPage());
        EXPECT_TRUE (window.processor->getShaper().getLiveCapture().captureEnabled.load());
        window.close();
        EXPECT_FALSE (window.processor->getShaper().getLiveCapture().captureEnabled.load());
    }

    Footprint after;
    const auto end = std::chrono::steady_clock::now() + 10s;
    do
    {
        juce::Thread::sleep (200);
        after = Footprint::now();
    } while (! after.noMoreThan (before) && std::chrono::steady_clock::now() < end);
    EXPECT_TRUE (after.noMoreThan (before)) << "before: " << before.describe() << "; after: " << after.describe();
}
// The window comes and goes while blocks play and the page receives the live state: the
// editor's start and end (capture switched, timers, the web view's channel) race nothing the
// audio thread does.
TEST (EditorWindow, OpensAndClosesWhileAudioPlays)
{
    OpenWindow window;
    ASSERT_TRUE (window.waitForPage());
    PlayingAudio audio (*window.harness);

    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (i);
        window.close();
        EXPECT_FALSE (window.processor->getShaper().getLiveCapture().captureEnabled.load());
        onMessageThread ([&] { window.open(); });
        ASSERT_TRUE (window.waitForPage());
        EXPECT_TRUE (window.processor->getShaper().getLiveCapture().captureEnabled.load());
        juce::Thread::sleep (150); // a few live-state frames
    }
}

// WebKit may crash or be killed under the host; the host must live on, and the window must
// still close at once.
TEST (EditorWindow, OutlivesItsWebViewProcessAndStillCloses)
{
    OpenWindow window;
    ASSERT_TRUE (window.waitForPage());
    int killed = 0;
    for (const auto& [pid, cmdline] : childProcesses())
        if (cmdline.contains ("--juce-gtkwebkitfork-child"))
            killed += ::kill (pid, SIGKILL) == 0 ? 1 : 0;
    ASSERT_GT (killed, 0) << "found no web view process";

    // The editor goes on talking to the page 30 times a second; writing to a process that
    // has gone must not end this one.
    juce::Thread::sleep (1500);
    window.evaluate ("1", 1s);

    auto closed = std::make_shared<std::promise<void>>();
    juce::MessageManager::callAsync ([&window, closed]
    {
        window.editor.reset();
        closed->set_value();
    });
    ASSERT_EQ (closed->get_future().wait_for (10s), std::future_status::ready) << "closing the window hangs";
    EXPECT_FALSE (window.processor->getShaper().getLiveCapture().captureEnabled.load());
}

// Run on its own with the WebKitGTK library made unloadable: the window still opens, at its
// size, and says in words why it shows no controls.
TEST (WithoutWebView, WindowOpensAndSaysWhy)
{
    OpenWindow window;
    ASSERT_NE (window.editor, nullptr);
    const auto picture = onMessageThread ([&]
    {
        EXPECT_FALSE (window.editor->isPageAvailable());
        EXPECT_EQ (window.editor->getWidth(), 960);
        EXPECT_EQ (window.editor->getHeight(), 464);
        EXPECT_TRUE (window.processor->getShaper().getLiveCapture().captureEnabled.load());
        return window.editor->createComponentSnapshot (window.editor->getLocalBounds(), true, 1.0f);
    });

    // The explanation is drawn in the page's ink on its background.
    int inked = 0;
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
            inked += picture.getPixelAt (x, y).getBrightness() < 0.5f ? 1 : 0;
    EXPECT_GT (inked, 500);

    juce::Thread::sleep (500);
    EXPECT_TRUE (velmora::test::screenshot (velmora::test::artefactFolder().getChildFile ("editor-without-webview.png")));
}
} // namespace
