#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace velmora
{
// Tells the host a new latency (the lookahead). The host learns it through the framework's
// listener list, which takes a lock: a block on an audio thread leaves the report to the
// message thread, and one run on the message thread itself (an offline render) reports at once.
class LatencyReporter
{
public:
    explicit LatencyReporter (juce::AudioProcessor& processorToReport);

    // Preparation: the latency is 0 until a block asks for more, and nothing is pending.
    void prepared();

    // Any thread, a block's among them.
    void report (int samples);

    // The message thread's timer: takes its thread again (plug-in wrappers may move the
    // message loop to another, a host's run loop once a window opens) and reports what waits.
    void messageThreadTick();

private:
    juce::AudioProcessor& processor;
    std::atomic<int> pending { -1 }; // -1: nothing to report
    std::atomic<juce::Thread::ThreadID> messageThread { nullptr };
};
} // namespace velmora
