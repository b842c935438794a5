#include "engine/dsp/VolumeShaper.h"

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
    for (auto& channel : heardDetector)
        channel.assign (gainBuffer.size(), 0.0f);
    lookahead.prepare (clock.sampleRate, numChannels);
    listenDelay.prepare (clock.sampleRate, 2); // a main bus has two channels at most
    focus.prepare (clock.sampleRate);
    reset();
}

void VolumeShaper::prepareLongerBlock (int numSamples)
{
    const auto size = static_cast<size_t> (numSamples);
    gainBuffer.resize (size, 1.0f);
    captureBins.resize (size);
    captureLow.resize (size);
    captureHigh.resize (size);
    for (auto& channel : delayedMain)
        channel.resize (size);
    for (auto& channel : heardDetector)
        channel.resize (size);
}

void VolumeShaper::reset() noexcept
{
    clock.prepare (clock.sampleRate, triggers.triggerMode, clock.isStandalone);
    triggers.prepare (clock.sampleRate);
    gainStage.prepare (clock.sampleRate);
    lookahead.clear();
    focus.clear();
    listenDelay.clear();
    liveCapture.prepare();
    lastBlockStart.reset();
    cycleBefore = rateBefore = -1.0f;
    patternSwitch.pending = -1;
    patternPlan.switches.count = 0;
}

