// velmora's own window, opened in-process on a real display with the real web view: the page
// loads from the compiled-in files, talks to the processor through the native functions and
// the relays, receives the live state while shown, and the window comes and goes cleanly.
#include "OpenWindow.h"

#include "editor/LiveStatePublisher.h"
#include "editor/VelmoraAudioProcessorEditor.h"
#include "engine/model/FactoryPrograms.h"
#include "engine/store/PresetStore.h"
#include "engine/store/ShapeFile.h"
#include "engine/store/UserSettings.h"
#include "plugin/VelmoraAudioProcessor.h"
#include "tests/support/ProcessorHarness.h"
#include "tests/support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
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

// The page is ready for editing once the curve's handles are on the display. Not through
// waitUntil: the page answers on the message thread that it would hold.
int waitForCurveHandles (OpenWindow& window)
{
    const auto handles = [&] { return static_cast<int> (window.evaluate ("document.querySelectorAll('#handles .node').length").value_or (0)); };
    for (const auto end = std::chrono::steady_clock::now() + 20s; handles() < 2 && std::chrono::steady_clock::now() < end;)
        juce::Thread::sleep (100);
    return handles();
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
    // The page's own calls (the preset's state, asked again after a change) complete as well.
    const auto completions = window.evaluate ("JSON.stringify(window.velmoraTestCompletions.filter(id => id === 9001))");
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

// The user's zoom, from the page's keys: the window and its limits grow by it, the page's box
// with them, the project keeps the size unzoomed, and the next window opens at the zoom.
TEST (EditorWindow, ZoomGrowsTheWindowItsLimitsAndThePage)
{
    OpenWindow window;
    ASSERT_TRUE (window.waitForPage()) << "the page did not load";
    // Ctrl and a key, as the page hears them.
    const auto pressWithCtrl = [&] (const char* key, int times)
    {
        return window.evaluate ("for (let i = 0; i < " + juce::String (times) + "; i++) window.dispatchEvent(new KeyboardEvent('keydown', { key: '"
                                + key + "', ctrlKey: true })); true")
            .has_value();
    };
    // On the message thread, as waitUntil asks.
    const auto size = [&] { return window.editor->getBounds().withZeroOrigin(); };
    // Polled from here: the page answers on the message thread.
    const auto boxScaleBecomes = [&] (double expected)
    {
        double scale = 0.0;
        for (const auto end = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < end; juce::Thread::sleep (100))
        {
            scale = static_cast<double> (window.evaluate ("new DOMMatrixReadOnly(getComputedStyle(document.querySelector('.plugin')).transform).a")
                                             .value_or (0.0));
            if (std::abs (scale - expected) < 1e-4)
                break;
        }
        return scale;
    };

    ASSERT_TRUE (pressWithCtrl ("=", 3)); // 110, 125, 150 %
    EXPECT_TRUE (waitUntil ([&] { return size() == juce::Rectangle<int> (1440, 696); }, 10s)) << onMessageThread (size).toString();
    EXPECT_EQ (onMessageThread ([&] { return window.processor->getEditorSize(); }), (velmora::EditorSize { 960, 464 }));
    EXPECT_EQ (velmora::UserSettings::getZoom(), 1.5);
    // The opening size's picture, half as large again.
    const double expected = 1.5 * (464.0 - 40.0) / 580.0;
    EXPECT_NEAR (boxScaleBecomes (expected), expected, 1e-4);

    onMessageThread ([&]
    {
        auto& editor = *window.editor;
        editor.setBoundsConstrained ({ 0, 0, 100, 100 });
        EXPECT_EQ (editor.getBounds().withZeroOrigin(), juce::Rectangle<int> (780, 378));
        EXPECT_EQ (window.processor->getEditorSize(), (velmora::EditorSize { 520, 252 }));
        editor.setBoundsConstrained ({ 0, 0, 1500, 900 });
        EXPECT_EQ (editor.getBounds().withZeroOrigin(), juce::Rectangle<int> (1500, 900));
        EXPECT_EQ (window.processor->getEditorSize(), (velmora::EditorSize { 1000, 600 }));
    });

    window.close();
    onMessageThread ([&] { window.open(); });
    ASSERT_NE (window.editor, nullptr);
    EXPECT_EQ (onMessageThread (size), juce::Rectangle<int> (1500, 900)) << "the next window opens at the stored zoom";

    ASSERT_TRUE (window.waitForPage());
    ASSERT_TRUE (pressWithCtrl ("0", 1));
    EXPECT_TRUE (waitUntil ([&] { return size() == juce::Rectangle<int> (1000, 600); }, 10s)) << onMessageThread (size).toString();
    EXPECT_EQ (velmora::UserSettings::getZoom(), 1.0);
    onMessageThread ([&]
    {
        window.editor->setBoundsConstrained ({ 0, 0, 100, 100 });
        EXPECT_EQ (window.editor->getBounds().withZeroOrigin(), juce::Rectangle<int> (520, 252)) << "the smallest window at 100 %";
        EXPECT_EQ (window.editor->getPixelScale(), 1.0) << "the virtual display is not scaled";
    });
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

// xdotool steps that move the pointer to curve point (x, level) of the display and wait a
// moment, or nothing when the page cannot say where its display is. The window sits at the
// screen's corner and the page fills it, so the page's client coordinates are the screen's;
// the drawing maps x 0..1 to 26..834 and levels 0..1 to 286..24 of its 860 x 300 view box.
std::function<juce::StringArray (double, double)> displayPointer (OpenWindow& window)
{
    const auto rectText = window.evaluate ("JSON.stringify(document.querySelector('.display svg').getBoundingClientRect())");
    if (! rectText.has_value())
        return {};
    const auto rect = juce::JSON::parse (rectText->toString());
    const auto left = static_cast<double> (rect["left"]), top = static_cast<double> (rect["top"]);
    const auto width = static_cast<double> (rect["width"]), height = static_cast<double> (rect["height"]);
    if (! (width > 0.0 && height > 0.0))
        return {};
    return [=] (double x, double level)
    {
        return juce::StringArray { "mousemove", "--sync",
                                   juce::String (juce::roundToInt (left + (26.0 + 808.0 * x) / 860.0 * width)),
                                   juce::String (juce::roundToInt (top + (286.0 - 262.0 * level) / 300.0 * height)),
                                   "sleep", "0.2" };
    };
}

// A user's Shift-drag across the display, with real pointer and key events from the X server,
// paints a gate that the processor then plays and keeps in the project.
TEST (EditorWindow, ShiftDragOnTheDisplayPaintsAGateIntoTheProcessor)
{
    OpenWindow window;
    onMessageThread ([&] { window.editor->setSize (1600, 780); });
    ASSERT_TRUE (window.waitForPage());
    ASSERT_GE (waitForCurveHandles (window), 2);
    ASSERT_EQ (window.parameterValue ("rate"), 2.0f) << "the grid below assumes 1/4 in 4/4: four towers";

    const auto at = displayPointer (window);
    ASSERT_TRUE (at != nullptr);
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

// A user's drag of a node, then Ctrl+Z, with real pointer and key events: the drag makes the
// curve custom, and the undo brings back the stock shape from before it, which the audio then
// plays.
TEST (EditorWindow, CtrlZAfterADragPlaysTheCurveFromBeforeIt)
{
    OpenWindow window;
    onMessageThread ([&] { window.editor->setSize (1600, 780); });
    ASSERT_TRUE (window.waitForPage());
    PlayingAudio audio (*window.harness);
    ASSERT_GE (waitForCurveHandles (window), 2);
    ASSERT_EQ (window.parameterValue ("curve"), 0.0f) << "the first stock shape, whose third node is at (0.5, 0.72)";
    const auto* stock = window.processor->getStockTables()[0].data();
    ASSERT_TRUE (waitUntil ([&] { return window.processor->getActiveCurve() == stock; }, 10s));

    const auto at = displayPointer (window);
    ASSERT_TRUE (at != nullptr);
    juce::StringArray steps = at (0.5, 0.72);
    steps.addArray ({ "mousedown", "1", "sleep", "0.2" });
    steps.addArray (at (0.5, 0.45));
    steps.addArray (at (0.5, 0.2));
    steps.addArray ({ "mouseup", "1", "sleep", "0.3" });
    ASSERT_TRUE (xdotool (steps));
    // Read on the message thread, where waitUntil runs its conditions.
    const auto curveChoice = [&] { return window.processor->getParameterState().getRawParameterValue ("curve")->load(); };
    const auto dragged = [&]
    {
        const auto record = window.processor->getCustomCurve();
        const auto* nodes = record["nodes"].getArray();
        return curveChoice() == 6.0f && nodes != nullptr && nodes->size() == 4
               && std::abs (static_cast<double> ((*nodes)[2][1]) - 0.2) < 0.02;
    };
    ASSERT_TRUE (waitUntil (dragged, 10s)) << juce::JSON::toString (onMessageThread ([&] { return window.processor->getCustomCurve(); }), true);
    ASSERT_TRUE (waitUntil ([&] { return window.processor->getActiveCurve() != stock; }, 10s)) << "the drag is heard";

    ASSERT_TRUE (xdotool ({ "key", "--clearmodifiers", "ctrl+z" }));
    EXPECT_TRUE (waitUntil ([&] { return curveChoice() == 0.0f; }, 10s)) << "the stock choice is back";
    EXPECT_TRUE (waitUntil ([&] { return window.processor->getActiveCurve() == stock; }, 10s)) << "and it is what plays";
    const auto undo = window.callNative ("getCurveHistory");
    ASSERT_TRUE (undo.has_value());
    EXPECT_EQ (static_cast<int> ((*undo)["undo"]), 0);
    EXPECT_EQ (static_cast<int> ((*undo)["redo"]), 1);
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
    EXPECT_EQ (keys->toString(), "phase,gain,curve,wlo,whi,sc,barQuarters,det,thr,trig,pattern,edited,bpm 160 128 128");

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

// Out of sight, the window sends nothing: a page nobody sees would still lay out and paint
// every frame. The page is told, and gets a whole frame at once when the window is back.
TEST (EditorWindow, LiveStateStopsWhileTheWindowIsHiddenOrMinimisedAndResumes)
{
    WindowManager desktop;
    if (! desktop.isRunning())
        GTEST_SKIP() << "openbox is missing: nothing could minimise the window";
    OpenWindow window;
    ASSERT_TRUE (window.waitForFirstFrame().has_value());
    window.evaluate (R"(
        window.velmoraTestFrames = 0;
        window.velmoraTestShown = [];
        window.__JUCE__.backend.addEventListener("liveState", () => window.velmoraTestFrames++);
        window.__JUCE__.backend.addEventListener("windowShown", (shown) => window.velmoraTestShown.push(shown));
        true)");
    // As in LiveStateArrivesWhileTheViewIsShown: a script runs after every event sent before it.
    const auto frames = [&] { return static_cast<int> (window.evaluate ("window.velmoraTestFrames").value_or (-1)); };
    const auto told = [&] { return window.evaluate ("window.velmoraTestShown.join()").value_or ("?").toString(); };
    const auto sending = [&] { return onMessageThread ([&] { return window.editor->isSendingLiveState(); }); };
    ASSERT_TRUE (sending());

    struct Case
    {
        const char* name;
        std::function<void()> hide, show;
    };
    auto* editor = window.editor.get();
    const Case cases[] {
        { "hidden", [editor] { editor->setVisible (false); }, [editor] { editor->setVisible (true); } },
        { "minimised", [editor] { editor->getPeer()->setMinimised (true); }, [editor] { editor->getPeer()->setMinimised (false); } },
    };
    juce::String expectedNews;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Asked again until the window manager, which may still be taking the window back
        // after the last case, has done it.
        bool outOfSight = false;
        for (int attempt = 0; attempt < 10 && ! outOfSight; ++attempt)
        {
            onMessageThread (c.hide);
            outOfSight = waitUntil ([&] { return ! window.editor->isSendingLiveState(); }, 2s);
        }
        ASSERT_TRUE (outOfSight);
        const int whenHidden = frames();
        juce::Thread::sleep (500);
        EXPECT_EQ (frames(), whenHidden) << "no frame while out of sight";
        expectedNews += (expectedNews.isEmpty() ? "" : ",") + juce::String ("false");
        EXPECT_EQ (told(), expectedNews);

        onMessageThread (c.show);
        ASSERT_TRUE (waitUntil ([&] { return window.editor->isSendingLiveState(); }, 10s));
        // The whole frame comes with the news, before the timer's next tick.
        EXPECT_GT (frames(), whenHidden);
        expectedNews += ",true";
        EXPECT_EQ (told(), expectedNews);
        EXPECT_EQ (window.evaluate ("document.documentElement.classList.contains('paused')").value_or (true), juce::var (false));
    }
}

// The box shows nothing before the page holds the processor's state, and then that state at
// once: settings away from their defaults are what the first visible picture shows.
TEST (EditorWindow, ShowsItsBoxOnlyOnceItHoldsTheProcessorsState)
{
    OpenWindow window;
    window.close();
    onMessageThread ([&]
    {
        auto& state = window.processor->getParameterState();
        for (const auto& [id, value] : { std::pair { "mix", 0.37f }, { "dynamic", 1.0f }, { "rate", 0.25f }, { "band", 0.5f } })
            state.getParameter (id)->setValueNotifyingHost (value);
        window.open();
    });
    // Sampled as fast as the page answers: each sample is one script, run at one moment.
    const juce::String sample = R"((() => {
        const shown = document.documentElement.classList.contains('shown');
        const visible = getComputedStyle(document.querySelector('.plugin')).visibility === 'visible';
        return JSON.stringify({ shown, visible, mix: document.getElementById('mixVal')?.textContent,
            dynamicOff: document.getElementById('dynBtn')?.classList.contains('off'),
            rate: document.querySelector('#rateSeg .opt.on')?.dataset.rate,
            band: document.getElementById('bandHandle')?.style.left,
            tiles: [...document.querySelectorAll('#tiles .tile:not(.gate) path')].filter(p => p.getAttribute('d')).length });
    })())";
    juce::var first;
    int hiddenSamples = 0;
    for (const auto end = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < end;)
    {
        const auto answer = window.evaluate (sample, 2s);
        if (! answer.has_value() || ! answer->toString().startsWith ("{"))
            continue; // the blank page before velmora's
        const auto state = juce::JSON::parse (answer->toString());
        if (! static_cast<bool> (state["shown"]))
        {
            EXPECT_FALSE (static_cast<bool> (state["visible"])) << "the box is visible before the page holds the state";
            ++hiddenSamples;
            continue;
        }
        first = state;
        break;
    }
    ASSERT_TRUE (first.isObject()) << "the box never showed";
    EXPECT_TRUE (static_cast<bool> (first["visible"]));
    EXPECT_EQ (first["mix"].toString(), "37%");
    EXPECT_FALSE (static_cast<bool> (first["dynamicOff"]));
    EXPECT_EQ (first["rate"].toString(), "1/8");
    EXPECT_EQ (first["band"].toString(), "50%");
    EXPECT_EQ (static_cast<int> (first["tiles"]), 6);
    RecordProperty ("samplesBeforeShown", hiddenSamples);
}

