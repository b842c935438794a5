#include "engine/VolumeShaper.h"

#include <algorithm>

namespace velmora
{
void VolumeShaper::prepare (double sampleRate, int maximumBlockSize, int numChannels, bool runsStandalone)
{
    // The clock takes the rate (a usable one) that everything else is prepared at.
    clock.prepare (sampleRate, triggers.triggerMode, runsStandalone);
    gainBuffer.assign (static_cast<size_t> (std::max (1, maximumBlockSize)), 1.0f);
    captureBins.assign (gainBuffer.size(), 0);
    captureLow.assign (gainBuffer.size(), 0.0f);
    captureHigh.assign (gainBuffer.size(), 0.0f);
    for (auto& channel : delayedMain)
        channel.assign (gainBuffer.size(), 0.0f);
    lookahead.prepare (clock.sampleRate, numChannels);
    reset();
}

void VolumeShaper::reset() noexcept
{
    clock.prepare (clock.sampleRate, triggers.triggerMode, clock.isStandalone);
    triggers.prepare (clock.sampleRate);
    gainStage.prepare (clock.sampleRate);
    lookahead.clear();
    liveCapture.prepare();
    lastBlockStart.reset();
}

void VolumeShaper::process (const ShaperBuses& buses, const juce::MidiBuffer& midi, const HostTransport& transport,
                            const ShaperSettings& settings) noexcept
{
    const int numSamples = buses.numSamples;
    const int numMain = buses.numMain;
    float* const* mainChannels = buses.main.data();

    // Block start.
    const BlockStartInputs blockStart { settings.rate, settings.rateMod, settings.swing, settings.nudge, settings.mix,
                                        settings.depth, settings.smooth, settings.band, settings.lookaheadMs,
                                        settings.curveIsStepGate };
    if (blockStart != lastBlockStart)
    {
        clock.setRate (settings.rate, settings.rateMod, settings.swing, settings.nudge);
        gainStage.setAmounts (settings.mix, settings.depth, settings.smooth, settings.curveIsStepGate);
        gainStage.setBand (settings.band);
        lookahead.lookaheadSamples = lookahead.samplesFor (settings.lookaheadMs, clock.sampleRate);
        lastBlockStart = blockStart;
    }

    if (triggers.updateMode (settings.trigger))
        clock.cycleIdle = true;
    clock.followTransport (transport, settings.curveIsStepGate, triggers.triggerMode);

    // Blocks longer than the host promised are the one case that allocates.
    if (gainBuffer.size() < static_cast<size_t> (numSamples))
    {
        gainBuffer.resize (static_cast<size_t> (numSamples), 1.0f);
        captureBins.resize (static_cast<size_t> (numSamples));
        captureLow.resize (static_cast<size_t> (numSamples));
        captureHigh.resize (static_cast<size_t> (numSamples));
        for (auto& channel : delayedMain)
            channel.resize (static_cast<size_t> (numSamples));
    }

    const bool capturing = liveCapture.captureEnabled.load (std::memory_order_relaxed);
    if (capturing)
        liveCapture.decay (numSamples, clock.sampleRate);

    // The lookahead delays the audio the output step works on; the gains are computed from
    // the undelayed input, so the duck lands that much ahead of the hit.
    const float* outputSources[2] { mainChannels[0], mainChannels[1] };
    if (lookahead.isActive())
    {
        for (int c = 0; c < numMain; ++c)
        {
            lookahead.delayChannel (mainChannels[c], delayedMain[static_cast<size_t> (c)].data(), c, numSamples);
            outputSources[c] = delayedMain[static_cast<size_t> (c)].data();
        }
        lookahead.advance (numSamples);
    }

    // The detector listens to the sidechain when there is one, else to the main input.
    const float* const* detector = buses.numSidechain > 0 ? buses.sidechain.data() : mainChannels;
    const int numDetector = buses.numSidechain > 0 ? buses.numSidechain : numMain;
    const BlockGainInput input { detector[0], numDetector > 1 ? detector[1] : detector[0], numSamples, settings.curve,
                                 settings.dynamic, midi };
    // The display records the undelayed input with the gains the output gives each band.
    BlockCapture capture { mainChannels[0], numMain > 1 ? mainChannels[1] : nullptr, captureBins.data(),
                           captureLow.data(), captureHigh.data(), liveCapture.displayLowpassState };
    // A split band's output is worked out beside the gains, each sample as soon as its gain is
    // known; the whole signal takes one vector multiply afterwards.
    const bool splitOutput = numMain > 0 && ! gainStage.wholeSignal();
    const BlockSplitOutput split { outputSources[0], numMain > 1 ? outputSources[1] : nullptr, mainChannels[0],
                                   mainChannels[1] };
    computeBlockGains (input, { clock, triggers, gainStage }, gainScratch,
                       { gainBuffer.data(), capturing ? &capture : nullptr, splitOutput ? &split : nullptr });
    if (capturing)
        liveCapture.recordBlock (captureLow.data(), captureHigh.data(), gainBuffer.data(), captureBins.data(), numSamples,
                                 gainStage.highShare, capture.lowpass);
    if (! splitOutput)
        GainStage::applyWholeGains (mainChannels, outputSources, numMain, gainBuffer.data(), numSamples);

    liveCapture.endBlock (gainStage.smoothedGain, clock.displayPhaseAtBlockEnd (triggers.triggerMode));
}
} // namespace velmora
