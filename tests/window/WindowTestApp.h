#pragma once

// Support for tests that open real windows. They run on a worker thread while the JUCE
// application's message loop runs as it does in a host, and do every GUI step on the message
// thread through onMessageThread.
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <functional>
#include <future>
#include <type_traits>

namespace velmora::test
{
// Runs fn on the message thread and returns its result, waiting for it.
template <typename Fn>
auto onMessageThread (Fn&& fn) -> std::invoke_result_t<Fn>
{
    using Result = std::invoke_result_t<Fn>;
    auto task = std::make_shared<std::packaged_task<Result()>> (std::forward<Fn> (fn));
    auto result = task->get_future();
    juce::MessageManager::callAsync ([task] { (*task)(); });
    return result.get();
}

// Asks condition (on the message thread) every 50 ms until it holds or the time is up.
inline bool waitUntil (const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;)
    {
        if (onMessageThread (condition))
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        juce::Thread::sleep (50);
    }
}

// A picture of the whole X screen, for a person to look at; the path's folder is created.
// The whole X screen, or only `area` of it (in screen pixels).
inline bool screenshot (const juce::File& file, juce::Rectangle<int> area = {})
{
    file.getParentDirectory().createDirectory();
    juce::StringArray command { "import", "-window", "root" };
    if (! area.isEmpty())
        command.addArray ({ "-crop", juce::String (area.getWidth()) + "x" + juce::String (area.getHeight()) + "+"
                                         + juce::String (area.getX()) + "+" + juce::String (area.getY()),
                            "+repage" });
    command.add (file.getFullPathName());
    juce::ChildProcess import;
    if (! import.start (command))
        return false;
    import.waitForProcessToFinish (30000);
    return import.getExitCode() == 0 && file.existsAsFile();
}

// A left click at a point of the X screen, as a user's.
// Waits until the X server shows a window of this title, so a click lands on it rather than
// on a window still being mapped.
inline bool waitForVisibleWindow (const juce::String& title)
{
    juce::ChildProcess xdotool;
    if (! xdotool.start (juce::StringArray { "timeout", "10", "xdotool", "search", "--sync", "--onlyvisible", "--name", title }))
        return false;
    xdotool.waitForProcessToFinish (15000);
    return xdotool.getExitCode() == 0;
}

inline bool click (juce::Point<int> at)
{
    juce::ChildProcess xdotool;
    if (! xdotool.start (juce::StringArray { "xdotool", "mousemove", juce::String (at.x), juce::String (at.y), "click", "1" }))
        return false;
    xdotool.waitForProcessToFinish (10000);
    return xdotool.getExitCode() == 0;
}

// The share of a screenshot's area (0 to 1) in the page's selected-option look: the
// coral-to-peach accent, not the white glass of an unselected option and its dim text.
inline double accentShare (const juce::File& png, juce::Rectangle<int> area)
{
    const auto image = juce::ImageFileFormat::loadFrom (png);
    if (! image.isValid() || area.isEmpty())
        return 0.0;
    int accent = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            accent += c.getRed() > 220 && c.getGreen() < 200 && c.getBlue() < 190 ? 1 : 0;
        }
    return accent / static_cast<double> (area.getWidth() * area.getHeight());
}

// Where a page at scale 1 puts the first rate option ("1/16") in a window of 1600 x 780 at
// the screen's corner: the 1200 x 580 box is centred at (200, 100), the rate segment starts
// 396 px into it and its options sit in the header row, 42 px down. The left edge does not
// depend on the fonts; the width is the narrowest a font gives.
inline const juce::Rectangle<int> firstRateOption { 596, 142, 40, 31 };

// A window manager on the test's display for as long as the object lives (openbox): it
// minimises windows and keeps them to the sizes they allow, as a desktop does. Not running
// when openbox is missing.
class WindowManager
{
public:
    WindowManager()
    {
        // A window manager that ran on this display before leaves the desktop named.
        const bool named = namesADesktop();
        if (! juce::File ("/usr/bin/openbox").existsAsFile() || ! process.start ("openbox --sm-disable", 0))
            return;
        // Until it has taken over the display: it then names the current desktop, which only a
        // window manager does. A fixed wait was too short on a busy machine.
        juce::Thread::sleep (named ? 1500 : 0);
        for (int tries = 0; tries < 100 && ! namesADesktop(); ++tries)
            juce::Thread::sleep (100);
    }
    ~WindowManager() { process.kill(); }
    bool isRunning() const { return process.isRunning(); }

private:
    static bool namesADesktop()
    {
        juce::ChildProcess query;
        return query.start ("xdotool get_desktop", 0) && query.waitForProcessToFinish (5000) && query.getExitCode() == 0;
    }

    mutable juce::ChildProcess process;
};

// Where test pictures go: $VELMORA_ARTEFACT_DIR, or the working folder.
inline juce::File artefactFolder()
{
    const auto dir = juce::SystemStats::getEnvironmentVariable ("VELMORA_ARTEFACT_DIR", {});
    return dir.isNotEmpty() ? juce::File (dir) : juce::File::getCurrentWorkingDirectory();
}
} // namespace velmora::test
