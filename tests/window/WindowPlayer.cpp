// velmora's window as a host shows it, left open for bench/window_cpu.sh to measure: the
// processor with its editor on the display at a given size, a beat playing through it in real
// time (or the transport stopped, or the window minimised), until the process is ended.
//
//   velmora_window_player [--stopped] [--minimised] [--size WIDTHxHEIGHT] [--seconds N]
//
// Prints "ready MS" once the page has shown its first state (MS: from the editor's creation),
// then "minimised" when asked to be and the window manager did it; closes after N seconds
// (default 60).
#include "OpenWindow.h"

#include <iostream>

namespace
{
using namespace velmora::test;

class WindowPlayer final : public juce::JUCEApplicationBase
{
public:
    const juce::String getApplicationName() override { return "velmora window player"; }
    const juce::String getApplicationVersion() override { return "1.0.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}
    void suspended() override {}
    void resumed() override {}
    void systemRequestedQuit() override { quit(); }
    void unhandledException (const std::exception*, const juce::String&, int) override {}

    void initialise (const juce::String&) override
    {
        const auto args = getCommandLineParameterArray();
        const bool stopped = args.contains ("--stopped");
        const bool minimised = args.contains ("--minimised");
        const int seconds = args.indexOf ("--seconds") >= 0 ? args[args.indexOf ("--seconds") + 1].getIntValue() : 60;
        int width = VelmoraAudioProcessorEditor::defaultWidth, height = VelmoraAudioProcessorEditor::defaultHeight;
        if (const int i = args.indexOf ("--size"); i >= 0)
        {
            width = args[i + 1].upToFirstOccurrenceOf ("x", false, false).getIntValue();
            height = args[i + 1].fromFirstOccurrenceOf ("x", false, false).getIntValue();
        }

        runner = std::thread ([this, stopped, minimised, seconds, width, height]
        {
            finish (play (stopped, minimised, seconds, width, height));
        });
    }

    void shutdown() override
    {
        if (runner.joinable())
            runner.join();
    }

private:
    // On the runner's thread, which builds and ends the window through the message thread.
    static int play (bool stopped, bool minimised, int seconds, int width, int height)
    {
        OpenWindow window;
        if (window.editor == nullptr)
            return 77;
        const auto readyAfter = window.waitForFirstFrame();
        if (! readyAfter.has_value())
            return 1;
        std::cout << "ready " << readyAfter->count() << std::endl;

        onMessageThread ([&] { window.editor->setSize (width, height); });
        std::optional<PlayingAudio> audio;
        if (! stopped)
            audio.emplace (*window.harness);
        if (minimised)
        {
            onMessageThread ([&] { window.editor->getPeer()->setMinimised (true); });
            if (! waitUntil ([&] { return window.editor->getPeer()->isMinimised(); }, 5s))
                return 1;
            std::cout << "minimised" << std::endl;
        }
        std::this_thread::sleep_for (std::chrono::seconds (seconds));
        return 0;
    }

    static void finish (int status)
    {
        juce::MessageManager::callAsync ([status]
        {
            if (auto* app = getInstance())
                app->setApplicationReturnValue (status);
            quit();
        });
    }

    std::thread runner;
};
} // namespace

JUCE_CREATE_APPLICATION_DEFINE (WindowPlayer)
JUCE_MAIN_FUNCTION_DEFINITION
