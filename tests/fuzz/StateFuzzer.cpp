// libFuzzer target: arbitrary bytes as the state blob a host hands back to
// setStateInformation. Besides crashes and sanitizer reports, it holds the restore to
// five promises:
//   - a blob that is not a well-formed state changes nothing: no parameter, no custom curve,
//     not the window's size;
//   - an accepted blob leaves every parameter finite and within its range;
//   - the next save records the window's size only as whole numbers within its limits;
//   - what an accepted blob restored survives a save and a restore into a new instance
//     exactly: every parameter bit for bit, the custom curve record and the window's size;
//   - a parameter the blob does not hold (as the detector's are missing from projects saved
//     before them) is restored at its default.
// Its seeds include pattern bank records, whole and damaged.
//
//   velmora_state_fuzzer --write-seeds DIR   writes the seed blobs of corpus/state to DIR
#include "engine/model/FactoryPrograms.h"
#include "engine/model/Parameters.h"
#include "engine/store/StatePersistence.h"
#include "plugin/VelmoraAudioProcessor.h"
#include "tests/fuzz/FuzzSupport.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <tuple>
#include <vector>

namespace
{
using velmora::fuzz::fail;

// The rule a host's blob is judged by: JUCE's binary-wrapped XML ("VC2!", a little-endian
// signed length, then the text), where the text is the next min(length, size - 8) bytes,
// well-formed UTF-8 and an XML document. The engine's reader is the rule; the framework's
// own reader cannot be the judge, as it reads past malformed UTF-8 and never returns from
// some documents.
bool isWellFormedState (const uint8_t* data, size_t size)
{
    return velmora::StatePersistence::readBlob (data, static_cast<int> (std::min (size, static_cast<size_t> (1) << 30))) != nullptr;
}

// What a restore may change, in a form that compares exactly: raw parameter values as bits
// (so a NaN equals itself and -0 differs from +0), and the custom curve record's text.
struct Snapshot
{
    std::vector<uint32_t> parameterBits;
    juce::var customCurve;
    bool customIsStep = false;
    velmora::EditorSize editorSize;
};

std::vector<juce::String> parameterIds (VelmoraAudioProcessor& processor)
{
    std::vector<juce::String> ids;
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            ids.push_back (ranged->paramID);
    return ids;
}

float rawValue (VelmoraAudioProcessor& processor, const juce::String& id)
{
    return processor.getParameterState().getRawParameterValue (id)->load();
}

Snapshot takeSnapshot (VelmoraAudioProcessor& processor)
{
    Snapshot snapshot;
    for (const auto& id : parameterIds (processor))
    {
        const float value = rawValue (processor, id);
        uint32_t bits;
        std::memcpy (&bits, &value, sizeof (bits));
        snapshot.parameterBits.push_back (bits);
    }
    snapshot.customCurve = processor.getParameterState().state.getProperty ("customCurve");
    snapshot.customIsStep = processor.isCustomCurveStep();
    snapshot.editorSize = processor.getEditorSize();
    return snapshot;
}

juce::String describeDifference (VelmoraAudioProcessor& processor, const Snapshot& expected, const Snapshot& actual)
{
    const auto ids = parameterIds (processor);
    for (size_t i = 0; i < ids.size(); ++i)
    {
        if (expected.parameterBits[i] != actual.parameterBits[i])
        {
            float a, b;
            std::memcpy (&a, &expected.parameterBits[i], sizeof (a));
            std::memcpy (&b, &actual.parameterBits[i], sizeof (b));
            return "parameter '" + ids[i] + "' was " + juce::String (a, 9) + ", is " + juce::String (b, 9);
        }
    }
    if (! expected.customCurve.equalsWithSameType (actual.customCurve))
        return "customCurve was '" + expected.customCurve.toString() + "', is '" + actual.customCurve.toString() + "'";
    if (expected.customIsStep != actual.customIsStep)
        return "the custom curve's step flag changed";
    if (expected.editorSize != actual.editorSize)
        return "the window's size was " + juce::String (expected.editorSize.width) + " x " + juce::String (expected.editorSize.height)
               + ", is " + juce::String (actual.editorSize.width) + " x " + juce::String (actual.editorSize.height);
    return {};
}

// Every input starts from the same state, so a finding replays from its input alone: a new
// instance on a factory gate program, whose values differ from the defaults and whose step
// curve is recorded in the state.
std::unique_ptr<VelmoraAudioProcessor> makeProcessorOnGateProgram()
{
    auto processor = std::make_unique<VelmoraAudioProcessor>();
    const auto& programs = velmora::getFactoryPrograms();
    for (size_t i = 0; i < programs.size(); ++i)
    {
        if (! programs[i].gatePattern.empty())
        {
            processor->setCurrentProgram (static_cast<int> (i));
            break;
        }
    }
    return processor;
}

juce::MemoryBlock saveState (VelmoraAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

void writeSeeds (const juce::File& dir)
{
    dir.createDirectory();
    const auto write = [&dir] (const char* name, const juce::MemoryBlock& block)
    {
        if (! dir.getChildFile (name).replaceWithData (block.getData(), block.getSize()))
            fail (juce::String ("cannot write seed ") + name);
    };

    VelmoraAudioProcessor fresh;
    write ("fresh.bin", saveState (fresh));

    const auto gate = saveState (*makeProcessorOnGateProgram());
    write ("step-gate.bin", gate);

    VelmoraAudioProcessor smooth;
    auto* options = new juce::DynamicObject();
    options->setProperty ("interp", "smooth");
    smooth.setCustomCurve (juce::JSON::parse ("[[0, 0.1], [0.25, 1], {\"x\": 0.6, \"y\": 0.4}, [1, 0.9]]"), juce::var (options));
    auto& state = smooth.getParameterState();
    const std::pair<const char*, float> settings[] { { "curve", 1.0f }, { "nudge", 0.8f }, { "swing", 0.5f }, { "lookahead", 0.4f } };
    for (const auto& [id, normalised] : settings)
        state.getParameter (id)->setValueNotifyingHost (normalised);
    write ("smooth-curve.bin", saveState (smooth));

    // The detector's controls away from their defaults, and a project from before they
    // existed (the same state with only the first twelve parameters), which opens at their
    // defaults.
    VelmoraAudioProcessor detector;
    auto& detectorState = detector.getParameterState();
    const std::pair<const char*, float> detectorSettings[] { { "trigger", 1.0f }, { "sensitivity", 0.83f }, { "holdoff", 0.1f },
                                                             { "focus", 1.0f }, { "listen", 1.0f }, { "notelow", 0.3f },
                                                             { "notehigh", 0.2f } };
    for (const auto& [id, normalised] : detectorSettings)
        detectorState.getParameter (id)->setValueNotifyingHost (normalised);
    const auto withDetector = saveState (detector);
    write ("detector.bin", withDetector);

    auto twelve = juce::AudioProcessor::getXmlFromBinary (withDetector.getData(), static_cast<int> (withDetector.getSize()));
    for (const auto param : velmora::detectorParameters)
        if (auto* element = twelve->getChildByAttribute ("id", velmora::idOf (param)))
            twelve->removeChildElement (element, true);
    juce::MemoryBlock beforeDetector;
    juce::AudioProcessor::copyXmlToBinary (*twelve, beforeDetector);
    write ("before-detector.bin", beforeDetector);

    // The same state under another root tag, which a restore accepts.
    auto xml = juce::AudioProcessor::getXmlFromBinary (gate.getData(), static_cast<int> (gate.getSize()));
    xml->setTagName ("VELMORA_STATE");
    juce::MemoryBlock otherRoot;
    juce::AudioProcessor::copyXmlToBinary (*xml, otherRoot);
    write ("other-root.bin", otherRoot);

    // The window's size, as saved and as something else wrote it.
    VelmoraAudioProcessor sized;
    sized.setEditorSize (1234, 567);
    const auto sizedBlob = saveState (sized);
    write ("window-size.bin", sizedBlob);
    auto sizedXml = juce::AudioProcessor::getXmlFromBinary (sizedBlob.getData(), static_cast<int> (sizedBlob.getSize()));
    sizedXml->setAttribute ("editorWidth", "12px");
    sizedXml->setAttribute ("editorHeight", "99999");
    juce::MemoryBlock oddSize;
    juce::AudioProcessor::copyXmlToBinary (*sizedXml, oddSize);
    write ("window-size-odd.bin", oddSize);

    // Cut short mid-text: the XML no longer parses, so the blob must change nothing.
    write ("truncated.bin", juce::MemoryBlock (gate.getData(), gate.getSize() / 2));

    // A length field promising far more text than follows: the text is what is there.
    auto longLength = gate;
    const uint32_t claimed = static_cast<uint32_t> (gate.getSize()) * 4;
    for (size_t i = 0; i < 4; ++i)
        longLength[i + 4] = static_cast<char> ((claimed >> (8 * i)) & 0xff);
    write ("length-beyond-data.bin", longLength);

    // Twelve patterns: stock shapes, a gate and a smooth curve, the third one playing; the same
    // record damaged every way a pattern's record can be (an active pattern out of range, text
    // that is no JSON, a choice out of range or not whole, a custom curve with too few nodes
    // or none); and a custom choice without its curve.
    VelmoraAudioProcessor banked;
    for (int p = 3; p < 8; ++p)
        banked.setPatternChoice (p, p - 2);
    banked.setCustomCurve (juce::JSON::parse ("[[0, 0.1], [0.25, 1], [0.5, 0.3], [0.75, 1]]"),
                           juce::JSON::parse (R"({"interp": "step"})"), false, 1);
    banked.setCustomCurve (juce::JSON::parse ("[[0, 0], [0.4, 1], [1, 0.5]]"), juce::JSON::parse (R"({"interp": "smooth"})"),
                           false, 2);
    banked.setPatternChoice (1, banked.getNumStockTables());
    banked.setPatternChoice (2, banked.getNumStockTables());
    const std::pair<const char*, float> patternSettings[] { { "pattern", 2.0f / 11.0f }, { "patternswitch", 0.5f },
                                                            { "patternoctave", 0.4f }, { "patternnotes", 1.0f } };
    for (const auto& [id, normalised] : patternSettings)
        banked.getParameterState().getParameter (id)->setValueNotifyingHost (normalised);
    const auto patterns = saveState (banked);
    write ("patterns.bin", patterns);

    const auto rewritten = [&patterns] (const std::vector<std::pair<const char*, const char*>>& attributes)
    {
        auto patternXml = juce::AudioProcessor::getXmlFromBinary (patterns.getData(), static_cast<int> (patterns.getSize()));
        auto* record = patternXml->getChildByName (velmora::StatePersistence::patternsTag);
        for (const auto& [name, value] : attributes)
            record->setAttribute (name, value);
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (*patternXml, blob);
        return blob;
    };
    write ("patterns-damaged.bin", rewritten ({ { "active", "13" },
                                                { "pattern1", R"({"curve": 6, "custom": {"nodes": "x"}})" },
                                                { "pattern2", R"({"curve": 7})" },
                                                { "pattern3", R"({"curve": 2.5})" },
                                                { "pattern4", "{curve: 1" },
                                                { "pattern5", "[1, 2]" },
                                                { "pattern6", R"({"curve": 6, "custom": {"nodes": [[0, 0]]}})" },
                                                { "pattern7", R"({"curve": -1})" },
                                                { "pattern13", R"({"curve": 1})" } }));
    write ("patterns-custom-without-record.bin", rewritten ({ { "active", " 2" }, { "pattern2", R"({"curve": 6})" } }));
}

void checkRestore (const uint8_t* data, size_t size)
{
    const auto processor = makeProcessorOnGateProgram();
    // Resized, so a rejected blob that reset the window's size would show.
    processor->setEditorSize (1111, 555);
    const auto before = takeSnapshot (*processor);

    processor->setStateInformation (data, static_cast<int> (size));
    const auto after = takeSnapshot (*processor);

    if (! isWellFormedState (data, size))
    {
        if (const auto difference = describeDifference (*processor, before, after); difference.isNotEmpty())
            fail ("a rejected blob changed the processor: " + difference);
        return;
    }

    const auto xml = velmora::StatePersistence::readBlob (data, static_cast<int> (std::min (size, static_cast<size_t> (1) << 30)));
    const auto named = [&xml] (const juce::String& id)
    {
        for (const auto* child : xml->getChildIterator())
            if (child->getStringAttribute ("id") == id)
                return true;
        return false;
    };
    for (auto* parameter : processor->getParameters())
    {
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            const auto range = ranged->getNormalisableRange();
            const float value = rawValue (*processor, ranged->paramID);
            if (! std::isfinite (value) || value < range.start || value > range.end)
                fail ("restored parameter '" + ranged->paramID + "' is " + juce::String (value, 9)
                      + ", outside [" + juce::String (range.start) + ", " + juce::String (range.end) + "]");
            if (const float defaultValue = ranged->convertFrom0to1 (ranged->getDefaultValue());
                ! named (ranged->paramID) && value != defaultValue)
                fail ("parameter '" + ranged->paramID + "', which the blob does not name, is " + juce::String (value, 9)
                      + " instead of its default " + juce::String (defaultValue, 9));
        }
    }

    const auto saved = saveState (*processor);
    const auto savedXml = velmora::StatePersistence::readBlob (saved.getData(), static_cast<int> (saved.getSize()));
    if (savedXml == nullptr)
        fail ("a restored processor saved a state it cannot read");
    const std::tuple<const char*, int, int> sides[] { { "editorWidth", velmora::EditorSize::minWidth, velmora::EditorSize::maxWidth },
                                                      { "editorHeight", velmora::EditorSize::minHeight, velmora::EditorSize::maxHeight } };
    for (const auto& [name, low, high] : sides)
    {
        if (! savedXml->hasAttribute (name))
            continue;
        const auto text = savedXml->getStringAttribute (name);
        if (! text.containsOnly ("0123456789") || text.isEmpty() || text.length() > 4 || text.getIntValue() < low || text.getIntValue() > high)
            fail (juce::String ("the saved state's ") + name + " is '" + text + "'");
    }

    VelmoraAudioProcessor restored;
    restored.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));

    // The step flag is left out: a state without a curve record keeps whatever curve was
    // playing, which a new instance never had.
    auto again = takeSnapshot (restored);
    again.customIsStep = after.customIsStep;
    if (const auto difference = describeDifference (restored, after, again); difference.isNotEmpty())
        fail ("a saved state restored differently into a new instance: " + difference);
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv)
{
    velmora::fuzz::startJuce();

    // A timer that never starts keeps JUCE's timer thread alive between inputs; without it
    // each input's processors start and join that thread again, which took two thirds of
    // an input's time.
    struct IdleTimer final : juce::Timer
    {
        void timerCallback() override {}
    };
    [[maybe_unused]] static const auto* const timerThreadKeeper = new IdleTimer();

    for (int i = 1; i + 1 < *argc; ++i)
    {
        if (std::strcmp ((*argv)[i], "--write-seeds") == 0)
        {
            writeSeeds (juce::File::getCurrentWorkingDirectory().getChildFile ((*argv)[i + 1]));
            std::exit (0);
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    checkRestore (data, size);
    return 0;
}
