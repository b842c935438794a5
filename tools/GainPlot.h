#pragma once

#include "tools/RenderOptions.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace velmora::render
{
// The picture of a render: the gain velmora applied in dB over bars and beats, and the
// input's and the output's waveforms below it, under a title with the settings. Each pixel
// column keeps the lowest and highest value of its samples as the blocks arrive, so a long
// render costs no more memory than a short one. Dark on white, with lines thick enough to
// print.
class GainPlot
{
public:
    explicit GainPlot (juce::int64 totalSamples);

    // Each in render order, firstSample counting from the start of the output, in input time.
    void addGain (juce::int64 firstSample, const float* gains, int numSamples);
    void addInput (juce::int64 firstSample, const juce::AudioBuffer<float>& audio, int startSample, int numChannels, int numSamples);
    void addOutput (juce::int64 firstSample, const juce::AudioBuffer<float>& audio, int startSample, int numChannels, int numSamples);

    // A trigger (a restart of the one-shot) at this sample of the output.
    void addTrigger (juce::int64 sample);

    // A switch to another pattern at this sample of the output.
    void addPatternSwitch (juce::int64 sample);

    // The title names the audio and transport; settings lists what velmora played, one
    // "id value" each. Bar and beat lines while the transport plays, seconds when it is
    // stopped; a tick at the top of the gain for each column that holds a trigger, and one at
    // its bottom for each column that holds a pattern switch.
    juce::Image draw (const Transport& transport, double sampleRate, const juce::String& title,
                      const juce::StringArray& settings) const;

    // The layout, in pixels: one column of the plots per pixel from plotLeft on.
    static constexpr int width = 1600, height = 640;
    static constexpr int plotLeft = 96, plotWidth = 1480;
    static constexpr int gainTop = 84, gainBottom = 384;   // the gain lane
    static constexpr int zeroDbY = gainTop + 16;          // the 0 dB line
    static constexpr int floorY = gainBottom - 4;         // floorDb and below
    static constexpr float floorDb = -40.0f;
    static constexpr int dbStep = 6;                       // a scale line every 6 dB
    static constexpr int inputTop = 396, outputTop = 494, waveHeight = 90;
    static constexpr int timeAxisY = outputTop + waveHeight; // the labels hang below it
    static constexpr int tickHeight = 12;

    static constexpr juce::uint32 triggerColour = 0xffe8710a;
    static constexpr juce::uint32 switchColour = 0xff8e44ad;
    static constexpr juce::uint32 gainColour = 0xff1f5fa8;
    static constexpr juce::uint32 barColour = 0xff8c8c8c;
    static constexpr juce::uint32 beatColour = 0xffd2d2d2;
    static constexpr juce::uint32 inkColour = 0xff202020; // text, scale ticks, the 0 dB line

private:
    struct Range
    {
        float low = 1.0f, high = -1.0f; // low > high while empty
        void add (float value) noexcept;
        bool empty() const noexcept { return low > high; }
    };

    size_t columnOf (juce::int64 sample) const;
    static void addAudio (std::vector<Range>& columns, const GainPlot& plot, juce::int64 firstSample,
                          const juce::AudioBuffer<float>& audio, int startSample, int numChannels, int numSamples);

    juce::int64 totalSamples;
    std::vector<Range> gain, input, output; // per column
    std::vector<float> lastGain;            // per column
    std::vector<bool> triggered;            // per column
    std::vector<bool> switched;             // per column
};
} // namespace velmora::render
