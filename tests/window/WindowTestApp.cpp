// The entry point of a windowed test program: a real JUCE application, so that windows, the
// X connection and the web view's helper process behave as in a host. GoogleTest runs on a
// worker thread; the program exits with its status.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <thread>

namespace
{
class WindowTestApp final : public juce::JUCEApplicationBase
{
public:
    const juce::String getApplicationName() override { return "velmora window tests"; }
    const juce::String getApplicationVersion() override { return "1.0.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}
    void suspended() override {}
    void resumed() override {}
    void systemRequestedQuit() override {}
    void unhandledException (const std::exception*, const juce::String&, int) override {}

    void initialise (const juce::String&) override
    {
        arguments.add (juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName());
        arguments.addArray (getCommandLineParameterArray());
        runner = std::thread ([this]
        {
            std::vector<char*> argv;
            for (auto& argument : arguments)
                argv.push_back (const_cast<char*> (argument.toRawUTF8()));
            int argc = static_cast<int> (argv.size());
            argv.push_back (nullptr); // GoogleTest moves the list's end marker along with it
            ::testing::InitGoogleTest (&argc, argv.data());
            const int status = RUN_ALL_TESTS();
            juce::MessageManager::callAsync ([status]
            {
                if (auto* app = getInstance())
                    app->setApplicationReturnValue (status);
                quit();
            });
        });
    }

    void shutdown() override
    {
        if (runner.joinable())
            runner.join();
    }

private:
    juce::StringArray arguments;
    std::thread runner;
};
} // namespace

// START_JUCE_APPLICATION spelled out: the plug-in's shared code is built for a Standalone
// too, and the framework reserves that macro for the Standalone's own application there.
JUCE_CREATE_APPLICATION_DEFINE (WindowTestApp)
JUCE_MAIN_FUNCTION_DEFINITION
