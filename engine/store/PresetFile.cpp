#include "engine/store/PresetFile.h"

#include "engine/store/JsonText.h"
#include "engine/store/ShapeFile.h"
#include "engine/store/Utf8Text.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace velmora::PresetFile
{
namespace
{
    // The shortest decimal that reads back as the same single-precision value, so a file says
    // 0.3 where the processor holds 0.3f, rather than 0.300000011920929.
    double shortest (float value)
    {
        char text[32];
        const auto written = std::to_chars (text, text + sizeof (text), value);
        double result = value;
        if (written.ec == std::errc())
            std::from_chars (text, written.ptr, result);
        return result;
    }

    juce::var parametersVar (const Settings& settings, bool withCurve)
    {
        auto* parameters = new juce::DynamicObject();
        for (const auto& info : parameterTable)
            if (withCurve || info.param != Param::curve)
                parameters->setProperty (info.id, shortest (settings.values[indexOf (info.param)]));
        return parameters;
    }

    juce::var patternsVar (const Settings& settings, bool playedOnly)
    {
        const int custom = curveChoices().size() - 1;
        juce::Array<juce::var> patterns;
        for (const auto& pattern : settings.patterns)
        {
            auto* record = new juce::DynamicObject();
            record->setProperty ("curve", pattern.curve);
            if (pattern.custom && (! playedOnly || pattern.curve == custom))
                record->setProperty ("custom", pattern.custom->toVar());
            patterns.add (record);
        }
        return patterns;
    }

    bool isNumber (const juce::var& value)
    {
        return (value.isInt() || value.isInt64() || value.isDouble()) && std::isfinite (static_cast<double> (value));
    }

    // A parameter's value from a file, in its range: a number, or for a toggle also true or
    // false; nothing for anything else.
    std::optional<float> valueOf (const ParameterInfo& info, const juce::var& value)
    {
        double number = 0.0;
        if (value.isBool() && info.kind == ParamKind::toggle)
            number = static_cast<bool> (value) ? 1.0 : 0.0;
        else if (isNumber (value))
            number = static_cast<double> (value);
        else
            return std::nullopt;

        auto maximum = static_cast<double> (info.maximum);
        if (info.kind == ParamKind::choice)
            maximum = info.choices().size() - 1;
        number = std::clamp (number, static_cast<double> (info.minimum), maximum);
        if (info.kind != ParamKind::number)
            number = std::round (number);
        return static_cast<float> (number);
    }

    std::optional<Pattern> patternOf (const juce::var& value, int numChoices)
    {
        if (value.getDynamicObject() == nullptr)
            return std::nullopt;
        const auto& curve = value["curve"];
        if (! isNumber (curve))
            return std::nullopt;
        const auto index = static_cast<double> (curve);
        if (! (index >= 0.0 && index < numChoices && index == std::floor (index)))
            return std::nullopt;

        Pattern pattern;
        pattern.curve = static_cast<int> (index);
        if (const auto& custom = value["custom"]; ! custom.isVoid())
        {
            pattern.custom = CurveRecord::fromVar (custom);
            if (! pattern.custom)
                return std::nullopt;
        }
        return pattern;
    }

    Contents refused (const char* why)
    {
        return { std::nullopt, why, {} };
    }

    std::optional<Preset> presetOf (const juce::var& value)
    {
        const auto* object = value.getDynamicObject();
        if (object == nullptr)
            return std::nullopt;

        const auto& format = object->getProperty ("format");
        const auto& version = object->getProperty ("version");
        if (! format.isString() || format.toString() != formatName || ! isNumber (version)
            || static_cast<double> (version) < 1.0 || static_cast<double> (version) != std::floor (static_cast<double> (version)))
            return std::nullopt;

        const auto& name = object->getProperty ("name");
        Preset preset;
        preset.name = name.isString() ? cleanName (name.toString()) : juce::String();
        if (preset.name.isEmpty())
            return std::nullopt;

        const auto* parameters = object->getProperty ("parameters").getDynamicObject();
        if (parameters == nullptr)
            return std::nullopt;
        for (const auto& info : parameterTable)
        {
            auto& stored = preset.settings.values[indexOf (info.param)];
            stored = info.defaultValue;
            if (const auto& given = parameters->getProperty (info.id); ! given.isVoid())
            {
                const auto read = valueOf (info, given);
                if (! read)
                    return std::nullopt;
                stored = *read;
            }
        }

        const auto* patterns = object->getProperty ("patterns").getArray();
        if (patterns == nullptr || patterns->size() != numPatterns)
            return std::nullopt;
        const int numChoices = curveChoices().size();
        for (int p = 0; p < numPatterns; ++p)
        {
            const auto read = patternOf (patterns->getReference (p), numChoices);
            if (! read)
                return std::nullopt;
            preset.settings.patterns[static_cast<size_t> (p)] = *read;
        }
        return preset;
    }
} // namespace

juce::String cleanName (const juce::String& name)
{
    juce::String cleaned;
    bool space = false;
    for (auto p = name.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (juce::CharacterFunctions::isWhitespace (c))
        {
            space = true;
            continue;
        }
        // Control characters, and the line and paragraph separators, have no place in a name.
        if (c < 0x20 || (c >= 0x7f && c < 0xa0) || c == 0x2028 || c == 0x2029)
            continue;
        if (space && cleaned.isNotEmpty())
            cleaned << ' ';
        space = false;
        cleaned << juce::String::charToString (c);
        if (cleaned.length() >= maxNameLength)
            break;
    }
    return cleaned;
}

std::optional<CurveRecord> curveOf (const juce::var& record)
{
    const auto& list = record["nodes"];
    if (! list.isArray() || list.size() < 2 || list.size() > CurveRecord::maxNodes)
        return std::nullopt;
    const auto nodes = CurveRecord::readNodes (list, CurveRecord::Reading::lenient);
    if (! nodes)
        return std::nullopt;
    CurveRecord curve;
    curve.step = record["interp"].isString() && record["interp"].toString() == "step";
    for (const auto& node : *nodes)
        curve.nodes.push_back ({ shortest (static_cast<float> (node.x)), shortest (static_cast<float> (node.y)) });
    return curve;
}

juce::var toVar (const Preset& preset)
{
    auto* file = new juce::DynamicObject();
    file->setProperty ("format", formatName);
    file->setProperty ("version", formatVersion);
    file->setProperty ("name", preset.name);
    file->setProperty ("parameters", parametersVar (preset.settings, true));
    file->setProperty ("patterns", patternsVar (preset.settings, false));
    return file;
}

Contents parse (const void* data, size_t size)
{
    if (size == 0 || size > static_cast<size_t> (maxBytes))
        return refused (notAPreset);

    // A text editor may save the file with a byte-order mark, which is no JSON.
    const auto skip = size >= 3 && std::memcmp (data, "\xef\xbb\xbf", 3) == 0 ? size_t { 3 } : size_t { 0 };
    const auto* text = static_cast<const juce::uint8*> (data) + skip;
    const auto length = size - skip;
    // A zero byte would end the text early; none belongs in JSON.
    if (! Utf8Text::isWellFormed (text, length) || std::memchr (text, 0, length) != nullptr)
        return refused (notAPreset);

    auto json = JsonText::read (juce::String::fromUTF8 (reinterpret_cast<const char*> (text), static_cast<int> (length)));
    auto preset = presetOf (json);
    if (! preset)
        return refused (notAPreset);
    return { std::move (preset), {}, std::move (json) };
}

Contents read (const juce::File& file)
{
    if (! file.existsAsFile())
        return refused (cannotRead);
    if (file.getSize() > maxBytes)
        return refused (notAPreset);

    // Read to the end of what the opened file holds: another instance may replace it meanwhile.
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return refused (cannotRead);
    juce::MemoryBlock bytes;
    char chunk[8192];
    for (int n; static_cast<juce::int64> (bytes.getSize()) <= maxBytes && (n = in.read (chunk, static_cast<int> (sizeof (chunk)))) > 0;)
        bytes.append (chunk, static_cast<size_t> (n));
    return parse (bytes.getData(), bytes.getSize());
}

bool write (const juce::File& file, const Preset& preset)
{
    return ShapeFile::write (file, toVar (preset));
}

juce::String digest (const Settings& settings)
{
    auto* all = new juce::DynamicObject();
    all->setProperty ("parameters", parametersVar (settings, false));
    all->setProperty ("patterns", patternsVar (settings, true));
    return juce::String::toHexString (JsonText::write (juce::var (all), true, 15).hashCode64());
}
} // namespace velmora::PresetFile
