// libFuzzer target: the functions the page calls, each by its entry in the table the web
// view registers, with any number of arguments of any kind: the fuzz bytes are decoded into
// a series of calls and their juce::var arguments (nested arrays and objects, numbers with
// NaN, infinities and extremes among them, strings, bools, void, undefined, binary data and
// methods). HOME points at a private folder, as setUserShapes writes the library file.
// Besides crashes and sanitizer reports, after every call:
//   - its completion ran exactly once;
//   - the curve record is absent or well-formed, and restored it plays the curve that was
//     playing, and comes back as it is;
//   - a library written from an array reads back with as many shapes, and the library
//     always reads as an array;
//   - the processor plays a block within bounds.
#include "editor/NativeFunctions.h"
#include "engine/dsp/CurveTable.h"
#include "engine/store/UserShapeStore.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
using velmora::fuzz::fail;

// Reads values off the fuzz bytes; past the end every byte reads as zero. The budget bounds
// how many values one input makes, however its bytes nest.
class Decoder
{
public:
    Decoder (const uint8_t* bytes, size_t size) : next (bytes), left (size) {}

    bool atEnd() const noexcept { return left == 0; }

    uint8_t byte() noexcept
    {
        if (left == 0)
            return 0;
        --left;
        return *next++;
    }

    template <typename T>
    T raw() noexcept
    {
        uint8_t bytes[sizeof (T)] {};
        for (auto& b : bytes)
            b = byte();
        T value;
        std::memcpy (&value, bytes, sizeof (T));
        return value;
    }

    juce::String text()
    {
        const size_t length = std::min<size_t> (byte() % 24, left);
        const auto* start = next;
        next += length;
        left -= length;
        if (velmora::fuzz::isWellFormedUtf8 (start, length))
            return juce::String::fromUTF8 (reinterpret_cast<const char*> (start), static_cast<int> (length));
        juce::String ascii;
        for (size_t i = 0; i < length; ++i)
            ascii << static_cast<char> (start[i] & 0x7f ? start[i] & 0x7f : '?');
        return ascii;
    }

    juce::var value (int depth = 0)
    {
        const bool mayNest = depth < 8 && --budget > 0;
        switch (byte() % 16)
        {
            case 0: return {};
            case 1: return juce::var::undefined();
            case 2: return (byte() & 1) != 0;
            case 3: return raw<int>();
            case 4: return raw<juce::int64>();
            case 5: return raw<double>();
            case 6: return special();
            case 7: return byte() / 255.0;
            case 8: return text();
            case 9: return binary();
            case 10: return juce::var (juce::var::NativeFunction ([] (const juce::var::NativeFunctionArgs&) { return juce::var (1); }));
            case 11: return mayNest ? array (depth) : juce::var();
            case 12: return mayNest ? object (depth) : juce::var();
            case 13: return juce::Array<juce::var> { byte() / 255.0, byte() / 255.0 }; // a node as the page sends it
            case 14:
            {
                auto* options = new juce::DynamicObject();
                options->setProperty ("interp", (byte() & 1) != 0 ? "step" : "smooth");
                return options;
            }
            default:
            {
                // A node list as the page sends it, long enough for a curve.
                juce::Array<juce::var> nodes;
                for (int i = 2 + byte() % 6; i > 0; --i)
                    nodes.add (juce::Array<juce::var> { byte() / 255.0, byte() / 255.0 });
                return nodes;
            }
        }
    }

private:
    juce::var special()
    {
        constexpr double inf = std::numeric_limits<double>::infinity();
        const double values[] { std::numeric_limits<double>::quiet_NaN(), inf, -inf,
                                std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::denorm_min(), -0.0, 1e300, 1e-308, 3.5e38, -1.0, 2.0 };
        return values[byte() % std::size (values)];
    }

    // At least one byte: the framework compares two empty blocks with memcmp on null pointers
    // (an object given the same key twice compares its values), which the sanitizer rightly
    // flags, and the page, speaking JSON, never sends binary values at all.
    juce::var binary()
    {
        juce::MemoryBlock block;
        for (int i = 1 + byte() % 16; i > 0; --i)
        {
            const auto b = byte();
            block.append (&b, 1);
        }
        return block;
    }

    juce::var array (int depth)
    {
        juce::Array<juce::var> elements;
        for (int i = byte() % 9; i > 0 && budget > 0; --i)
            elements.add (value (depth + 1));
        return elements;
    }

