#pragma once

// velmora's window as a host shows it, for the windowed test programs: a processor with its
// editor open on the display, and audio playing through it on a thread of its own.
#include "WindowTestApp.h"

#include "editor/VelmoraAudioProcessorEditor.h"
#include "plugin/VelmoraAudioProcessor.h"
#include "tests/support/ProcessorHarness.h"
#include "tests/support/TemporaryHome.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <memory>
#include <optional>
#include <thread>

namespace velmora::test
{
using namespace std::chrono_literals;

// A processor with its editor open in a top-level window at the screen's corner, as a host
// shows it. Built and torn down on the message thread.
class OpenWindow
{
public:
    OpenWindow()
    {
        onMessageThread ([this]
        {
            harness = std::make_unique<ProcessorHarness>();
            processor = &harness->processor;
            // Hosts prepare before they show the window.
            harness->prepare (48000.0, 512);
            open();
        });
    }

    ~OpenWindow()
    {
        onMessageThread ([this]
        {
            editor.reset();
            harness.reset();
        });
    }

    OpenWindow (const OpenWindow&) = delete;
    OpenWindow& operator= (const OpenWindow&) = delete;

    void open()
    {
        openedAt = std::chrono::steady_clock::now();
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

    // Waits until the page shows its box, with its first state; returns how long after the
    // window's creation it first found it shown (polled every few milliseconds).
    std::optional<std::chrono::milliseconds> waitForFirstFrame (std::chrono::milliseconds timeout = 30s)
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end)
        {
            const auto shown = evaluate (firstFrameShown, 2s);
            const auto at = std::chrono::steady_clock::now();
            if (shown.has_value() && static_cast<bool> (*shown))
                return std::chrono::duration_cast<std::chrono::milliseconds> (at - openedAt);
            juce::Thread::sleep (3);
        }
        return std::nullopt;
    }

    // What the page says once its box shows the first state.
    static constexpr const char* firstFrameShown = "document.documentElement.classList.contains('shown')";

    // Calls a native function as the page does (arguments: a JSON array) and returns its
    // result; nothing when no answer comes in time.
    std::optional<juce::var> callNative (const juce::String& name, const juce::String& arguments = "[]",
                                         std::chrono::milliseconds timeout = 10s)
    {
        return answerTo (sendNative (name, arguments), timeout);
    }

    // Sends the call without waiting: the number to ask answerTo for its result.
    int sendNative (const juce::String& name, const juce::String& arguments = "[]")
    {
        const int id = ++lastCallId;
        evaluate (R"((() => {
            if (!window.velmoraTestResults) {
                window.velmoraTestResults = {};
                window.__JUCE__.backend.addEventListener("__juce__complete",
                    e => (window.velmoraTestResults[e.promiseId] = { result: e.result }));
            }
            window.__JUCE__.backend.emitEvent("__juce__invoke", { name: )" + juce::JSON::toString (name) + ", params: " + arguments
                  + ", resultId: " + juce::String (id) + R"( });
            return true;
        })())");
        return id;
    }

    std::optional<juce::var> answerTo (int id, std::chrono::milliseconds timeout = 10s)
    {
        for (const auto end = std::chrono::steady_clock::now() + timeout; std::chrono::steady_clock::now() < end;)
        {
            if (const auto answer = evaluate ("JSON.stringify(window.velmoraTestResults?.[" + juce::String (id) + "] ?? null)"); answer.has_value())
                if (const auto parsed = juce::JSON::parse (answer->toString()); parsed.isObject())
                    return parsed["result"];
            juce::Thread::sleep (20);
        }
        return std::nullopt;
    }

    float parameterValue (const char* id)
    {
        return onMessageThread ([&] { return processor->getParameterState().getRawParameterValue (id)->load(); });
    }

    TemporaryHome home;
    // The processor with a host transport, so a test can play audio through it.
    std::unique_ptr<ProcessorHarness> harness;
    VelmoraAudioProcessor* processor = nullptr;
    std::unique_ptr<VelmoraAudioProcessorEditor> editor;

private:
    std::chrono::steady_clock::time_point openedAt;
    // Far above the promise numbers the page's own calls use.
    int lastCallId = 1000000;
};

// A beat for the live display: a decaying low thump on every quarter note and a noise hat on
// every eighth, at 120 bpm and 48 kHz.
inline float beat (int, int64_t n)
{
    constexpr int64_t quarter = 24000, eighth = quarter / 2;
    const auto sinceKick = static_cast<float> (n % quarter) / 48000.0f;
    const auto sinceHat = static_cast<float> (n % eighth) / 48000.0f;
    const auto kick = 0.8f * std::exp (-sinceKick * 9.0f) * std::sin (juce::MathConstants<float>::twoPi * 55.0f * sinceKick);
    const auto hat = 0.25f * std::exp (-sinceHat * 40.0f) * noise (1.0f) (0, n);
    return kick + hat;
}

// Plays the beat through the processor on a thread of its own, block by block in real time,
// with the host's transport running, as a host's audio thread does while the window is open.
class PlayingAudio
{
public:
    explicit PlayingAudio (ProcessorHarness& h) : harness (h)
    {
        harness.transport.playing = true;
        thread = std::thread ([this]
        {
            const RenderInputs inputs { beat };
            auto next = std::chrono::steady_clock::now();
            while (! stop.load())
            {
                harness.render (harness.maxBlockSize, inputs);
                next += std::chrono::microseconds (harness.maxBlockSize * 1000000LL / 48000);
                std::this_thread::sleep_until (next);
            }
        });
    }

    ~PlayingAudio()
    {
        stop = true;
        thread.join();
    }

    PlayingAudio (const PlayingAudio&) = delete;
    PlayingAudio& operator= (const PlayingAudio&) = delete;

private:
    ProcessorHarness& harness;
    std::atomic<bool> stop { false };
    std::thread thread;
};
} // namespace velmora::test
