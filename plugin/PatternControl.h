#pragma once

#include "engine/dsp/ShaperInputs.h"
#include "engine/store/PatternBank.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <vector>

namespace velmora
{
// The twelve patterns as the host and the window steer them: which one plays and which one
// the curve tools edit, each pattern's curve (a stock shape or its custom curve, with the
// record the state keeps), the host's "curve" control mirroring the playing pattern's choice,
// and the requests a block takes up (a pattern to play at once, one chosen again).
//
// The message thread and hosts' threads call it, holding the processor's state lock where a
// function says so; the audio thread only takes the block's requests.
class PatternControl final : private juce::AudioProcessorValueTreeState::Listener
{
public:
    // The stock tables are built before the first block and never change; the shaper's
    // published pattern says which pattern the last block ended on.
    PatternControl (juce::AudioProcessorValueTreeState& parameters, const std::vector<CurveTable>& stockTables,
                    const std::atomic<int>& publishedPattern, juce::CriticalSection& stateLock);
    ~PatternControl() override;

    // What the audio thread reads.
    PatternTables& audioTables() noexcept { return bank.audioTables(); }

    // The pattern that plays: as the last block ended, or as a restored state or a program
    // set it before a block took it up. The edited one is what the curve tools change: the
    // active one unless the page chose another (-1: follow the active pattern).
    int getActivePattern() const noexcept;
    int getEditedPattern() const noexcept;
    void setEditedPattern (int pattern) noexcept;
    bool followsActivePattern() const noexcept { return editedPattern.load() < 0; }

    // The pattern the "Pattern" control names, 0 to 11.
    int namedPattern() const noexcept;

    // A pattern's "curve" choice (a stock index, or the number of stock shapes for "Custom").
    // Setting the pattern the host's "curve" control shows moves that control too, as one
    // gesture.
    int getChoice (int pattern) const noexcept { return bank.getChoice (pattern); }
    void setChoice (int pattern, int choice);

    // A restored state's choice for a pattern, as its record holds it: the host's control is
    // the restored parameter's already, so it is not moved.
    void restoreChoice (int pattern, int choice) noexcept { bank.setChoice (pattern, choice); }

    // Chooses a pattern as the "Pattern" control does (one gesture), also when the control
    // already names it (MIDI may have chosen another since); it takes over at the switch point.
    void selectPattern (int pattern);

    // The next block plays the pattern at once (a restored state, a program).
    void requestJump (int pattern) noexcept;

    // Makes the host's "curve" control show the active pattern's choice, and the state's root
    // its record; the processor's timer does this every tick.
    void followActivePattern();

    // Audio thread, at a block's start: the jump and the selection asked for since the last.
    void takeBlockRequests (PatternSettings& settings) noexcept;

    // A pattern's custom curve (any thread but the audio thread: the page calls from the
    // message thread, hosts restoring state from theirs). nodes: an array of [x, y] pairs or
    // {"x", "y"} objects, read leniently (see CurveRecord); options: {"interp": "step"} for a
    // gate, anything else for a smooth curve. Fewer than two nodes change nothing. fromPage
    // marks an edit made in velmora's own window, which already shows it. pattern: 0 to 11,
    // or -1 for the edited pattern.
    void setCustomCurve (const juce::var& nodes, const juce::var& options, bool fromPage, int pattern);

    // A pattern's custom curve record {"nodes", "interp"}, or void before it has one.
    juce::var getCustomCurve (int pattern) const;

    // Counts the changes of the custom curves and says whether the latest came from the page:
    // the window shows the page every other change (a program, a restored state).
    struct CustomCurveStamp
    {
        juce::uint32 revision = 0;
        bool fromPage = false;
    };
    CustomCurveStamp getCustomCurveStamp() const;

    // Every pattern the same curve: a "curve" choice and a custom record (void: none), as a
    // program or a project from before the bank sets them.
    void setAllPatterns (int choice, const juce::var& customRecord);

    // A snapshot of what an edit can change in one pattern (-1: the edited one), for the edit
    // history: {"pattern", "curve": its choice, "custom": its record or void}; applied, its
    // pattern plays it (the record first, then the choice, as one host gesture).
    juce::var snapshot (int pattern = -1) const;
    void applySnapshot (const juce::var& snapshot);

    // Every pattern's snapshot, as {"patterns": [twelve snapshots]}, for an edit that changes
    // them all (a preset loaded from the window); applySnapshot applies each in turn.
    juce::var snapshotAll() const;

    const juce::String& getCustomRecord (int pattern) const noexcept { return bank.getCustomRecord (pattern); }
    void forgetRecord (int pattern) { bank.forgetRecord (pattern); }
    bool isCustomStep (int pattern) const noexcept { return bank.isCustomStep (pattern); }

    // The table a pattern plays once a block takes up its choice and custom curve. Holding the
    // state lock.
    const float* chosenTable (int pattern) const noexcept { return bank.chosenTable (pattern); }

    // The state's root keeps the active pattern's record, the one an earlier velmora plays.
    // Holding the state lock.
    void showActiveRecordInRoot();

    // The pattern the host's "curve" control shows and changes (a restore names it).
    void setCurveShowsPattern (int pattern) noexcept { curveShowsPattern.store (pattern); }

    int getNumStockTables() const noexcept { return numStockTables; }

private:
    // The host moved "curve": it changes the pattern the control shows (any thread).
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    juce::AudioProcessorValueTreeState& parameters;
    const std::atomic<int>& publishedPattern;
    juce::CriticalSection& stateLock;
    const int numStockTables;
    PatternBank bank;

    // The pattern whose choice the host's "curve" control shows, which its moves change; -1
    // while the message thread moves it to show another pattern.
    std::atomic<int> curveShowsPattern { 0 };
    std::atomic<int> editedPattern { -1 };
    // A pattern the next block plays at once, packed with the pattern the "Pattern" control
    // named when it was asked for (pattern + 16 × that), so a move of the control after the
    // jump still counts as a choice.
    std::atomic<int> jumpRequest { -1 };
    std::atomic<int> selectRequest { -1 }; // a pattern the next block asks for again
    CustomCurveStamp customCurveStamp;     // guarded by the state lock
};
} // namespace velmora
