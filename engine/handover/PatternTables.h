#pragma once

#include "engine/dsp/CurveTable.h"
#include "engine/handover/CustomCurveExchange.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <vector>

namespace velmora
{
inline constexpr int numPatterns = 12;

// The twelve patterns' curves as the audio thread takes them: each pattern's "curve" choice
// (a stock shape or "Custom") and the exchange its custom curves cross in. Every table is
// built on the writer's thread and handed over lock-free, so the audio thread only picks
// among tables already built.
//
// Writers (the message thread, or a host's thread restoring state) hold the processor's state
// lock; the audio thread refreshes only the patterns a block plays or may switch to, and
// never waits.
class PatternTables
{
public:
    // The stock tables (the "curve" choices before "Custom"), built before the first block and
    // never changed afterwards.
    explicit PatternTables (const std::vector<CurveTable>& stockTablesToUse) noexcept : stockTables (stockTablesToUse) {}

    // The pattern a number names: 0 to 11, clamped.
    static int index (int pattern) noexcept { return std::clamp (pattern, 0, numPatterns - 1); }

    // The pattern the "Pattern" control's value (1 to 12) names.
    static int named (float patternParameter) noexcept { return index (static_cast<int> (std::lround (patternParameter)) - 1); }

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
    const float* const* playingTables() const noexcept { return playing.data(); }
    bool isStep (int pattern) const noexcept { return playingIsStep[slot (pattern)]; }

    // A pattern's "curve" choice: a stock index, or the number of stock shapes for "Custom".
    int getChoice (int pattern) const noexcept { return choices[slot (pattern)].load (std::memory_order_relaxed); }
    void setChoice (int pattern, int choice) noexcept
    {
        choices[slot (pattern)].store (choice, std::memory_order_relaxed);
        changed();
    }

    // Writers: the exchange a pattern's custom curves cross in, given once, before its first
    // curve is published; it must outlive this.
    void setExchange (int pattern, CustomCurveExchange* exchange) noexcept
    {
        customs[slot (pattern)].store (exchange, std::memory_order_release);
    }

    // Writers, once a pattern's new custom curve is published in its exchange.
    void customPublished (int pattern, bool step) noexcept
    {
        customIsStep[slot (pattern)].store (step, std::memory_order_relaxed);
        changed();
    }

    // Whether a pattern's custom curve, as last published, is a gate.
    bool isCustomStep (int pattern) const noexcept { return customIsStep[slot (pattern)].load (std::memory_order_relaxed); }

    // Writers' side (holding their lock): the table a pattern plays once a block takes up its
    // choice and newest custom curve, whether or not a block has run since they changed
    // (some hosts run none while their transport stands).
    const float* chosenTable (int pattern) const noexcept
    {
        const auto p = slot (pattern);
        const auto* exchange = customs[p].load (std::memory_order_relaxed);
        return tableFor (p, exchange != nullptr ? exchange->latest() : nullptr).table;
    }

private:
    static std::size_t slot (int pattern) noexcept { return static_cast<std::size_t> (index (pattern)); }

    struct Chosen
    {
        const float* table;
        bool isStep;
    };

    // A pattern's table by its choice, given its custom curve (null while it has none).
    Chosen tableFor (std::size_t p, const CustomCurveExchange::Curve* custom) const noexcept
    {
        const int numStock = static_cast<int> (stockTables.size());
        const int choice = std::clamp (choices[p].load (std::memory_order_relaxed), 0, numStock);
        if (choice < numStock)
            return { stockTables[static_cast<std::size_t> (choice)].data(), false };
        return { custom != nullptr ? custom->table.data() : stockTables[0].data(), custom != nullptr && custom->isStep };
    }

    // Counted after every change a writer publishes (a choice from any thread, a custom curve).
    void changed() noexcept { changes.fetch_add (1, std::memory_order_release); }

    const std::vector<CurveTable>& stockTables;
    std::atomic<unsigned> changes { 0 };
    std::array<std::atomic<int>, numPatterns> choices {};
    std::array<std::atomic<bool>, numPatterns> customIsStep {};
    std::array<std::atomic<CustomCurveExchange*>, numPatterns> customs {};
    std::array<const float*, numPatterns> playing {};  // audio thread
    std::array<bool, numPatterns> playingIsStep {};    // audio thread
    unsigned refreshedAtChange = 0;                    // audio thread
    int refreshedPattern = -1;                         // audio thread
};
} // namespace velmora
