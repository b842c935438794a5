// The Standalone app: the framework's app, with velmora's window (the transport strip over the
// editor) in place of its stock one. Compiled into the Standalone target only.
#include "standalone/StandaloneWindow.h"

namespace velmora
{
class StandaloneApp final : public juce::JUCEApplication
{
public:
    StandaloneApp()
    {
        // The same settings file as the stock app: devices, state and window position carry over.
        juce::PropertiesFile::Options options;
        options.applicationName = JucePlugin_Name;
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
        options.folderName = "~/.config";
        appProperties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        auto holder = std::make_unique<juce::StandalonePluginHolder> (appProperties.getUserSettings(), false);
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        {
            // No display, no window: the processor plays on its own clock.
            headlessHolder = std::move (holder);
            return;
        }
        window = std::make_unique<StandaloneWindow> (getApplicationName(), std::move (holder));
        window->setVisible (true);
    }

    void shutdown() override
    {
        headlessHolder = nullptr;
        window = nullptr;
        appProperties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (headlessHolder != nullptr)
            headlessHolder->savePluginState();
        if (window != nullptr)
            window->getHolder().savePluginState();

        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100, []
            {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        }
        else
        {
            quit();
        }
    }

private:
    juce::ApplicationProperties appProperties;
    std::unique_ptr<StandaloneWindow> window;
    std::unique_ptr<juce::StandalonePluginHolder> headlessHolder;
};
} // namespace velmora

START_JUCE_APPLICATION (velmora::StandaloneApp)
