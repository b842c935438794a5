#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

class VelmoraAudioProcessor final : public juce::AudioProcessor
{
public:
    VelmoraAudioProcessor();
    ~VelmoraAudioProcessor() override = default;

    const juce::String getName() const override { return "velmora"; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    juce::AudioProcessorValueTreeState& getParameterState() noexcept { return parameters; }

private:
    static BusesProperties makeBuses();

    juce::AudioProcessorValueTreeState parameters;

    // Raw parameter values, read once per block by the audio thread.
    std::atomic<float>* mixParam       = nullptr;
    std::atomic<float>* depthParam     = nullptr;
    std::atomic<float>* smoothParam    = nullptr;
    std::atomic<float>* rateParam      = nullptr;
    std::atomic<float>* curveParam     = nullptr;
    std::atomic<float>* bandParam      = nullptr;
    std::atomic<float>* dynamicParam   = nullptr;
    std::atomic<float>* triggerParam   = nullptr;
    std::atomic<float>* lookaheadParam = nullptr;
    std::atomic<float>* rateModParam   = nullptr;
    std::atomic<float>* swingParam     = nullptr;
    std::atomic<float>* nudgeParam     = nullptr;

    int currentProgram = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelmoraAudioProcessor)
};
