#pragma once

#include "engine/dsp/CurveTable.h"
#include "engine/model/Parameters.h"
#include "plugin/BusViews.h"
#include "plugin/EditorSession.h"
#include "plugin/LatencyReporter.h"
#include "plugin/PatternControl.h"
#include "plugin/PresetSession.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>
#include <vector>

namespace velmora
{
class VolumeShaper;
}

// velmora as hosts see it: the framework's adapter between a host and velmora's parts. It
// owns the sound (VolumeShaper, which the audio thread runs), the parameters, the patterns and
// what the window keeps, and hands each host call to the part it concerns.
class VelmoraAudioProcessor final : public juce::AudioProcessor, private juce::Timer
{
public:
    VelmoraAudioProcessor();
    ~VelmoraAudioProcessor() override;

    const juce::String getName() const override { return "velmora"; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override { return velmora::BusViews::supports (layouts); }
    void processorLayoutsChanged() override { buses.layoutChanged (*this); }

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void reset() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override; // PluginEntry.cpp

    int getNumPrograms() override;
    int getCurrentProgram() override { return currentProgram; }
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    // The twelve patterns: which plays, which the curve tools edit, each one's curve (see
    // PatternControl). Patterns are 0 to 11.
    velmora::PatternControl& getPatterns() noexcept { return patterns; }
    const velmora::PatternControl& getPatterns() const noexcept { return patterns; }

    // The custom curve of a pattern (-1: the edited one); see PatternControl.
    void setCustomCurve (const juce::var& nodes, const juce::var& options, bool fromPage = false, int pattern = -1)
    {
        patterns.setCustomCurve (nodes, options, fromPage, pattern);
    }
    juce::var getCustomCurve (int pattern = -1) const { return patterns.getCustomCurve (pattern); }
    using CustomCurveStamp = velmora::PatternControl::CustomCurveStamp;
    CustomCurveStamp getCustomCurveStamp() const { return patterns.getCustomCurveStamp(); }

    int getActivePattern() const noexcept { return patterns.getActivePattern(); }
    int getEditedPattern() const noexcept { return patterns.getEditedPattern(); }
    void setEditedPattern (int pattern) noexcept { patterns.setEditedPattern (pattern); }
    bool followsActivePattern() const noexcept { return patterns.followsActivePattern(); }
    int getPatternChoice (int pattern) const noexcept { return patterns.getChoice (pattern); }
    void setPatternChoice (int pattern, int choice) { patterns.setChoice (pattern, choice); }
    void selectPattern (int pattern) { patterns.selectPattern (pattern); }
    void followActivePattern() { patterns.followActivePattern(); }
    bool isCustomCurveStep() const noexcept { return patterns.isCustomStep (getActivePattern()); }

    // A pattern's curve (the active one's unless one is named) as its choice and custom curve
    // stand now, at count phases over one cycle as sampleCycle reads them (message thread):
    // what the next block plays, also while the host runs none (a program, a restored state
    // or a new curve while it stands).
    template <std::size_t count>
    std::array<float, count> sampleChosenCurve (int pattern = -1) const
    {
        const juce::ScopedLock held (stateLock);
        const auto* table = patterns.chosenTable (pattern < 0 ? getActivePattern() : pattern);
        return velmora::sampleCycle<count> (table, velmora::curveTableMask, true);
    }

    // A stock shape's node list, as an array of [x, y] pairs (index clamped).
    juce::var getShapeNodes (int index) const;
    const std::vector<velmora::CurveTable>& getStockTables() const noexcept { return stockTables; }
    int getNumStockTables() const noexcept { return static_cast<int> (stockTables.size()); }

    // The user's shape library (message thread only): one file shared by every instance.
    static juce::File getUserShapesFile();
    juce::var getUserShapes() const;
    void setUserShapes (const juce::var& list);

    // What the window keeps across its openings (see EditorSession).
    velmora::EditorSession& getEditorSession() noexcept { return editorSession; }
    velmora::CurveEditHistory& getCurveEditHistory() noexcept { return editorSession.getCurveEditHistory(); }
    const juce::var& getEditorPrefs() const noexcept { return editorSession.getPrefs(); }
    void setEditorPrefs (const juce::var& prefs) { editorSession.setPrefs (prefs); }
    velmora::EditorSize getEditorSize() const { return editorSession.getSize(); }
    void setEditorSize (int width, int height) { editorSession.setSize (width, height); }

    // The window's presets: the current one, whether it changed, the A/B compare (see
    // PresetSession).
    velmora::PresetSession& getPresetSession() noexcept { return presets; }

    juce::AudioProcessorValueTreeState& getParameterState() noexcept { return parameters; }

    // The sound itself. The audio thread runs it; the editor reads what it publishes.
    velmora::VolumeShaper& getShaper() noexcept { return *shaper; }
    const velmora::VolumeShaper& getShaper() const noexcept { return *shaper; }

    // What the last block published for the window, each value one relaxed atomic.
    const float* getActiveCurve() const noexcept;
    bool isSidechainConnected() const noexcept;
    float getBarQuarters() const noexcept;

private:
    // A main input and output and a sidechain (off until a host enables it).
    static BusesProperties makeBuses();
    void timerCallback() override;

    juce::AudioProcessorValueTreeState parameters;
    const velmora::ParameterValues parameterValues { parameters };

    // Hosts save and restore state on threads of their own while the page edits the custom
    // curves: every access to the state tree and every write of a custom curve holds this.
    // Never taken on the audio thread.
    juce::CriticalSection stateLock;

    // The stock tables never change after construction.
    std::vector<velmora::CurveTable> stockTables;
    std::unique_ptr<velmora::VolumeShaper> shaper;
    velmora::PatternControl patterns;
    velmora::BusViews buses;
    velmora::LatencyReporter latency { *this };
    velmora::EditorSession editorSession { parameters, stateLock };
    velmora::PresetSession presets { parameters, patterns, stateLock };
    std::atomic<int> currentProgram { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelmoraAudioProcessor)
};
