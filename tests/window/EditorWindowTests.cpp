// velmora's own window, opened in-process on a real display with the real web view: the page
// loads from the compiled-in files, talks to the processor through the native functions and
// the relays, receives the live state while shown, and the window comes and goes cleanly.
#include "WindowTestApp.h"

#include "editor/VelmoraAudioProcessorEditor.h"
#include "engine/VelmoraAudioProcessor.h"
#include "tests/support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <optional>
#include <unistd.h>

namespace
{
using namespace std::chrono_literals;
using velmora::test::onMessageThread;
using velmora::test::waitUntil;

// A processor with its editor open in a top-level window at the screen's corner, as a host
// shows it. Built and torn down on the message thread.
class OpenWindow
{
public:
    OpenWindow()
    {
        onMessageThread ([this]
        {
            processor = std::make_unique<VelmoraAudioProcessor>();
            open();
        });
    }

    ~OpenWindow()
    {
        onMessageThread ([this]
        {
            editor.reset();
            processor.reset();
        });
    }

    OpenWindow (const OpenWindow&) = delete;
    OpenWindow& operator= (const OpenWindow&) = delete;

    void open()
    {
        editor.reset (dynamic_cast<VelmoraAudioProcessorEditor*> (processor->createEditorIfNeeded()));
        if (editor == nullptr)
            return;
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (0);
        editor->setVisible (true);
    }

    void close() { onMessageThread ([this] { editor.reset(); }); }

    // Runs a script in the page and returns its value; nothing if it fails or takes too long.
    std::optional<juce::var> evaluate (const juce::String& script, std::chrono::milliseconds timeout = 5s)
    {
        auto answer = std::make_shared<std::promise<std::optional<juce::var>>>();
        auto future = answer->get_future();
        const bool sent = onMessageThread ([&]
        {
            auto* view = editor != nullptr ? editor->getWebView() : nullptr;
            if (view == nullptr)
                return false;
            view->evaluateJavascript (script, [answer] (juce::WebBrowserComponent::EvaluationResult result)
            {
                const auto* value = result.getResult();
                answer->set_value (value != nullptr ? std::optional<juce::var> (*value) : std::nullopt);
            });
            return true;
        });
        if (! sent || future.wait_for (timeout) != std::future_status::ready)
            return std::nullopt;
        return future.get();
    }

    // Waits until the page has loaded; its script module has run by then.
    bool waitForPage (std::chrono::milliseconds timeout = 30s)
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end)
        {
            // The view starts on a blank page; velmora's page comes from the resource provider.
            const auto ready = evaluate ("location.protocol === 'juce:' && document.readyState === 'complete'", 2s);
            if (ready.has_value() && static_cast<bool> (*ready))
                return true;
            juce::Thread::sleep (100);
        }
        return false;
    }

    float parameterValue (const char* id)
    {
        return onMessageThread ([&] { return processor->getParameterState().getRawParameterValue (id)->load(); });
    }

    velmora::test::TemporaryHome home;
    std::unique_ptr<VelmoraAudioProcessor> processor;
    std::unique_ptr<VelmoraAudioProcessorEditor> editor;
};

TEST (EditorWindow, OpensAtItsSizeWithinItsLimitsAndCapturesWhileOpen)
{
    OpenWindow window;
    ASSERT_NE (window.editor, nullptr);
    onMessageThread ([&]
    {
        auto& editor = *window.editor;
        EXPECT_TRUE (window.processor->getLiveCapture().captureEnabled.load());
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
    EXPECT_FALSE (window.processor->getLiveCapture().captureEnabled.load());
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

TEST (EditorWindow, LiveStateArrivesWhileTheViewIsShown)
{
    OpenWindow window;
    ASSERT_TRUE (window.waitForPage());
    window.evaluate (R"(
        window.velmoraTestFrames = 0;
        window.__JUCE__.backend.addEventListener("liveState", e => {
            window.velmoraTestFrames++;
            window.velmoraTestLast = e;
        });
        true)");
    const auto frames = [&] { return static_cast<int> (window.evaluate ("window.velmoraTestFrames").value_or (-1)); };

    juce::Thread::sleep (2000);
    const int inTwoSeconds = frames();
    EXPECT_GE (inTwoSeconds, 30) << "about 60 expected at 30 per second";
    EXPECT_LE (inTwoSeconds, 70);

    const auto keys = window.evaluate ("Object.keys(window.velmoraTestLast).join() + ' ' + window.velmoraTestLast.curve.length"
                                       " + ' ' + window.velmoraTestLast.wlo.length + ' ' + window.velmoraTestLast.whi.length");
    ASSERT_TRUE (keys.has_value());
    EXPECT_EQ (keys->toString(), "phase,gain,curve,wlo,whi,sc,barQuarters 160 128 128");

    onMessageThread ([&] { window.editor->getWebView()->setVisible (false); });
    juce::Thread::sleep (300);
    const int whenHidden = frames();
    juce::Thread::sleep (700);
    EXPECT_EQ (frames(), whenHidden) << "no events while the web view is hidden";

    onMessageThread ([&] { window.editor->getWebView()->setVisible (true); });
    juce::Thread::sleep (700);
    EXPECT_GT (frames(), whenHidden) << "events resume when it is shown again";
}

TEST (EditorWindow, ScreenshotsAtTheDefaultAndLargestSizes)
{
    OpenWindow window;
    ASSERT_TRUE (window.waitForPage());
    const auto folder = velmora::test::artefactFolder();
    for (const auto& [width, height] : { std::pair { 960, 464 }, { 1600, 780 } })
    {
        onMessageThread ([&, w = width, h = height] { window.editor->setSize (w, h); });
        juce::Thread::sleep (1500);
        const auto file = folder.getChildFile ("editor-" + juce::String (width) + "x" + juce::String (height) + ".png");
        EXPECT_TRUE (velmora::test::screenshot (file)) << file.getFullPathName();
    }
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
        const auto self = juce::String (getpid());
        for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
        {
            const auto stat = entry.getFile().getChildFile ("stat").loadFileAsString();
            // pid (name) state ppid ...: the name may hold spaces, so read after its ')'.
            const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", "");
            if (fields.size() > 1 && fields[1] == self)
                ++f.children;
        }
        return f;
    }

    bool operator== (const Footprint& o) const { return files == o.files && threads == o.threads && children == o.children; }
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
        EXPECT_TRUE (window.processor->getLiveCapture().captureEnabled.load());
        window.close();
        EXPECT_FALSE (window.processor->getLiveCapture().captureEnabled.load());
    }

    Footprint after;
    const auto end = std::chrono::steady_clock::now() + 10s;
    do
    {
        juce::Thread::sleep (200);
        after = Footprint::now();
    } while (! (after == before) && std::chrono::steady_clock::now() < end);
    EXPECT_EQ (after.describe(), before.describe());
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
        EXPECT_TRUE (window.processor->getLiveCapture().captureEnabled.load());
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
