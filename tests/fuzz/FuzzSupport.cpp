#include "tests/fuzz/FuzzSupport.h"

#include "engine/model/Parameters.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

// UBSan reports are recoverable in this build (so ubsan.supp works), which without this
// would let an input carry on past undefined behaviour as if nothing had happened.
extern "C" const char* __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1:suppressions=" VELMORA_UBSAN_SUPPRESSIONS;
}

namespace velmora::fuzz
{
void startJuce()
{
    juce::initialiseJuce_GUI();
}

namespace
{
    // Empty until the folder exists, which is also how usePrivateHome knows whether it has run.
    std::string privateHome;

    // Plain C++ only: at exit JUCE's statics may already be gone.
    void removePrivateHome()
    {
        // With an error_code a failed removal is reported rather than thrown; an exception leaving
        // an exit handler would call std::terminate.
        std::error_code ignored;
        std::filesystem::remove_all (privateHome, ignored);
    }
} // namespace

// A later call creates nothing and returns the folder the first one made.
juce::File usePrivateHome()
{
    if (privateHome.empty())
    {
        // In memory where there is such a folder: the library write syncs the file to disk,
        // which on a disk costs more than everything else an input does.
        const char* tmp = std::getenv ("TMPDIR");
        // A TMPDIR that is set but empty counts as unset.
        std::string parent = tmp != nullptr && *tmp != 0 ? tmp : "/tmp";
        if (access ("/dev/shm", W_OK | X_OK) == 0)
            parent = "/dev/shm";
        std::string pattern = parent + "/velmora-fuzz-home-XXXXXX";
        // mkdtemp replaces the six X characters in place, so the string must be writable and
        // afterwards holds the real path.
        if (mkdtemp (pattern.data()) == nullptr)
            fail ("cannot make a private home folder under " + juce::String (pattern));
        privateHome = pattern;
        // Registered after privateHome was constructed, so the handler runs before that string is
        // destroyed.
        std::atexit (removePrivateHome);
        setenv ("HOME", privateHome.c_str(), 1);
    }
    return juce::File (privateHome);
}

void fail (const juce::String& what)
{
    std::fprintf (stderr, "velmora fuzz check failed: %s\n", what.toRawUTF8());
    std::abort();
}

bool isWellFormedUtf8 (const uint8_t* bytes, size_t size)
{
    for (size_t i = 0; i < size;)
    {
        const uint8_t lead = bytes[i];
        if (lead == 0)
            return false;
        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        // Continuation bytes the lead calls for. 0 marks a byte that cannot lead: a stray
        // continuation, 0xc0 and 0xc1 (only overlong forms) or anything above 0xf4 (past the last
        // code point).
        const size_t extra = lead >= 0xc2 && lead <= 0xdf ? 1
                           : lead >= 0xe0 && lead <= 0xef ? 2
                           : lead >= 0xf0 && lead <= 0xf4 ? 3
                                                          : 0;
        // The sequence needs extra + 1 bytes; i is below size here, so the subtraction cannot
        // wrap.
        if (extra == 0 || size - i <= extra)
            return false;

        // The shift leaves the lead's payload bits: masks 0x1f, 0x0f and 0x07 for 1, 2 and 3 extra
        // bytes. For e2 82 ac the value goes 0x2, 0x82, 0x20ac.
        uint32_t codePoint = lead & (0x3fu >> extra);
        for (size_t k = 1; k <= extra; ++k)
        {
            if ((bytes[i + k] & 0xc0) != 0x80)
                return false;
            codePoint = codePoint << 6 | (bytes[i + k] & 0x3fu);
        }

        // Smallest code point that needs each length, indexed by extra: e0 80 80 decodes to 0,
        // below 0x800, and is refused as overlong.
        constexpr uint32_t shortest[] { 0, 0x80, 0x800, 0x10000 };
        if (codePoint < shortest[extra] || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;
        i += extra + 1;
    }
    return true;
}

// The expected value's type picks the rule, so the arguments are not interchangeable. Each level
// of recursion puts its step in front, giving a path such as "[2] .x expected 0.5, got 0.6".
juce::String jsonDifference (const juce::var& expected, const juce::var& actual)
{
    const auto show = [] (const juce::var& v) { return juce::JSON::toString (v, true).substring (0, 200); };
    const auto mismatch = [&] { return "expected " + show (expected) + ", got " + show (actual); };

    const auto isNumber = [] (const juce::var& v) { return v.isInt() || v.isInt64() || v.isDouble(); };
    if (isNumber (expected))
    {
        const auto a = static_cast<double> (expected);
        if (! std::isfinite (a))
            return actual.isVoid() ? juce::String() : mismatch();
        // int and int64 count as one kind, but a whole number never matches a double, even of
        // equal value.
        if (! isNumber (actual) || expected.isDouble() != actual.isDouble())
            return mismatch();
        const auto b = static_cast<double> (actual);
        // The tolerance is absolute up to size 1 and relative above: 1e-6 for a value of 1e6. A
        // NaN or infinite actual fails the comparison.
        return std::abs (a - b) <= 1e-12 * std::max (1.0, std::abs (a)) ? juce::String() : mismatch();
    }

    if (expected.isArray())
    {
        if (! actual.isArray() || expected.size() != actual.size())
            return mismatch();
        for (int i = 0; i < expected.size(); ++i)
            if (auto difference = jsonDifference (expected[i], actual[i]); difference.isNotEmpty())
                return "[" + juce::String (i) + "] " + difference;
        return {};
    }

    if (expected.isObject())
    {
        const auto* a = expected.getDynamicObject();
        const auto* b = actual.getDynamicObject();
        if (a == nullptr || b == nullptr || a->getProperties().size() != b->getProperties().size())
            return mismatch();
        for (int i = 0; i < a->getProperties().size(); ++i)
        {
            const auto name = a->getProperties().getName (i);
            if (b->getProperties().getName (i) != name)
                return mismatch();
            if (auto difference = jsonDifference (a->getProperties().getValueAt (i), b->getProperties().getValueAt (i));
                difference.isNotEmpty())
                return "." + name.toString() + " " + difference;
        }
        return {};
    }

    // The type is checked as well because juce::var's == converts: the string "1" would equal the
    // number 1.
    if (expected.isString() || expected.isBool() || expected.isVoid())
        return actual.hasSameTypeAs (expected) && actual == expected ? juce::String() : mismatch();
    return "a value JSON cannot hold: " + mismatch();
}

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 128;

    // A unit-bounded input with both extremes in it.
    float input (int i) noexcept { return static_cast<float> (i % 7 - 3) / 3.0f; }
} // namespace

juce::Optional<juce::AudioPlayHead::PositionInfo> PlayingRig::Transport::getPosition() const
{
    PositionInfo info;
    info.setBpm (120.0);
    info.setPpqPosition (ppq);
    info.setIsPlaying (true);
    info.setTimeSignature (TimeSignature { 4, 4 });
    return info;
}

PlayingRig::PlayingRig() : buffer (2, blockSize)
{
    processor.setPlayHead (&transport);
    processor.prepareToPlay (sampleRate, blockSize);
    // "Custom" is the last choice.
    processor.getParameterState().getParameter (idOf (Param::curve))->setValueNotifyingHost (1.0f);
    if (processor.getParameterState().getRawParameterValue (idOf (Param::curve))->load()
        != static_cast<float> (processor.getNumStockTables()))
        fail ("the curve parameter did not switch to Custom");
}

juce::var PlayingRig::recordText()
{
    return processor.getParameterState().state.getProperty ("customCurve");
}

void PlayingRig::playBlock()
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (c, i, input (i));

