#pragma once

#include "engine/CurveLibrary.h"
#include "engine/CustomCurveExchange.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace velmora
{
inline constexpr int numPatterns = 12;

// The twelve patterns of an instance, each a curve of its own: a stock shape or a custom
// curve (drawn, pasted or a gate). Every table is built on the writer's thread and handed to
// the audio thread lock-free, one exchange per pattern, so the audio thread only picks among
// tables already built.
//
// Writers (the message thread, or a host's thread restoring state) hold the processor's state
// lock; the audio thread refreshes only the patterns a block plays or may switch to, and
// never waits.
class PatternBank
{
public:
    // The stock tables (the "curve" choices before "Custom"), built before the first block and
    // never changed afterwards.
    explicit PatternBank (const std::vector<CurveTable>& stockTablesToUse) noexcept : stockTables (stockTablesToUse) {}

    // Audio thread: picks up a pattern's choice and its newest custom curve ("Custom" before
    // any custom curve was set plays the first stock shape, as a single curve always did).
    // At most once per pattern in a block: a table taken stays unchanged only until the next
    // refresh of its pattern.
    void refresh (int pattern) noexcept
    {
        const auto p = slot (pattern);
        auto* exchange = customs[p].load (std::memory_order_acquire);
        const auto chosen = tableFor (p, exchange != nullptr ? exchange->acquire() : nullptr);
        playing[p] = chosen.table;
        playingIsStep[p] = chosen.isStep;
    }

    // Writers' side (holding their lock): the table a pattern plays once a block takes up its
    // choice and newest custom curve, whether or not a block has run since they changed
    // (some hosts run none while their transport stands).
    const float* chosenTable (int pattern) const noexcept
    {
        const auto p = slot (pattern);
        return tableFor (p, ownedCustoms[p] != nullptr ? ownedCustoms[p]->latest() : nullptr).table;
    }

    // Audio thread, at a block's start: refreshes the pattern that plays, unless it is the
    // one refreshed last and no writer has changed any pattern since; so a block that changes
    // nothing reads one counter instead of the pattern's choice and exchange.
    void refreshPlaying (int pattern) noexcept
    {
        const auto count = changes.load (std::memory_order_acquire);
        if (count == refreshedAtChange && pattern == refreshedPattern)
            return;
        refreshedAtChange = count;
        refreshedPattern = pattern;
        refresh (pattern);
    }

    // Audio thread: each pattern's table (2048 entries) as last refreshed, null before, and
    // whether it is a gate, which loops once per bar.
    const float* const* getTables() const noexcept { return playing.data(); }
    bool isStep (int pattern) const noexcept { return playingIsStep[slot (pattern)]; }

    // A pattern's "curve" choice: a stock index, or the number of stock shapes for "Custom".
    int getChoice (int pattern) const noexcept { return choices[slot (pattern)].load (std::memory_order_relaxed); }
    void setChoice (int pattern, int choice) noexcept
    {
        choices[slot (pattern)].store (choice, std::memory_order_relaxed);
        changed();
    }

    // Builds and publishes a pattern's custom curve from nodes sorted by x, with the record
    // (JSON text) it was read from.
    void setCustom (int pattern, const std::vector<CurveNode>& sortedNodes, bool step, const juce::String& record);

    // A restored state without a record for the pattern: it keeps playing its custom curve,
    // but has no record to save or show.
    void forgetRecord (int pattern) { records[slot (pattern)] = {}; }

    // The record of a pattern's custom curve as last set, empty before one was.
    const juce::String& getCustomRecord (int pattern) const noexcept { return records[slot (pattern)]; }
    bool isCustomStep (int pattern) const noexcept { return customIsStep[slot (pattern)].load (std::memory_order_relaxed); }

    static int index (int pattern) noexcept { return std::clamp (pattern, 0, numPatterns - 1); }
    static size_t slot (int pattern) noexcept { return static_cast<size_t> (index (pattern)); }

private:
    struct Chosen
    {
        const float* table;
        bool isStep;
    };

    // A pattern's table by its choice, given its custom curve (null while it has none).
    Chosen tableFor (size_t p, const CustomCurveExchange::Curve* custom) const noexcept
    {
        const int numStock = static_cast<int> (stockTables.size());
        const int choice = std::clamp (choices[p].load (std::memory_order_relaxed), 0, numStock);
        if (choice < numStock)
            return { stockTables[static_cast<size_t> (choice)].data(), false };
        return { custom != nullptr ? custom->table.data() : stockTables[0].data(), custom != nullptr && custom->isStep };
    }

    // Counted after every change a writer publishes (a choice from any thread, a custom curve).
    void changed() noexcept { changes.fetch_add (1, std::memory_order_release); }

    const std::vector<CurveTable>& stockTables;
    std::atomic<unsigned> changes { 0 };
    std::array<std::atomic<int>, numPatterns> choices {};
    std::array<std::atomic<bool>, numPatterns> customIsStep {};
    // A pattern's exchange (three tables, 24 KiB) is made the first time it gets a custom
    // curve, by the writer, and published once; most patterns of most instances never need one.
    std::array<std::atomic<CustomCurveExchange*>, numPatterns> customs {};
    std::array<std::unique_ptr<CustomCurveExchange>, numPatterns> ownedCustoms;
    std::array<juce::String, numPatterns> records;
    std::array<const float*, numPatterns> playing {};  // audio thread
    std::array<bool, numPatterns> playingIsStep {};    // audio thread
    unsigned refreshedAtChange = 0;                    // audio thread
    int refreshedPattern = -1;                         // audio thread
};
} // namespace velmora
