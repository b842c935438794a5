#pragma once

// Runs the message loop of a test program for a while. The plug-in library is built without
// modal loops (a plug-in must never run one), so MessageManager::runDispatchLoopUntil does
// not exist here; the framework's own one-message dispatcher is declared instead.
#include <juce_events/juce_events.h>

namespace juce::detail
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce::detail

namespace velmora::test
{
// Dispatches pending messages (timers included) for about milliseconds. Message thread only.
inline void pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (milliseconds);
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}
} // namespace velmora::test