    processor.processBlock (buffer, midi);
    transport.ppq += blockSize * 120.0 / 60.0 / sampleRate;
    // What the processor's timer does on a host's message thread after blocks, which no loop
    // runs here: the state's root follows the pattern the block switched to.
    processor.followActivePattern();

    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const float y = buffer.getSample (c, i);
            if (! std::isfinite (y) || std::abs (y) > std::abs (input (i)))
                fail ("sample " + juce::String (i) + " of channel " + juce::String (c) + " is " + juce::String (y, 9)
                      + " for input " + juce::String (input (i), 9));
        }
    }

    const float* table = processor.getActiveCurve();
    if (table == nullptr)
        fail ("no curve table after a block");
    for (int k = 0; k < curveTableSize; ++k)
        if (! (table[k] >= 0.0f && table[k] <= 1.0f))
            fail ("curve table entry " + juce::String (k) + " is " + juce::String (table[k], 9));
}

void PlayingRig::checkRecordShape()
{
    // The record the state keeps is the playing pattern's; the page may be editing another.
    const auto record = processor.getCustomCurve (processor.getActivePattern());
    // No record is acceptable only if the state holds no text either; stored text that yields no
    // record goes on to fail below.
    if (record.isVoid() && ! recordText().isString())
        return;
    const auto interp = record.getProperty ("interp", {});
    if (! record.isObject() || ! record.getProperty ("nodes", {}).isArray() || ! interp.isString()
        || ! (interp.toString() == "step" || interp.toString() == "smooth"))
        fail ("the curve record is '" + recordText().toString() + "'");
}
} // namespace velmora::fuzz
