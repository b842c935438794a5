#include "plugin/ProjectState.h"

#include "engine/model/Parameters.h"
#include "engine/store/EditorSize.h"
#include "engine/store/JsonText.h"
#include "engine/store/StatePersistence.h"

namespace velmora::ProjectState
{
namespace
{
void restorePatterns (const juce::ValueTree& restored, juce::AudioProcessorValueTreeState& parameters, PatternControl& patterns)
{
    // The root's curve is the active pattern's (an earlier velmora may have changed it since
    // the records were written), and the curve of any pattern without a usable record: a
    // project from before the bank opens with every pattern a copy of its curve.
    const int numStock = patterns.getNumStockTables();
    const int rootChoice = std::clamp (static_cast<int> (parameters.getRawParameterValue (idOf (Param::curve))->load()), 0, numStock);
    const auto& rootText = restored.getProperty ("customCurve");
    const auto rootRecord = rootText.isString() ? JsonText::read (rootText.toString()) : juce::var();

    const auto saved = restored.getChildWithName (StatePersistence::patternsTag);
    int active = patterns.namedPattern();
    if (const auto text = saved.getProperty ("active").toString(); text.containsOnly ("0123456789")
                                                                              && text.length() > 0 && text.length() <= 2)
        if (const int number = text.getIntValue(); number >= 1 && number <= numPatterns)
            active = number - 1;

    for (int p = 0; p < numPatterns; ++p)
    {
        StatePersistence::PatternRecord record { rootChoice, rootRecord };
        if (p != active)
            if (const auto read = StatePersistence::readPatternRecord (saved.getProperty (StatePersistence::patternAttribute (p)),
                                                                       numStock + 1))
                record = *read;
        if (record.custom.isObject())
            patterns.setCustomCurve (record.custom["nodes"], record.custom, false, p);
        else
            patterns.forgetRecord (p);
        patterns.restoreChoice (p, record.curve);
    }

    patterns.requestJump (active);
    patterns.setCurveShowsPattern (active);
    patterns.showActiveRecordInRoot();
}
} // namespace

void save (juce::AudioProcessorValueTreeState& parameters, const PatternControl& patterns, juce::MemoryBlock& destData)
{
    auto state = parameters.copyState();
    const int active = patterns.getActivePattern();
    if (auto curve = state.getChildWithProperty ("id", idOf (Param::curve)); curve.isValid())
        curve.setProperty ("value", static_cast<float> (patterns.getChoice (active)), nullptr);
    if (const auto& record = patterns.getCustomRecord (active); record.isNotEmpty())
        state.setProperty ("customCurve", record, nullptr);
    else
        state.removeProperty ("customCurve", nullptr);

    // After the parameters, so a blob cut short loses its patterns before anything else.
    juce::ValueTree saved { StatePersistence::patternsTag };
    saved.setProperty ("active", active + 1, nullptr);
    for (int p = 0; p < numPatterns; ++p)
    {
        StatePersistence::PatternRecord record;
        record.curve = patterns.getChoice (p);
        if (const auto& text = patterns.getCustomRecord (p); text.isNotEmpty())
            record.custom = JsonText::read (text);
        saved.setProperty (StatePersistence::patternAttribute (p), StatePersistence::writePatternRecord (record), nullptr);
    }
    state.removeChild (state.getChildWithName (StatePersistence::patternsTag), nullptr);
    state.appendChild (saved, nullptr);

    if (const auto xml = state.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, destData);
}

void restore (const void* data, int sizeInBytes, juce::AudioProcessorValueTreeState& parameters, PatternControl& patterns)
{
    const auto xml = StatePersistence::readBlob (data, sizeInBytes);
    if (xml == nullptr)
        return;

    auto restored = juce::ValueTree::fromXml (*xml);
    StatePersistence::cleanRestoredTree (restored);
    // Stored as it will be used, so the next save holds no value the window could not take.
    EditorSize::readFrom (restored).writeTo (restored);
    parameters.replaceState (restored);
    StatePersistence::writeBackParameterValues (parameters);

    // Every pattern's custom curve is rebuilt from its record; a pattern without one keeps
    // the custom curve it had.
    restorePatterns (restored, parameters, patterns);
}
} // namespace velmora::ProjectState