    juce::var object (int depth)
    {
        static const char* const names[] { "nodes", "interp", "x", "y", "pts" };
        auto* object = new juce::DynamicObject();
        for (int i = byte() % 5; i > 0 && budget > 0; --i)
        {
            const auto which = byte() % (std::size (names) + 1);
            const auto name = which < std::size (names) ? juce::String (names[which]) : text();
            if (name.isNotEmpty())
                object->setProperty (name, value (depth + 1));
        }
        return object;
    }

    const uint8_t* next;
    size_t left;
    int budget = 200;
};

// Never destroyed: at exit the processor would outlive JUCE's own statics.
velmora::fuzz::PlayingRig& rig()
{
    static auto* instance = new velmora::fuzz::PlayingRig();
    return *instance;
}

// A pattern's curve as its choice and custom curve stand, entry by entry.
std::vector<float> curveOf (int pattern)
{
    const auto levels = rig().processor.sampleChosenCurve<velmora::curveTableSize + 1> (pattern);
    return { levels.begin(), levels.begin() + velmora::curveTableSize };
}

// What a saved state does with the record of the pattern that plays: restored, it plays the
// curve that was playing (up to what the JSON writer's 15 decimals move), and after that first
// restore has settled any number the writer cannot spell, the record and the curve come back
// exactly. The pattern is held: the blocks played between may switch to another.
void checkRestore (const juce::var& record, const juce::String& after)
{
    auto& r = rig();
    const int pattern = r.processor.getActivePattern();
    const auto recordText = [&r, pattern] { return juce::JSON::toString (r.processor.getCustomCurve (pattern), true); };
    const auto restore = [&r, pattern] (const juce::var& from)
    {
        r.processor.setCustomCurve (from.getProperty ("nodes", {}), from, false, pattern);
        r.checkRecordShape();
        r.playBlock();
        return curveOf (pattern);
    };

    const auto playing = curveOf (pattern);
    const auto settled = restore (record);
    for (size_t k = 0; k < playing.size(); ++k)
        if (std::abs (playing[k] - settled[k]) > 1e-3f)
            fail ("after " + after + " the restored record '" + recordText() + "' plays " + juce::String (settled[k], 9)
                  + " at table entry " + juce::String (k) + ", not " + juce::String (playing[k], 9));

    const auto text = recordText();
    if (restore (r.processor.getCustomCurve (pattern)) != settled || recordText() != text)
        fail ("after " + after + " restoring the record '" + text + "' gave '" + recordText() + "'");
}

void checkLibrary (const juce::var& list, const juce::String& after)
{
    if (! list.isArray())
        fail ("after " + after + " the library read as '" + juce::JSON::toString (list, true) + "'");
}

void call (const velmora::NativeFunctions::Entry& entry, const velmora::NativeFunctions::Arguments& arguments)
{
    auto& r = rig();
    int completions = 0;
    juce::var result;
    entry.function (r.processor, arguments, [&] (juce::var v)
    {
        ++completions;
        result = std::move (v);
    });

    const auto name = juce::String (entry.name) + " with " + juce::String (arguments.size()) + " arguments";
    if (completions != 1)
        fail (name + " completed " + juce::String (completions) + " times");

    r.checkRecordShape();
    r.playBlock();
    // A record already checked restores as it did: only a new one costs the restores.
    static auto* const checkedRecord = new juce::var(); // never destroyed, like the rig
    if (const auto record = r.processor.getCustomCurve (r.processor.getActivePattern()); record.isObject() && ! r.recordText().equalsWithSameType (*checkedRecord))
    {
        checkRestore (record, name);
        *checkedRecord = r.recordText();
    }

    const juce::String function (entry.name);
    if (function == "getUserShapes")
        checkLibrary (result, name);
    if (function == "setUserShapes" && arguments[0].isArray())
    {
        const auto list = r.processor.getUserShapes();
        checkLibrary (list, name);
        if (list.size() != arguments[0].size())
            fail ("a library of " + juce::String (arguments[0].size()) + " shapes read back as "
                  + juce::String (list.size()) + ": '" + velmora::UserShapeStore::getUserShapesFile().loadFileAsString().substring (0, 300) + "'");
    }
    if (function == "getShapes" && result.size() != r.processor.getNumStockTables())
        fail ("getShapes gave " + juce::String (result.size()) + " shapes");
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    velmora::fuzz::usePrivateHome();
    velmora::fuzz::startJuce();
    rig();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto& functions = velmora::NativeFunctions::all();
    Decoder decoder (data, size);
    for (int calls = 0; calls < 12 && ! decoder.atEnd(); ++calls)
    {
        const auto& entry = functions[decoder.byte() % functions.size()];
        velmora::NativeFunctions::Arguments arguments;
        for (int i = decoder.byte() % 5; i > 0; --i)
            arguments.add (decoder.value());
        call (entry, arguments);
    }
    return 0;
}
