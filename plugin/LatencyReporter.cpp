#include "plugin/LatencyReporter.h"

namespace velmora
{
LatencyReporter::LatencyReporter (juce::AudioProcessor& processorToReport) : processor (processorToReport)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        messageThread.store (juce::Thread::getCurrentThreadId());
}

void LatencyReporter::prepared()
{
    pending.store (-1);
    processor.setLatencySamples (0);
}

void LatencyReporter::report (int samples)
{
    if (juce::Thread::getCurrentThreadId() == messageThread.load (std::memory_order_relaxed))
    {
        pending.store (-1, std::memory_order_relaxed);
        processor.setLatencySamples (samples);
    }
    else
    {
        pending.store (samples, std::memory_order_release);
    }
}

void LatencyReporter::messageThreadTick()
{
    messageThread.store (juce::Thread::getCurrentThreadId(), std::memory_order_relaxed);
    if (const int samples = pending.exchange (-1, std::memory_order_acquire); samples >= 0)
        processor.setLatencySamples (samples);
}
} // namespace velmora