void VolumeShaper::process (const ShaperBuses& buses, const juce::MidiBuffer& midi, const HostTransport& transport,
                            const ShaperSettings& settings) noexcept
{
    const int numSamples = buses.numSamples;
    const int numMain = buses.numMain;
    float* const* mainChannels = buses.main.data();

    // Block start. The pattern playing now gives the curve; one that changes to or from a
    // gate within the block loops at its own length from the next block.
    const auto& patterns = settings.patterns;
    liveCapture.sidechainConnected.store (buses.numSidechain > 0, std::memory_order_relaxed);
    liveCapture.barQuarters.store (static_cast<float> (transport.barQuarters), std::memory_order_relaxed);
    liveCapture.bpm.store (static_cast<float> (transport.bpm > 1.0 ? transport.bpm : defaultBpm), std::memory_order_relaxed);
    patternSwitch.beginBlock (patterns);
    patterns.tables->refreshPlaying (patternSwitch.active);
    const float* curve = patterns.tables->playingTables()[patternSwitch.active];
    const bool curveIsStepGate = patterns.tables->isStep (patternSwitch.active);
    // The Rate and Cycle controls: the one moved last decides; a project opens with the Cycle
    // control's choice when it has one.
    if (settings.cycle != cycleBefore)
        rateDecides = settings.cycle < 0.5f;
    else if (settings.rate != rateBefore)
        rateDecides = true;
    cycleBefore = settings.cycle;
    rateBefore = settings.rate;
    rateOverridesCycle.store (rateDecides && settings.cycle >= 0.5f, std::memory_order_relaxed);
    const float cycle = rateDecides ? 0.0f : settings.cycle;
    const float hz = settings.hzMode ? settings.rateHz : 0.0f;
    clock.loopAfterTrigger = settings.loopAfterTrigger;
    clock.ignoreWhileRunning = settings.ignoreWhileRunning;

    const BlockStartInputs blockStart { settings.rate, settings.rateMod, settings.swing, settings.nudge, settings.mix,
                                        settings.depth, settings.smooth, settings.band, settings.lookaheadMs,
                                        settings.sensitivity, settings.holdoffMs, curveIsStepGate, cycle, hz };
    if (blockStart != lastBlockStart)
    {
        clock.setRate (settings.rate, settings.rateMod, settings.swing, settings.nudge, cycle, hz);
        gainStage.setAmounts (settings.mix, settings.depth, settings.smooth, curveIsStepGate);
        gainStage.setBand (settings.band);
        triggers.setDetector (settings.sensitivity, settings.holdoffMs, clock.sampleRate);
        lookahead.lookaheadSamples = lookahead.samplesFor (settings.lookaheadMs, clock.sampleRate);
        lastBlockStart = blockStart;
    }
    triggers.setNoteRange (settings.noteLow, settings.noteHigh);
    // Only MIDI events ask which notes trigger.
    if (! midi.isEmpty())
        triggers.setSelectOnlyNotes (patterns.selectOnly ? PatternSwitch::octaveLowNote (patterns.octave) : -1);
    focus.setBand (settings.focus);

    if (triggers.updateMode (settings.trigger))
        clock.cycleIdle = true;
    clock.followTransport (transport, curveIsStepGate, triggers.triggerMode);
    if (patternSwitch.isQuiet (patterns, midi))
        patternPlan.clear();
    else
        patternSwitch.plan (patterns, midi, clock, transport, triggers.triggerMode, numSamples, patternPlan);

    if (gainBuffer.size() < static_cast<size_t> (numSamples))
        prepareLongerBlock (numSamples);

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

    // The detector listens to the sidechain when there is one, else to the main input, through
    // the focus filter when it has one. Listening needs what the detector hears after the output
    // has replaced the main input, so then it is kept aside even without a filter.
    const float* const* detector = buses.numSidechain > 0 ? buses.sidechain.data() : mainChannels;
    const int numDetector = buses.numSidechain > 0 ? buses.numSidechain : numMain;
    const float* detectorLeft = numDetector > 0 ? detector[0] : nullptr;
    const float* detectorRight = numDetector > 1 ? detector[1] : detectorLeft;
    const bool listen = settings.listen && numDetector > 0 && numMain > 0;
    if (listen && ! listening)
        listenDelay.clear(); // nothing from an earlier listen
    listening = listen;
    if (numDetector > 0 && (focus.isActive() || listen))
    {
        float* heardLeft = heardDetector[0].data();
        float* heardRight = heardDetector[1].data();
        if (focus.isActive())
        {
            focus.process (detectorLeft, detectorRight, heardLeft, heardRight, numSamples);
        }
        else
        {
            std::copy_n (detectorLeft, numSamples, heardLeft);
            std::copy_n (detectorRight, numSamples, heardRight);
        }
        detectorLeft = heardLeft;
        detectorRight = heardRight;
    }
    // The gain computation hears of patterns only in a block that may switch.
    const bool mayChangeCurve = patternPlan.switches.count > 0 || patternPlan.switchOnTrigger;
    const BlockGainInput input { detectorLeft, detectorRight, numSamples, curve, settings.dynamic, midi,
                                 mayChangeCurve ? &patternPlan : nullptr };
    // The display records the undelayed input with the gains the output gives each band.
    BlockCapture capture { mainChannels[0], numMain > 1 ? mainChannels[1] : nullptr, captureBins.data(),
                           captureLow.data(), captureHigh.data(), liveCapture.displayLowpassState };
    // A split band's output is worked out beside the gains, each sample as soon as its gain is
    // known; the whole signal takes one vector multiply afterwards.
    const bool splitOutput = numMain > 0 && ! gainStage.wholeSignal();
    const BlockSplitOutput split { outputSources[0], numMain > 1 ? outputSources[1] : nullptr, mainChannels[0],
                                   mainChannels[1] };
    computeBlockGains (input, { clock, triggers, gainStage }, gainScratch,
                       { gainBuffer.data(), capturing ? &capture : nullptr, splitOutput ? &split : nullptr, &blockTriggers });
    patternSwitch.endBlock (patternPlan, numSamples, transport, clock.sampleRate);
    publishedPattern.store (patternSwitch.active, std::memory_order_relaxed);
    if (capturing)
    {
        liveCapture.recordBlock (captureLow.data(), captureHigh.data(), gainBuffer.data(), captureBins.data(), numSamples,
                                 gainStage.highShare, capture.lowpass);
        // Only AUDIO mode compares the detector with a threshold.
        liveCapture.recordDetector (capture.detectorPeak, triggers.triggerMode == triggerAudio ? triggers.threshold() : 0.0f,
                                    blockTriggers.count);
    }
    if (! splitOutput)
        GainStage::applyWholeGains (mainChannels, outputSources, numMain, gainBuffer.data(), numSamples);
    if (listen)
        replaceWithDetector (mainChannels, numMain, numDetector > 1, numSamples);

    liveCapture.endBlock (gainStage.smoothedGain, clock.displayPhaseAtBlockEnd (triggers.triggerMode));
    liveCapture.activeCurve.store (patterns.tables->playingTables()[patternSwitch.active], std::memory_order_relaxed);
}

void VolumeShaper::replaceWithDetector (float* const* mainChannels, int numMain, bool stereoDetector, int numSamples) noexcept
{
    // A mono bus hears both detector channels, averaged.
    float* heard[2] { heardDetector[0].data(), heardDetector[1].data() };
    if (numMain == 1 && stereoDetector)
    {
        juce::FloatVectorOperations::add (heard[0], heard[1], numSamples);
        juce::FloatVectorOperations::multiply (heard[0], 0.5f, numSamples);
    }

    // As late as the processed audio would be, so the latency the host compensates stays true
    // and what is heard lines up with the rest of the mix.
    listenDelay.lookaheadSamples = lookahead.lookaheadSamples;
    for (int c = 0; c < numMain; ++c)
    {
        if (listenDelay.isActive())
            listenDelay.delayChannel (heard[c], mainChannels[c], c, numSamples);
        else
            std::copy_n (heard[c], numSamples, mainChannels[c]);
    }
    if (listenDelay.isActive())
        listenDelay.advance (numSamples);
}
} // namespace velmora