// Some hosts run no block while their transport stands (Qtractor): a program, a restored
// state or the Curve control moved then still shows, at once, the curve the next block
// plays, not the one the last block played.
TEST (EditorWindow, ShowsTheCurveToPlayWhileTheHostRunsNoBlocks)
{
    OpenWindow window;
    ASSERT_TRUE (window.waitForPage());
    window.evaluate (R"(
        window.__JUCE__.backend.addEventListener("liveState", e => (window.velmoraTestCurve = JSON.stringify(e.curve)));
        true)");
    using Levels = std::vector<double>;
    const auto curveOf = [] (const float* table)
    {
        const auto levels = velmora::sampleCycle<velmora::LiveState::curvePoints> (table, velmora::curveTableMask, true);
        return Levels (levels.begin(), levels.end());
    };
    const auto pageShows = [&] (const Levels& expected)
    {
        for (const auto end = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < end; juce::Thread::sleep (50))
            if (const auto shown = window.evaluate ("window.velmoraTestCurve ?? 'null'"); shown.has_value())
                if (const auto parsed = juce::JSON::parse (shown->toString()); const auto* levels = parsed.getArray())
                    if (std::equal (levels->begin(), levels->end(), expected.begin(), expected.end(),
                                    [] (const juce::var& a, double b) { return std::abs (static_cast<double> (a) - b) < 1.0e-12; }))
                        return true;
        return false;
    };
    const auto& programs = velmora::getFactoryPrograms();
    const auto programNamed = [&] (const char* name)
    {
        const auto found = std::find_if (programs.begin(), programs.end(), [&] (const auto& p) { return p.name == name; });
        return static_cast<int> (std::distance (programs.begin(), found));
    };
    const auto& stock = window.processor->getStockTables();
    // The gate plays, then the host stops running blocks.
    const auto playTheGate = [&]
    {
        onMessageThread ([&] { window.processor->setCurrentProgram (programNamed ("Trance Gate 1/8")); });
        window.harness->render (4096, { beat });
        ASSERT_TRUE (window.processor->isCustomCurveStep());
        ASSERT_TRUE (pageShows (curveOf (window.processor->getActiveCurve()))) << "the gate that plays";
    };

    {
        SCOPED_TRACE ("a program");
        playTheGate();
        onMessageThread ([&] { window.processor->setCurrentProgram (programNamed ("Classic Pump")); });
        const auto classic = static_cast<size_t> (programs[static_cast<size_t> (programNamed ("Classic Pump"))].curve);
        EXPECT_TRUE (pageShows (curveOf (stock[classic].data())));
    }
    {
        SCOPED_TRACE ("the Curve control");
        playTheGate();
        onMessageThread ([&] { window.harness->set ("curve", 4.0f); });
        EXPECT_TRUE (pageShows (curveOf (stock[4].data())));
    }
    {
        SCOPED_TRACE ("a restored state with another pattern playing its own custom curve");
        ProcessorHarness saved;
        saved.processor.setCustomCurve (juce::JSON::parse ("[[0, 1], [0.3, 0.2], [0.7, 0.9], [1, 1]]"), {}, false, 4);
        saved.processor.setPatternChoice (4, saved.processor.getNumStockTables());
        saved.set ("pattern", 5.0f);
        saved.prepare();
        saved.render (512, {});
        ASSERT_EQ (saved.processor.getActivePattern(), 4);
        const auto expected = curveOf (saved.processor.getActiveCurve());
        juce::MemoryBlock blob;
        saved.processor.getStateInformation (blob);

        playTheGate();
        onMessageThread ([&] { window.processor->setStateInformation (blob.getData(), static_cast<int> (blob.getSize())); });
        EXPECT_TRUE (pageShows (expected));
        EXPECT_EQ (window.processor->getActivePattern(), 4);
        // The page's gate, carried onto the restored rate, does not replace the restored curve.
        juce::Thread::sleep (200);
        EXPECT_EQ (juce::JSON::toString (onMessageThread ([&] { return window.processor->getCustomCurve (4); })),
                   juce::JSON::toString (saved.processor.getCustomCurve (4)));

    }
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
    // The window at each size, settled for `settleMs`, as editor-WxH<suffix>.png.
    const auto shoot = [&] (std::initializer_list<std::pair<int, int>> sizes, const char* suffix, int settleMs)
    {
        for (const auto& [width, height] : sizes)
        {
            onMessageThread ([&, w = width, h = height] { window.editor->setSize (w, h); });
            juce::Thread::sleep (settleMs);
            const auto file = folder.getChildFile ("editor-" + juce::String (width) + "x" + juce::String (height) + suffix + ".png");
            juce::Rectangle<int> bounds;
            onMessageThread ([&] { bounds = window.editor->getScreenBounds(); });
            EXPECT_TRUE (velmora::test::screenshot (file, bounds)) << file.getFullPathName();
        }
    };
    shoot ({ { 960, 464 }, { 1600, 780 } }, "", 2500);
    // The controls past the first picture, as WebKitGTK draws them: the left panel's trigger
    // page and the curve tools with snapping on, at both sizes.
    window.evaluate ("document.getElementById('moreBtn').click();"
                     "document.querySelector('#faceTabs [data-tab=trigger]').click();"
                     "document.getElementById('curveTools').classList.add('held');"
                     "document.getElementById('snapBtn').click(); true");
    shoot ({ { 960, 464 }, { 1600, 780 } }, "-controls", 1500);
    // A gate over a cycle of four bars with the rate's menu open, at the smallest and largest
    // sizes: the display's bar numbers and the menu's rows are the smallest text it has.
    window.evaluate ("document.getElementById('moreBtn').click();"
                     "document.getElementById('curveTools').classList.remove('held'); true");
    onMessageThread ([&]
    {
        const auto& programs = velmora::getFactoryPrograms();
        const auto gate = std::find_if (programs.begin(), programs.end(), [] (const auto& p) { return p.name == "Trance Gate 1/8"; });
        window.processor->setCurrentProgram (static_cast<int> (std::distance (programs.begin(), gate)));
        window.harness->set ("cycle", 10.0f);
    });
    window.evaluate ("document.getElementById('rangeBtn').click(); true");
    shoot ({ { 520, 252 }, { 1600, 780 } }, "-long-cycle", 1500);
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

// A user's click on a pattern cell, with real pointer events, while audio plays: the Pattern
// control moves to it, the pattern takes over at the next cycle start, and the strip lights it.
TEST (EditorWindow, ClickOnAPatternCellPlaysThatPattern)
{
    OpenWindow window;
    onMessageThread ([&] { window.editor->setSize (1600, 780); });
    ASSERT_TRUE (window.waitForPage());
    PlayingAudio audio (*window.harness);

    const auto rectText = window.evaluate ("JSON.stringify(document.querySelector(\".pcell[data-p='6']\").getBoundingClientRect())");
    ASSERT_TRUE (rectText.has_value());
    const auto rect = juce::JSON::parse (rectText->toString());
    const auto x = juce::String (juce::roundToInt (static_cast<double> (rect["left"]) + static_cast<double> (rect["width"]) / 2.0));
    const auto y = juce::String (juce::roundToInt (static_cast<double> (rect["top"]) + static_cast<double> (rect["height"]) / 2.0));
    ASSERT_TRUE (xdotool ({ "mousemove", "--sync", x, y, "sleep", "0.4", "click", "1" }));

    auto* pattern = window.processor->getParameterState().getRawParameterValue ("pattern");
    EXPECT_TRUE (waitUntil ([&] { return pattern->load() == 7.0f; }, 10s));
    EXPECT_TRUE (waitUntil ([&] { return window.processor->getActivePattern() == 6; }, 10s));
    // The page is asked between sleeps: a wait's condition runs on the message thread, which
    // the page's answer needs.
    bool lit = false;
    for (const auto end = std::chrono::steady_clock::now() + 10s; ! lit && std::chrono::steady_clock::now() < end;)
    {
        lit = window.evaluate ("document.querySelector('.pcell.on')?.dataset.p ?? ''").value_or (juce::var()).toString() == "6";
        if (! lit)
            juce::Thread::sleep (100);
    }
    EXPECT_TRUE (lit);
}

// Shift+click on a pattern cell, then a stock tile, with real pointer and key events while
// pattern 1 plays: the tile's shape lands in the opened pattern, pattern 1 and the host's
// controls stay as they were, and Escape goes back to editing the pattern that plays.
TEST (EditorWindow, ShiftClickOnAPatternCellEditsItWhileAnotherPlays)
{
    OpenWindow window;
    onMessageThread ([&] { window.editor->setSize (1600, 780); });
    ASSERT_TRUE (window.waitForPage());
    PlayingAudio audio (*window.harness);
    ASSERT_GE (waitForCurveHandles (window), 2);

    // The pointer to the centre of an element, in the window's pixels.
    const auto pointAt = [&] (const juce::String& selector) -> juce::StringArray
    {
        const auto rectText = window.evaluate ("JSON.stringify(document.querySelector(\"" + selector + "\").getBoundingClientRect())");
        if (! rectText.has_value())
            return {};
        const auto rect = juce::JSON::parse (rectText->toString());
        return { "mousemove", "--sync",
                 juce::String (juce::roundToInt (static_cast<double> (rect["left"]) + static_cast<double> (rect["width"]) / 2.0)),
                 juce::String (juce::roundToInt (static_cast<double> (rect["top"]) + static_cast<double> (rect["height"]) / 2.0)) };
    };
    auto steps = pointAt (".pcell[data-p='4']");
    ASSERT_FALSE (steps.isEmpty());
    steps.addArray ({ "sleep", "0.4", "keydown", "shift", "click", "1", "keyup", "shift" });
    ASSERT_TRUE (xdotool (steps));
    EXPECT_TRUE (waitUntil ([&] { return window.processor->getEditedPattern() == 4 && ! window.processor->followsActivePattern(); }, 10s));

    steps = pointAt ("#tiles .tile:nth-child(3)");
    ASSERT_FALSE (steps.isEmpty());
    steps.addArray ({ "sleep", "0.2", "click", "1" });
    ASSERT_TRUE (xdotool (steps));
    EXPECT_TRUE (waitUntil ([&] { return window.processor->getPatternChoice (4) == 2; }, 10s));
    EXPECT_EQ (window.processor->getPatternChoice (0), 0);
    EXPECT_EQ (window.parameterValue ("curve"), 0.0f);
    EXPECT_EQ (window.parameterValue ("pattern"), 1.0f);
    EXPECT_EQ (window.processor->getActivePattern(), 0);
    EXPECT_EQ (window.evaluate ("String(document.getElementById('editHint').hidden)").value_or (juce::var()).toString(), "false");
    // The hint and the faded playhead as WebKitGTK draws them, for a person to look at.
    juce::Thread::sleep (600);
    juce::Rectangle<int> bounds;
    onMessageThread ([&] { bounds = window.editor->getScreenBounds(); });
    const auto file = velmora::test::artefactFolder().getChildFile ("editor-1600x780-pattern-edit.png");
    EXPECT_TRUE (velmora::test::screenshot (file, bounds)) << file.getFullPathName();

    ASSERT_TRUE (xdotool ({ "key", "--clearmodifiers", "Escape" }));
    EXPECT_TRUE (waitUntil ([&] { return window.processor->followsActivePattern(); }, 10s));
    EXPECT_EQ (window.processor->getPatternChoice (4), 2);
}

// The preset menu with a user's hands, real pointer and key events, and the real presets
// folder in the test's home: save the settings as a preset, see the change marked, load a
// factory program and the preset again, and a damaged file refused in the menu's own words.
TEST (EditorWindow, PresetsAreSavedAndLoadedThroughTheMenu)
{
    OpenWindow window;
    onMessageThread ([&] { window.editor->setSize (1600, 780); });
    ASSERT_TRUE (window.waitForPage());
    ASSERT_GE (waitForCurveHandles (window), 2);

    const auto pageSays = [&] (const juce::String& script, const juce::String& expected)
    {
        // Asked between sleeps: the page's answer needs the message thread.
        for (const auto end = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < end; juce::Thread::sleep (100))
            if (window.evaluate (script).value_or (juce::var()).toString() == expected)
                return true;
        return false;
    };
    const auto click = [&] (const juce::String& selector)
    {
        const auto rectText = window.evaluate ("JSON.stringify(document.querySelector(" + juce::JSON::toString (selector) + ")?.getBoundingClientRect() ?? null)");
        const auto rect = juce::JSON::parse (rectText.value_or ("null").toString());
        if (! rect.isObject())
            return false;
        return xdotool ({ "mousemove", "--sync",
                          juce::String (juce::roundToInt (static_cast<double> (rect["left"]) + static_cast<double> (rect["width"]) / 2.0)),
                          juce::String (juce::roundToInt (static_cast<double> (rect["top"]) + static_cast<double> (rect["height"]) / 2.0)),
                          "sleep", "0.2", "click", "1" });
    };
    const juce::String chipName = "document.getElementById('presetName').textContent";
    const juce::String chipChanged = "String(document.getElementById('presetChip').classList.contains('changed'))";
    const juce::String menuOpen = "String(document.getElementById('presetMenu').classList.contains('open'))";
    ASSERT_TRUE (pageSays (chipName, "Classic Pump"));

    // Save as "Verse pump", typed into the menu's name field.
    onMessageThread ([&] { window.processor->getParameterState().getParameter ("mix")->setValueNotifyingHost (0.5f); });
    EXPECT_TRUE (pageSays (chipChanged, "true"));
    ASSERT_TRUE (click ("#presetChip"));
    ASSERT_TRUE (pageSays (menuOpen, "true"));
    ASSERT_TRUE (click ("#presetSaveAs"));
    ASSERT_TRUE (pageSays ("document.activeElement.id", "presetInput"));
    ASSERT_TRUE (xdotool ({ "type", "--delay", "20", "Verse pump" }));
    ASSERT_TRUE (xdotool ({ "key", "Return" }));
    const auto file = velmora::PresetStore::getPresetsFolder().getChildFile ("Verse pump.json");
    EXPECT_TRUE (file.isAChildOf (window.home.folder()));
    EXPECT_TRUE (waitUntil ([&] { return file.existsAsFile(); }, 10s));
    EXPECT_TRUE (pageSays (chipName, "Verse pump"));
    EXPECT_TRUE (pageSays (chipChanged, "false"));
    const auto saved = velmora::PresetStore::load ("Verse pump.json");
    ASSERT_TRUE (saved.preset.has_value()) << saved.error;
    EXPECT_EQ (saved.preset->settings.values[velmora::indexOf (velmora::Param::mix)], 0.5f);

    // A factory program from the menu: the processor plays it, and the host learns its number.
    ASSERT_TRUE (xdotool ({ "key", "Escape" }));
    ASSERT_TRUE (pageSays (menuOpen, "false"));
    ASSERT_TRUE (click ("#presetChip"));
    ASSERT_TRUE (pageSays ("String(document.querySelectorAll('#presetFactory .pitem').length)", "8"));
    ASSERT_TRUE (click ("#presetFactory .pitem[data-program='5']"));
    EXPECT_TRUE (waitUntil ([&] { return window.processor->getCurrentProgram() == 5; }, 10s));
    EXPECT_EQ (window.parameterValue ("rate"), 1.0f);
    EXPECT_EQ (window.parameterValue ("curve"), 6.0f);
    EXPECT_TRUE (pageSays (chipName, "Trance Gate 1/8"));
    EXPECT_EQ (onMessageThread ([&] { return window.processor->getCurveEditHistory().getNumUndo(); }), 1);

    // A damaged file in the folder: refused in the menu, nothing changed.
    ASSERT_TRUE (velmora::PresetStore::getPresetsFolder().getChildFile ("broken.json").replaceWithText ("{\"format\": \"velmora preset\""));
    const auto stateBefore = onMessageThread ([&] { juce::MemoryBlock b; window.processor->getStateInformation (b); return b; });
    ASSERT_TRUE (click ("#presetChip"));
    ASSERT_TRUE (pageSays ("String(document.querySelectorAll('#presetUser .pitem[data-kind]').length)", "2"));
    ASSERT_TRUE (click ("#presetUser .pitem[data-file='broken.json']"));
    EXPECT_TRUE (pageSays ("document.getElementById('presetNote').textContent", "This file is not a velmora preset"));
    EXPECT_EQ (onMessageThread ([&] { juce::MemoryBlock b; window.processor->getStateInformation (b); return b; }), stateBefore);

    // The menu as WebKitGTK draws it, for a person to look at; then the preset again.
    juce::Thread::sleep (400);
    juce::Rectangle<int> bounds;
    onMessageThread ([&] { bounds = window.editor->getScreenBounds(); });
    const auto picture = velmora::test::artefactFolder().getChildFile ("editor-1600x780-presets.png");
    EXPECT_TRUE (velmora::test::screenshot (picture, bounds)) << picture.getFullPathName();
    ASSERT_TRUE (click ("#presetUser .pitem[data-file='Verse pump.json']"));
    const auto raw = [&] (const char* id) { return window.processor->getParameterState().getRawParameterValue (id)->load(); };
    EXPECT_TRUE (waitUntil ([&] { return raw ("mix") == 0.5f && raw ("rate") == 2.0f; }, 10s));
    EXPECT_TRUE (pageSays (chipName, "Verse pump"));
    EXPECT_TRUE (pageSays (chipChanged, "false"));
}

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

// The curve's edit history belongs to the instance: after the window was closed and opened
// again while audio plays, the new page undoes and redoes the edits made in the old one, and
// the audio thread plays each step.
TEST (EditorWindow, CurveHistoryOutlivesTheWindowWhileAudioPlays)
{
    OpenWindow window;
    ASSERT_TRUE (window.waitForPage());
    PlayingAudio audio (*window.harness);

    const auto json = [] (const std::optional<juce::var>& v) { return v.has_value() ? juce::JSON::toString (*v, true) : juce::String ("no answer"); };
    const auto chooseCustom = [&]
    {
        onMessageThread ([&]
        {
            auto* curve = window.processor->getParameterState().getParameter ("curve");
            curve->setValueNotifyingHost (1.0f);
        });
    };
    // A gate closed for the first half of the cycle, chosen; then a smooth curve over it.
    window.callNative ("beginCurveEdit");
    window.callNative ("setCustomCurve", R"([[[0, 0], [0.5, 1]], {"interp": "step"}])");
    chooseCustom();
    EXPECT_EQ (json (window.callNative ("endCurveEdit")), R"({"undo": 1, "redo": 0})");
    window.callNative ("beginCurveEdit");
    window.callNative ("setCustomCurve", R"([[[0, 1], [0.5, 0.5], [1, 1]], {"interp": "smooth"}])");
    EXPECT_EQ (json (window.callNative ("endCurveEdit")), R"({"undo": 2, "redo": 0})");

    window.close();
    juce::Thread::sleep (300);
    onMessageThread ([&] { window.open(); });
    ASSERT_TRUE (window.waitForPage());
    EXPECT_EQ (json (window.callNative ("getCurveHistory")), R"({"undo": 2, "redo": 0})");

    const auto playsTheGate = [&]
    {
        const auto* table = window.processor->getActiveCurve();
        return table[100] == 0.0f && table[1900] == 1.0f;
    };
    const auto undone = window.callNative ("undoCurveEdit");
    ASSERT_TRUE (undone.has_value());
    EXPECT_EQ (static_cast<int> ((*undone)["undo"]), 1);
    EXPECT_EQ (static_cast<int> ((*undone)["redo"]), 1);
    EXPECT_EQ ((*undone)["applied"]["custom"]["interp"].toString(), "step");
    EXPECT_TRUE (waitUntil (playsTheGate, 5s));
    EXPECT_TRUE (window.processor->isCustomCurveStep());
    EXPECT_EQ (window.parameterValue ("curve"), 6.0f);

    const auto redone = window.callNative ("redoCurveEdit");
    ASSERT_TRUE (redone.has_value());
    EXPECT_EQ ((*redone)["applied"]["custom"]["interp"].toString(), "smooth");
    EXPECT_TRUE (waitUntil ([&] { return ! playsTheGate() && window.processor->getActiveCurve()[0] == 1.0f; }, 5s));
    EXPECT_FALSE (window.processor->isCustomCurveStep());
}

// With a display, copy puts the curve on the system clipboard and paste without a text reads
// it from there.
TEST (EditorWindow, CopyAndPasteGoThroughTheSystemClipboard)
{
    OpenWindow window;
    ASSERT_TRUE (window.waitForPage());
    const auto choose = [&] (int index)
    {
        onMessageThread ([&]
        {
            auto* curve = window.processor->getParameterState().getParameter ("curve");
            curve->setValueNotifyingHost (curve->convertTo0to1 (static_cast<float> (index)));
        });
    };

    choose (3);
    const auto copied = window.callNative ("copyCurve");
    ASSERT_TRUE (copied.has_value());
    ASSERT_TRUE (static_cast<bool> ((*copied)["ok"]));
    EXPECT_EQ (onMessageThread ([] { return juce::SystemClipboard::getTextFromClipboard(); }), (*copied)["text"].toString());

    choose (0);
    const auto pasted = window.callNative ("pasteCurve");
    ASSERT_TRUE (pasted.has_value());
    EXPECT_TRUE (static_cast<bool> ((*pasted)["ok"])) << juce::JSON::toString (*pasted, true);
    EXPECT_EQ (window.parameterValue ("curve"), 6.0f);
    // A block, as a host's would, plays the pasted curve: the stock shape it was copied from.
    window.harness->render (window.harness->maxBlockSize, {});
    const auto& notch = window.processor->getStockTables()[3];
    EXPECT_TRUE (std::equal (notch.begin(), notch.end(), window.processor->getActiveCurve()));
    EXPECT_NE (window.processor->getActiveCurve(), notch.data()) << "the custom curve plays, not the stock table";

    onMessageThread ([] { juce::SystemClipboard::copyTextToClipboard ("a shopping list"); });
    const auto refused = window.callNative ("pasteCurve");
    ASSERT_TRUE (refused.has_value());
    EXPECT_EQ (juce::JSON::toString (*refused, true), R"({"ok": false, "error": "The clipboard holds no velmora curve"})");
}

juce::FileBrowserComponent* findFileBrowser (juce::Component& component)
{
    if (auto* browser = dynamic_cast<juce::FileBrowserComponent*> (&component))
        return browser;
    for (auto* child : component.getChildren())
        if (auto* browser = findFileBrowser (*child))
            return browser;
    return nullptr;
}

// The shape files' dialogs, answered as a user would: an export writes the library where the
// dialog says and a cancelled one says so; an import adds what the library lacks and a file
// that is no shape library changes nothing; a second dialog is refused while one is open;
// and a window closed over an open dialog takes the dialog with it.
TEST (EditorWindow, ShapeFilesGoThroughTheFileDialogs)
{
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "the desktop's own file dialog (zenity or kdialog) is used here, which a test cannot answer";

    OpenWindow window;
    ASSERT_TRUE (window.waitForPage());
    const auto shapes = juce::JSON::parse (R"([{"interp": "smooth", "nodes": [[0.0, 0.0], [1.0, 1.0]]},
                                               {"interp": "step", "nodes": [[0.0, 1.0], [0.5, 0.0]]}])");
    onMessageThread ([&] { window.processor->setUserShapes (shapes); });

    const auto dialog = [] { return dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent()); };
    // Waits for the dialog and closes it with OK (1) or Cancel (0), the file name typed first
    // when one is given.
    const auto answer = [&] (int button, const juce::String& typed = {})
    {
        if (! waitUntil ([&] { return dialog() != nullptr; }, 10s))
            return false;
        onMessageThread ([&]
        {
            auto* box = dialog();
            if (auto* browser = findFileBrowser (*box); browser != nullptr && typed.isNotEmpty())
                browser->setFileName (typed);
            box->exitModalState (button);
        });
        return true;
    };
    const auto text = [] (const std::optional<juce::var>& v) { return v.has_value() ? juce::JSON::toString (*v, true) : juce::String ("no answer"); };
    // Shapes compared as CurveRecord writes them (a whole number may come back as 1.0).
    const auto same = [] (const juce::var& list) { return juce::JSON::toString (velmora::ShapeFile::shapesOf (list), true); };

    // Export the library: the dialog offers "velmora shapes.json" in the home folder.
    auto id = window.sendNative ("exportShapes", R"(["library"])");
    ASSERT_TRUE (answer (1));
    const auto exported = window.answerTo (id);
    ASSERT_TRUE (exported.has_value());
    ASSERT_TRUE (static_cast<bool> ((*exported)["ok"])) << text (exported);
    const juce::File file ((*exported)["file"].toString());
    EXPECT_EQ (file.getFileName(), "velmora shapes.json");
    EXPECT_EQ (same (velmora::ShapeFile::read (file).shapes), same (shapes));

    // One shape, cancelled.
    id = window.sendNative ("exportShapes", R"([{"interp": "step", "nodes": [[0, 0], [0.5, 1]]}])");
    ASSERT_TRUE (answer (0));
    EXPECT_EQ (text (window.answerTo (id)), R"({"ok": false, "cancelled": true})");

    // Import into a library that has lost a shape: the dialog starts at the file just written.
    onMessageThread ([&] { window.processor->setUserShapes (juce::Array<juce::var> { shapes[0] }); });
    id = window.sendNative ("importShapes");
    ASSERT_TRUE (answer (1));
    const auto imported = window.answerTo (id);
    ASSERT_TRUE (imported.has_value());
    EXPECT_TRUE (static_cast<bool> ((*imported)["ok"])) << text (imported);
    EXPECT_EQ (static_cast<int> ((*imported)["added"]), 1);
    EXPECT_EQ (same ((*imported)["shapes"]), same (shapes));
    EXPECT_EQ ((*imported)["shapes"].size(), 2);

    // A file that is no shape library: refused, the library as it was.
    const auto junk = window.home.folder().getChildFile ("notes.json");
    ASSERT_TRUE (junk.replaceWithText ("{\"todo\": [\"buy strings\"]}"));
    const auto libraryBefore = onMessageThread ([&] { return juce::JSON::toString (window.processor->getUserShapes(), true); });
    id = window.sendNative ("importShapes");
    ASSERT_TRUE (answer (1, junk.getFullPathName()));
    EXPECT_EQ (text (window.answerTo (id)), R"({"ok": false, "error": "This file is not a velmora shape library"})");
    EXPECT_EQ (onMessageThread ([&] { return juce::JSON::toString (window.processor->getUserShapes(), true); }), libraryBefore);

    // One dialog at a time; then the window closes over the open one.
    id = window.sendNative ("importShapes");
    ASSERT_TRUE (waitUntil ([&] { return dialog() != nullptr; }, 10s));
    EXPECT_EQ (text (window.callNative ("exportShapes", R"(["library"])")), R"({"ok": false, "error": "Another file dialog is open"})");
    window.close();
    EXPECT_TRUE (waitUntil ([&] { return dialog() == nullptr; }, 5s)) << "the dialog closes with the window";
    juce::Thread::sleep (300);
    onMessageThread ([&] { window.open(); });
    ASSERT_TRUE (window.waitForPage());
    EXPECT_EQ (text (window.callNative ("getCurveHistory")), R"({"undo": 0, "redo": 0})");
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
