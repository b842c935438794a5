#pragma once

#include "engine/handover/CustomCurveExchange.h"
#include "engine/handover/PatternTables.h"
#include "engine/model/CurveLibrary.h"

#include <juce_core/juce_core.h>

#include <array>
#include <memory>
#include <vector>

namespace velmora
{
// The twelve patterns of an instance, each a curve of its own (a stock shape or a custom
// curve: drawn, pasted or a gate), on the writers' side: the records the custom curves were
// read from, and the exchanges their tables cross to the audio thread in, which it builds. The
// audio thread sees only the tables (audioTables).
//
// Writers (the message thread, or a host's thread restoring state) hold the processor's state
// lock.
class PatternBank
{
public:
    explicit PatternBank (const std::vector<CurveTable>& stockTables) noexcept : tables (stockTables) {}

    static int index (int pattern) noexcept { return PatternTables::index (pattern); }

    // What the audio thread reads.
    PatternTables& audioTables() noexcept { return tables; }
    const PatternTables& audioTables() const noexcept { return tables; }

    int getChoice (int pattern) const noexcept { return tables.getChoice (pattern); }
    void setChoice (int pattern, int choice) noexcept { tables.setChoice (pattern, choice); }

    // Builds and publishes a pattern's custom curve from nodes sorted by x, with the record
    // (JSON text) it was read from.
    void setCustom (int pattern, const std::vector<CurveNode>& sortedNodes, bool step, const juce::String& record);

    // A restored state without a record for the pattern: it keeps playing its custom curve,
    // but has no record to save or show.
    void forgetRecord (int pattern) { records[slot (pattern)] = {}; }

    // The record of a pattern's custom curve as last set, empty before one was.
    const juce::String& getCustomRecord (int pattern) const noexcept { return records[slot (pattern)]; }
    bool isCustomStep (int pattern) const noexcept { return tables.isCustomStep (pattern); }

    // The table a pattern plays once a block takes up its choice and custom curve.
    const float* chosenTable (int pattern) const noexcept { return tables.chosenTable (pattern); }

private:
    static std::size_t slot (int pattern) noexcept { return static_cast<std::size_t> (index (pattern)); }

    PatternTables tables;
    // A pattern's exchange (three tables, 24 KiB) is made the first time it gets a custom
    // curve and given to the tables once; most patterns of most instances never need one.
    std::array<std::unique_ptr<CustomCurveExchange>, numPatterns> exchanges;
    std::array<juce::String, numPatterns> records;
};
} // namespace velmora
