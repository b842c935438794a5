#include "plugin/PresetSession.h"

#include "engine/model/FactoryPrograms.h"
#include "engine/model/Parameters.h"
#include "engine/store/JsonText.h"

namespace velmora
{
namespace
{
    // Far more than a name, a file name and a digest take; a longer property is none of ours.
    constexpr int maxPropertyLength = 4096;
} // namespace

PresetSession::PresetSession (juce::AudioProcessorValueTreeState& parametersToUse, PatternControl& patternsToUse,
                              juce::CriticalSection& stateLockToUse)
    : parameters (parametersToUse),
      patterns (patternsToUse),
      stateLock (stateLockToUse),
      freshDigest (PresetFile::digest (capture()))
{
}

PresetFile::Settings PresetSession::capture() const
{
    PresetFile::Settings settings;
    for (const auto& info : parameterTable)
        settings.values[indexOf (info.param)] = parameters.getRawParameterValue (info.id)->load();

    const juce::ScopedLock held (stateLock);
    for (int p = 0; p < numPatterns; ++p)
    {
        auto& pattern = settings.patterns[static_cast<size_t> (p)];
        pattern.curve = patterns.getChoice (p);
        if (const auto& record = patterns.getCustomRecord (p); record.isNotEmpty())
            pattern.custom = PresetFile::curveOf (JsonText::read (record));
    }
    // As a project keeps it: the playing pattern's choice, whatever the control showed last.
    settings.values[indexOf (Param::curve)] = static_cast<float> (patterns.getChoice (patterns.getActivePattern()));
    return settings;
}

void PresetSession::apply (const PresetFile::Settings& settings)
{
    for (int p = 0; p < numPatterns; ++p)
    {
        if (const auto& custom = settings.patterns[static_cast<size_t> (p)].custom)
        {
            const auto record = custom->toVar();
            patterns.setCustomCurve (record["nodes"], record, false, p);
        }
        else
        {
            const juce::ScopedLock held (stateLock);
            patterns.forgetRecord (p);
        }
    }

    // The "curve" control shows the playing pattern, whose choice comes with the others below.
    for (const auto& info : parameterTable)
    {
        auto* parameter = parameters.getParameter (info.id);
        if (info.param == Param::curve || parameter == nullptr)
            continue;
        const auto value = parameter->convertTo0to1 (settings.values[indexOf (info.param)]);
        if (juce::approximatelyEqual (parameter->getValue(), value))
            continue;
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (value);
        parameter->endChangeGesture();
    }

    const int playing = PatternTables::named (settings.values[indexOf (Param::pattern)]);
    patterns.requestJump (playing);
    patterns.setCurveShowsPattern (playing);
    for (int p = 0; p < numPatterns; ++p)
        patterns.setChoice (p, settings.patterns[static_cast<size_t> (p)].curve);

    const juce::ScopedLock held (stateLock);
    patterns.showActiveRecordInRoot();
}

PresetSession::Identity PresetSession::current() const
{
    const juce::ScopedLock held (stateLock);
    const auto& text = parameters.state.getProperty (property);
    if (text.isString() && text.toString().length() <= maxPropertyLength)
    {
        const auto value = JsonText::read (text.toString());
        const auto string = [&value] (const char* key) { return value[key].isString() ? value[key].toString() : juce::String(); };
        Identity identity { string ("name"), string ("kind"), string ("file"), string ("digest") };
        if (identity.name.isNotEmpty() && (identity.kind == "factory" || identity.kind == "user") && identity.digest.isNotEmpty())
            return identity;
    }
    return { getFactoryPrograms().front().name, "factory", {}, freshDigest };
}

void PresetSession::setCurrent (const Identity& identity)
{
    if (identity.kind == "factory" && identity.name == getFactoryPrograms().front().name && identity.digest == freshDigest)
    {
        const juce::ScopedLock held (stateLock);
        parameters.state.removeProperty (property, nullptr);
        return;
    }

    auto* record = new juce::DynamicObject();
    record->setProperty ("name", identity.name);
    record->setProperty ("kind", identity.kind);
    if (identity.file.isNotEmpty())
        record->setProperty ("file", identity.file);
    record->setProperty ("digest", identity.digest);

    const juce::ScopedLock held (stateLock);
    parameters.state.setProperty (property, JsonText::write (juce::var (record), true, 15), nullptr);
}

PresetSession::Status PresetSession::status() const
{
    Status status;
    status.current = current();
    status.changed = PresetFile::digest (capture()) != status.current.digest;
    status.slot = slot;
    status.comparing = other.has_value();
    return status;
}

void PresetSession::programLoaded (const juce::String& name)
{
    setCurrent ({ name, "factory", {}, PresetFile::digest (capture()) });
}

juce::String PresetSession::loadUser (const juce::String& fileName)
{
    const auto contents = PresetStore::load (fileName);
    if (! contents.preset)
        return contents.error;
    apply (contents.preset->settings);
    setCurrent ({ contents.preset->name, "user", fileName, PresetFile::digest (capture()) });
    return {};
}

PresetStore::Result PresetSession::save (const juce::String& name, bool replace)
{
    const auto settings = capture();
    auto result = PresetStore::save (name, settings, replace);
    if (result.error.isEmpty())
        setCurrent ({ result.entry.name, "user", result.entry.file, PresetFile::digest (settings) });
    return result;
}

PresetStore::Result PresetSession::rename (const juce::String& fileName, const juce::String& newName)
{
    auto result = PresetStore::rename (fileName, newName);
    if (result.error.isNotEmpty())
        return result;
    const auto follow = [&] (Identity& identity)
    {
        if (identity.kind != "user" || identity.file != fileName)
            return false;
        identity.name = result.entry.name;
        identity.file = result.entry.file;
        return true;
    };
    if (auto identity = current(); follow (identity))
        setCurrent (identity);
    if (other)
        follow (other->identity);
    return result;
}

void PresetSession::switchSlot (int target)
{
    if (target == slot || target < 0 || target > 1)
        return;
    Slot outgoing { current(), capture() };
    if (other)
    {
        apply (other->settings);
        setCurrent (other->identity);
    }
    other = std::move (outgoing);
    slot = target;
}

void PresetSession::copySlot()
{
    other = Slot { current(), capture() };
}
} // namespace velmora
