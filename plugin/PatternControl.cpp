#include "plugin/PatternControl.h"

#include "engine/model/Parameters.h"
#include "engine/store/CurveRecord.h"
#include "engine/store/JsonText.h"

namespace velmora
{
PatternControl::PatternControl (juce::AudioProcessorValueTreeState& parametersToUse, const std::vector<CurveTable>& stockTables,
                                const std::atomic<int>& publishedPatternToUse, juce::CriticalSection& stateLockToUse)
    : parameters (parametersToUse),
      publishedPattern (publishedPatternToUse),
      stateLock (stateLockToUse),
      numStockTables (static_cast<int> (stockTables.size())),
      bank (stockTables)
{
    const int firstChoice = std::clamp (static_cast<int> (parameters.getRawParameterValue (idOf (Param::curve))->load()), 0,
                                        numStockTables - 1);
    for (int p = 0; p < numPatterns; ++p)
        bank.setChoice (p, firstChoice);
    parameters.addParameterListener (idOf (Param::curve), this);
}

PatternControl::~PatternControl()
{
    parameters.removeParameterListener (idOf (Param::curve), this);
}

void PatternControl::parameterChanged (const juce::String&, float newValue)
{
    if (const int pattern = curveShowsPattern.load(); pattern >= 0)
        bank.setChoice (pattern, static_cast<int> (newValue));
}

int PatternControl::namedPattern() const noexcept
{
    return PatternTables::named (parameters.getRawParameterValue (idOf (Param::pattern))->load());
}

int PatternControl::getActivePattern() const noexcept
{
    if (const int jump = jumpRequest.load(); jump >= 0)
        return jump % 16;
    // Before the first block: the pattern the first block starts on.
    const int published = publishedPattern.load (std::memory_order_relaxed);
    return published >= 0 ? published : namedPattern();
}

int PatternControl::getEditedPattern() const noexcept
{
    const int edited = editedPattern.load();
    return edited >= 0 ? edited : getActivePattern();
}

void PatternControl::setEditedPattern (int pattern) noexcept
{
    editedPattern.store (pattern < 0 ? -1 : PatternTables::index (pattern));
}

void PatternControl::setChoice (int pattern, int choice)
{
    const int p = PatternTables::index (pattern);
    const int c = std::clamp (choice, 0, numStockTables);
    bank.setChoice (p, c);
    if (curveShowsPattern.load() == p)
    {
        auto* control = parameters.getParameter (idOf (Param::curve));
        control->beginChangeGesture();
        control->setValueNotifyingHost (control->convertTo0to1 (static_cast<float> (c)));
        control->endChangeGesture();
    }
}

void PatternControl::selectPattern (int pattern)
{
    const int p = PatternTables::index (pattern);
    auto* control = parameters.getParameter (idOf (Param::pattern));
    control->beginChangeGesture();
    control->setValueNotifyingHost (control->convertTo0to1 (static_cast<float> (p + 1)));
    control->endChangeGesture();
    selectRequest.store (p);
}

void PatternControl::requestJump (int pattern) noexcept
{
    jumpRequest.store (PatternTables::index (pattern) + 16 * namedPattern());
}

void PatternControl::takeBlockRequests (PatternSettings& settings) noexcept
{
    if (jumpRequest.load (std::memory_order_relaxed) >= 0)
        if (const int jump = jumpRequest.exchange (-1); jump >= 0)
        {
            settings.jumpTo = jump % 16;
            settings.jumpParameter = jump / 16;
        }
    settings.select = selectRequest.load (std::memory_order_relaxed) >= 0 ? selectRequest.exchange (-1) : -1;
}

void PatternControl::followActivePattern()
{
    const int active = getActivePattern();
    if (curveShowsPattern.load() == active)
        return;

    // While the control moves, its listener changes no pattern: the value is the active
    // pattern's own, and any pattern the listener could name may no longer be active.
    curveShowsPattern.store (-1);
    auto* control = parameters.getParameter (idOf (Param::curve));
    const int choice = bank.getChoice (active);
    control->setValueNotifyingHost (control->convertTo0to1 (static_cast<float> (choice)));
    curveShowsPattern.store (active);
    // A host that moved the control in between meant the pattern it now shows.
    if (const int moved = static_cast<int> (parameters.getRawParameterValue (idOf (Param::curve))->load()); moved != choice)
        bank.setChoice (active, moved);

    const juce::ScopedLock held (stateLock);
    showActiveRecordInRoot();
}

void PatternControl::setCustomCurve (const juce::var& nodes, const juce::var& options, bool fromPage, int pattern)
{
    // Only the text "step" makes a gate; no other value is turned into text, since a caller's
    // not-a-number has no text form.
    const auto interp = options.isObject() ? options.getProperty ("interp", {}) : juce::var();
    const bool step = interp.isString() && interp.toString() == "step";
    const auto read = CurveRecord::readNodes (nodes, CurveRecord::Reading::lenient);
    if (read->size() < 2)
        return;
    std::vector<CurveNode> list;
    list.reserve (read->size());
    for (const auto& node : *read)
        list.push_back ({ static_cast<float> (node.x), static_cast<float> (node.y) });

    const int target = pattern < 0 ? getEditedPattern() : PatternTables::index (pattern);
    const juce::ScopedLock held (stateLock);
    auto* record = new juce::DynamicObject();
    record->setProperty ("nodes", nodes);
    record->setProperty ("interp", step ? "step" : "smooth");
    // Such values as a caller's undefined or a method count as 0 above and are recorded as
    // null, which counts the same: the record always reads back, and plays the same curve.
    const auto text = JsonText::write (juce::var (record), false, 15);
    bank.setCustom (target, list, step, text);
    // The root keeps the active pattern's record, the one an earlier velmora plays.
    if (target == getActivePattern())
        parameters.state.setProperty ("customCurve", text, nullptr);
    customCurveStamp = { customCurveStamp.revision + 1, fromPage };
}

juce::var PatternControl::getCustomCurve (int pattern) const
{
    const juce::ScopedLock held (stateLock);
    const auto& text = bank.getCustomRecord (pattern < 0 ? getEditedPattern() : pattern);
    return text.isNotEmpty() ? JsonText::read (text) : juce::var();
}

PatternControl::CustomCurveStamp PatternControl::getCustomCurveStamp() const
{
    const juce::ScopedLock held (stateLock);
    return customCurveStamp;
}

void PatternControl::setAllPatterns (int choice, const juce::var& customRecord)
{
    if (customRecord.isObject())
        for (int p = 0; p < numPatterns; ++p)
            setCustomCurve (customRecord["nodes"], customRecord, false, p);
    for (int p = 0; p < numPatterns; ++p)
        bank.setChoice (p, std::clamp (choice, 0, numStockTables));
}

juce::var PatternControl::snapshot (int pattern) const
{
    const int p = pattern < 0 ? getEditedPattern() : pattern;
    auto* snapshot = new juce::DynamicObject();
    snapshot->setProperty ("pattern", p);
    snapshot->setProperty ("curve", getChoice (p));
    snapshot->setProperty ("custom", getCustomCurve (p));
    return snapshot;
}

juce::var PatternControl::snapshotAll() const
{
    juce::Array<juce::var> all;
    for (int p = 0; p < numPatterns; ++p)
        all.add (snapshot (p));
    auto* snapshots = new juce::DynamicObject();
    snapshots->setProperty ("patterns", all);
    return snapshots;
}

void PatternControl::applySnapshot (const juce::var& snapshot)
{
    if (const auto* all = snapshot["patterns"].getArray())
    {
        for (const auto& one : *all)
            applySnapshot (one);
        return;
    }

    // The step's own pattern, whichever the page shows now.
    const auto& recorded = snapshot["pattern"];
    const int pattern = recorded.isInt() ? PatternTables::index (static_cast<int> (recorded)) : getEditedPattern();

    // The curve first, so the choice never turns to "Custom" while the old one still plays.
    if (const auto& custom = snapshot["custom"]; custom.isObject())
    {
        auto* options = new juce::DynamicObject();
        options->setProperty ("interp", custom["interp"]);
        setCustomCurve (custom["nodes"], juce::var (options), false, pattern);
    }
    setChoice (pattern, static_cast<int> (snapshot["curve"]));
}

void PatternControl::showActiveRecordInRoot()
{
    if (const auto& record = bank.getCustomRecord (getActivePattern()); record.isNotEmpty())
        parameters.state.setProperty ("customCurve", record, nullptr);
    else
        parameters.state.removeProperty ("customCurve", nullptr);
}
} // namespace velmora
