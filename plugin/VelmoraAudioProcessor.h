#pragma once

#include "engine/store/CurveEditHistory.h"
#include "engine/model/CurveLibrary.h"
#include "engine/handover/CustomCurveExchange.h"
#include "engine/store/EditorSize.h"
#include "engine/store/PatternBank.h"
#include "engine/dsp/VolumeShaper.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <vector>

class VelmoraAudioProcessor final : public juce::AudioProcessor,
                                    private juce::AudioProcessorValueTreeState::Listener,
                                    private juce::Timer
{
public:
    VelmoraAudioProcessor();
    ~VelmoraAudioProcessor() override;

    const juce::String getName() const override { return "velmora"; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void processorLayoutsChanged() override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void reset() override;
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

    // Custom curve (any thread but the audio thread: the page calls from the message thread,
    // hosts restoring state from theirs). nodes: an array of [x, y] pairs or {"x", "y"}
    // objects; options: {"interp": "step"} for a gate, anything else for a smooth curve.
    // fromPage marks an edit made in velmora's own window, which already shows it. pattern:
    // 0 to 11, or -1 for the edited pattern.
    void setCustomCurve (const juce::var& nodes, const juce::var& options, bool fromPage = false, int pattern = -1);
    juce::var getCustomCurve (int pattern = -1) const;

    // The pattern bank (message thread, and hosts' threads for state). Patterns are 0 to 11.
    // The active one is what plays (as the last block ended, or as a restored state or a
    // program set it, before a block took it up); the edited one is what the page's curve
    // tools change: the active one unless the page chose another.
    int getActivePattern() const noexcept;
    int getEditedPattern() const noexcept;
    void setEditedPattern (int pattern) noexcept; // -1: follow the active pattern
    bool followsActivePattern() const noexcept { return editedPattern.load() < 0; }

    // A pattern's "curve" choice (a stock index, or the number of stock shapes for "Custom").
    // Setting the pattern the host's "curve" control shows moves that control too, as one
    // gesture.
    int getPatternChoice (int pattern) const noexcept { return patternBank.getChoice (pattern); }
    void setPatternChoice (int pattern, int choice);

    // Chooses a pattern as the "Pattern" control does (one gesture), also when the control
    // already names it (MIDI may have chosen another since); it takes over at the switch point.
    void selectPattern (int pattern);

    // Makes the host's "curve" control show the active pattern's choice; the timer does this
    // every tick, a tool that runs blocks on the message thread between its own steps.
    void followActivePattern();

    // Counts the changes of the custom curve and says whether the latest came from the page:
    // the window shows the page every other change (a program, a restored state).
    struct CustomCurveStamp
    {
        juce::uint32 revision = 0;
        bool fromPage = false;
    };
    CustomCurveStamp getCustomCurveStamp() const;
    juce::var getShapeNodes (int index) const;

    // The user's shape library (message thread only): one file shared by every instance.
    static juce::File getUserShapesFile();
    juce::var getUserShapes() const;
    void setUserShapes (const juce::var& list);

    // The curve's undo and redo steps (message thread only), kept while the instance lives.
    velmora::CurveEditHistory& getCurveEditHistory() noexcept { return curveEdits; }

    // Whatever the page last stored for itself (message thread only; not saved): an object,
    // empty until the page stores one.
    const juce::var& getEditorPrefs() const noexcept { return editorPrefs; }
    void setEditorPrefs (const juce::var& prefs) { editorPrefs = prefs; }

    // The window's last size, kept with the project (message thread; hosts save from theirs).
    velmora::EditorSize getEditorSize() const;
    void setEditorSize (int width, int height);

    juce::AudioProcessorValueTreeState& getParameterState() noexcept { return parameters; }

    const std::vector<velmora::CurveTable>& getStockTables() const noexcept { return stockTables; }
    int getNumStockTables() const noexcept { return numStockTables; }
    bool isCustomCurveStep() const noexcept { return patternBank.isCustomStep (getActivePattern()); }

    // The sound itself. The audio thread runs it; the editor reads what it publishes.
    velmora::VolumeShaper& getShaper() noexcept { return shaper; }
    const velmora::VolumeShaper& getShaper() const noexcept { return shaper; }

    // What the last block published for the window, each value one relaxed atomic.
    const float* getActiveCurve() const noexcept { return activeCurve.load (std::memory_order_relaxed); }

    // A pattern's curve (the active one's unless one is named) as its choice and custom curve
    // stand now, at count phases over one cycle as sampleCycle reads them (message thread):
    // what the next block plays, also while the host runs none (a program, a restored state
    // or a new curve while it stands).
    template <std::size_t count>
    std::array<float, count> sampleChosenCurve (int pattern = -1) const
    {
        const juce::ScopedLock held (stateLock);
        const auto* table = patternBank.chosenTable (pattern < 0 ? getActivePattern() : pattern);
        return velmora::sampleCycle<count> (table, velmora::curveTableMask, true);
    }
    bool isSidechainConnected() const noexcept { return sidechainConnected.load (std::memory_order_relaxed); }
    float getBarQuarters() const noexcept { return barQuarters.load (std::memory_order_relaxed); }

private:
    static BusesProperties makeBuses();

    // The host's transport for this block, with defaults for whatever it does not say.
    velmora::HostTransport readTransport() const;

    // This block's settings from the parameters and the curve the "curve" choice picks.
    velmora::ShaperSettings readSettings() noexcept;

    // The host moved "curve": it changes the pattern the control shows (any thread).
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // Every pattern the same curve: the "curve" choice and the custom record the root of a
    // state holds (null: none), as a project from before the bank opens.
    void setAllPatterns (int choice, const juce::var& customRecord);

    // The state tree as a host saves it: the root's "curve" and "customCurve" hold the active
    // pattern's curve, so an earlier velmora plays it; every pattern has a record of its own.
    juce::ValueTree stateToSave();
    void restorePatterns (const juce::ValueTree& restored);
    void requestJump (int pattern) noexcept;
    int namedPattern() const noexcept; // the pattern the "Pattern" control names, 0 to 11

    // The host learns a new latency through the framework's listener list, which takes a
    // lock. A block on an audio thread leaves the report to the message thread; one run on
    // the message thread itself (an offline render) reports at once.
    void reportLatency (int samples);
    void timerCallback() override;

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
    std::atomic<float>* sensitivityParam = nullptr;
    std::atomic<float>* holdoffParam     = nullptr;
    std::atomic<float>* focusParam       = nullptr;
    std::atomic<float>* listenParam      = nullptr;
    std::atomic<float>* noteLowParam     = nullptr;
    std::atomic<float>* noteHighParam    = nullptr;
    std::atomic<float>* patternParam       = nullptr;
    std::atomic<float>* patternSwitchParam = nullptr;
    std::atomic<float>* patternOctaveParam = nullptr;
    std::atomic<float>* patternNotesParam  = nullptr;

    // Curves: the stock tables never change after construction; every pattern's custom curve
    // arrives through the bank.
    std::vector<velmora::CurveTable> stockTables;
    int numStockTables = 0;
    velmora::PatternBank patternBank { stockTables };
    CustomCurveStamp customCurveStamp;    // guarded by stateLock

    // The pattern whose choice the host's "curve" control shows, which its moves change; -1
    // while the message thread moves it to show another pattern.
    std::atomic<int> curveShowsPattern { 0 };
    std::atomic<int> editedPattern { -1 };
    // A pattern the next block plays at once, packed with the pattern the "Pattern" control
    // named when it was asked for (pattern + 16 × that), so a move of the control after the
    // jump still counts as a choice.
    std::atomic<int> jumpRequest { -1 };
    std::atomic<int> selectRequest { -1 };  // a pattern the next block asks for again

    velmora::VolumeShaper shaper;

    // Values the blocks share with the message thread.
    std::atomic<float> barQuarters { 4.0f };                // the host's bar, in quarter notes
    std::atomic<const float*> activeCurve { nullptr };       // the curve table in use, 2048 entries
    std::atomic<bool> sidechainConnected { false };

    // The channels the bus views take, counted when the layout changes (hosts change it only
    // while not processing) rather than in every block: the main bus's first ones, and the
    // sidechain's (none while it is disabled) from its first channel in the block's buffer.
    std::atomic<int> mainChannelsUsed { 0 };
    std::atomic<int> sidechainChannelsUsed { 0 };
    std::atomic<int> sidechainFirstChannel { 0 };

    // Hosts save and restore state on threads of their own while the page edits the custom
    // curve: every access to the state tree and every write of a custom curve holds this.
    // Never taken on the audio thread.
    juce::CriticalSection stateLock;

    // Latency the audio thread asks the message thread to report (-1: nothing pending), and
    // the thread that last ran the message loop's timers.
    std::atomic<int> latencyToReport { -1 };
    std::atomic<juce::Thread::ThreadID> messageThread { nullptr };

    std::atomic<int> currentProgram { 0 };

    // The window's memory across openings, message thread only.
    velmora::CurveEditHistory curveEdits;
    juce::var editorPrefs { new juce::DynamicObject() };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelmoraAudioProcessor)
};
