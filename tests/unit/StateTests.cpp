// The state blob a host keeps in its project: every parameter and the custom curve, and
// nothing lost or changed by a blob that is damaged.
#include "plugin/VelmoraAudioProcessor.h"
#include "tests/support/Values.h"

#include <gtest/gtest.h>

namespace
{
using velmora::test::saveState;
void restore (VelmoraAudioProcessor& p, const juce::MemoryBlock& blob)
{
    p.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
}

void setParameter (VelmoraAudioProcessor& p, const char* id, float value)
{
    auto* parameter = p.getParameterState().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

std::map<juce::String, float> parameterValues (VelmoraAudioProcessor& p)
{
    std::map<juce::String, float> values;
    for (auto* parameter : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            values[ranged->getParameterID()] = p.getParameterState().getRawParameterValue (ranged->getParameterID())->load();
    return values;
}

juce::var stepGate()
{
    juce::Array<juce::var> nodes;
    for (int k = 0; k < 8; ++k)
        nodes.add (juce::Array<juce::var> { k * 0.125, (k * 3) % 2 });
    return nodes;
}

juce::var options (const char* interp)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("interp", interp);
    return object;
}

velmora::CurveTable playedCustomTable (VelmoraAudioProcessor& p)
{
    setParameter (p, "curve", 6.0f);
    p.prepareToPlay (48000.0, 32);
    juce::AudioBuffer<float> buffer (2, 32);
    buffer.clear();
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    velmora::CurveTable table {};
    std::copy_n (p.getActiveCurve(), table.size(), table.begin());
    return table;
}

// A blob wrapping arbitrary text the way hosts store it.
juce::MemoryBlock wrap (const juce::String& text)
{
    juce::MemoryBlock blob;
    juce::MemoryOutputStream out (blob, false);
    out.writeInt (0x21324356);
    out.writeInt (static_cast<int> (text.getNumBytesAsUTF8()));
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    return blob;
}
} // namespace

TEST (State, FreshInstanceBlobIsByteExact)
{
    // Projects saved by every version must keep loading: this layout is what hosts store.
    const char* xml = R"(<?xml version="1.0" encoding="UTF-8"?> <PARAMS>)"
                      R"(<PARAM id="aftertrigger" value="0.0"/>)"
                      R"(<PARAM id="band" value="1.0"/><PARAM id="curve" value="0.0"/><PARAM id="cycle" value="0.0"/>)"
                      R"(<PARAM id="depth" value="1.0"/>)"
                      R"(<PARAM id="dynamic" value="0.0"/><PARAM id="focus" value="0.0"/><PARAM id="holdoff" value="50.0"/>)"
                      R"(<PARAM id="listen" value="0.0"/><PARAM id="lookahead" value="0.0"/><PARAM id="mix" value="1.0"/>)"
                      R"(<PARAM id="notehigh" value="127.0"/><PARAM id="notelow" value="0.0"/>)"
                      R"(<PARAM id="nudge" value="0.0"/><PARAM id="pattern" value="1.0"/>)"
                      R"(<PARAM id="patternnotes" value="0.0"/><PARAM id="patternoctave" value="1.0"/>)"
                      R"(<PARAM id="patternswitch" value="0.0"/>)"
                      R"(<PARAM id="rate" value="2.0"/><PARAM id="ratehz" value="2.0"/><PARAM id="ratemod" value="0.0"/>)"
                      R"(<PARAM id="ratemode" value="0.0"/><PARAM id="retrigger" value="0.0"/>)"
                      R"(<PARAM id="sensitivity" value="50.0"/>)"
                      R"(<PARAM id="smooth" value="0.2000000029802322"/><PARAM id="swing" value="0.0"/>)"
                      R"(<PARAM id="trigger" value="0.0"/>)"
                      R"(<PATTERNS active="1" pattern1="{&quot;curve&quot;: 0}" pattern2="{&quot;curve&quot;: 0}" pattern3="{&quot;curve&quot;: 0}" pattern4="{&quot;curve&quot;: 0}" pattern5="{&quot;curve&quot;: 0}" pattern6="{&quot;curve&quot;: 0}" )"
                      R"(pattern7="{&quot;curve&quot;: 0}" pattern8="{&quot;curve&quot;: 0}" pattern9="{&quot;curve&quot;: 0}" pattern10="{&quot;curve&quot;: 0}" pattern11="{&quot;curve&quot;: 0}" pattern12="{&quot;curve&quot;: 0}"/>)"
                      R"(</PARAMS>)";
    juce::MemoryBlock expected;
    const auto length = static_cast<juce::uint32> (std::strlen (xml));
    expected.append ("VC2!", 4);
    const juce::uint8 lengthBytes[] { static_cast<juce::uint8> (length), static_cast<juce::uint8> (length >> 8),
                                      static_cast<juce::uint8> (length >> 16), static_cast<juce::uint8> (length >> 24) };
    expected.append (lengthBytes, 4);
    expected.append (xml, length);
    expected.append ("", 1);

    VelmoraAudioProcessor p;
    const auto blob = saveState (p);
    EXPECT_EQ (blob.toString(), expected.toString());
    EXPECT_EQ (blob, expected);
}

TEST (State, SaveHasEveryParameterAndTheCurveOnlyOnceDrawn)
{
    VelmoraAudioProcessor p;
    auto xml = juce::AudioProcessor::getXmlFromBinary (saveState (p).getData(), static_cast<int> (saveState (p).getSize()));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PARAMS");
    EXPECT_EQ (xml->getNumChildElements(), 28); // every parameter, then the patterns
    EXPECT_FALSE (xml->hasAttribute ("customCurve"));

    p.setCustomCurve (stepGate(), options ("step"));
    const auto blob = saveState (p);
    xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), static_cast<int> (blob.getSize()));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (juce::JSON::parse (xml->getStringAttribute ("customCurve"))["interp"].toString(), "step");
}

TEST (State, RoundTripRestoresParametersAndTheGate)
{
    VelmoraAudioProcessor source;
    const std::pair<const char*, float> settings[] { { "mix", 0.3f }, { "depth", 0.8f }, { "smooth", 0.55f },
                                                     { "rate", 4.0f }, { "ratemod", 2.0f }, { "swing", 0.25f },
                                                     { "nudge", -0.125f }, { "band", 0.4f }, { "dynamic", 1.0f },
                                                     { "trigger", 2.0f }, { "lookahead", 7.3f }, { "sensitivity", 83.0f },
                                                     { "holdoff", 12.0f }, { "focus", 2.0f }, { "listen", 1.0f },
                                                     { "notelow", 36.0f }, { "notehigh", 38.0f } };
    for (const auto& [id, value] : settings)
        setParameter (source, id, value);
    source.setCustomCurve (stepGate(), options ("step"));
    const auto gate = playedCustomTable (source);
    setParameter (source, "curve", 3.0f);

    VelmoraAudioProcessor restored;
    restored.setCurrentProgram (2);
    restore (restored, saveState (source));

    EXPECT_EQ (parameterValues (restored), parameterValues (source));
    EXPECT_TRUE (restored.isCustomCurveStep());
    EXPECT_EQ (juce::JSON::toString (restored.getCustomCurve()), juce::JSON::toString (source.getCustomCurve()));
    EXPECT_EQ (playedCustomTable (restored), gate);
    EXPECT_EQ (restored.getCurrentProgram(), 2); // programs are not part of the state
}

// A project saved before the detector had controls holds only the first twelve: it opens
// with every one of them as saved and the detector's and the time controls at their
// defaults, whatever they were.
TEST (State, ProjectFromBeforeTheDetectorControlsOpensAtTheirDefaults)
{
    const char* saved = R"(<?xml version="1.0" encoding="UTF-8"?> <PARAMS>)"
                        R"(<PARAM id="band" value="0.5"/><PARAM id="curve" value="2.0"/><PARAM id="depth" value="0.75"/>)"
                        R"(<PARAM id="dynamic" value="1.0"/><PARAM id="lookahead" value="3.0"/><PARAM id="mix" value="1.0"/>)"
                        R"(<PARAM id="nudge" value="0.0"/><PARAM id="rate" value="1.0"/><PARAM id="ratemod" value="0.0"/>)"
                        R"(<PARAM id="smooth" value="0.2000000029802322"/><PARAM id="swing" value="0.0"/>)"
                        R"(<PARAM id="trigger" value="2.0"/></PARAMS>)";
    VelmoraAudioProcessor p;
    for (const auto& [id, value] : { std::pair { "sensitivity", 90.0f }, { "holdoff", 300.0f }, { "focus", 1.0f },
                                     { "listen", 1.0f }, { "notelow", 60.0f }, { "notehigh", 61.0f }, { "cycle", 10.0f },
                                     { "ratemode", 1.0f }, { "ratehz", 50.0f }, { "aftertrigger", 1.0f }, { "retrigger", 1.0f } })
        setParameter (p, id, value);
    restore (p, wrap (saved));

    const auto values = parameterValues (p);
    for (const auto& [id, value] : { std::pair { "band", 0.5f }, { "curve", 2.0f }, { "depth", 0.75f }, { "dynamic", 1.0f },
                                     { "lookahead", 3.0f }, { "rate", 1.0f }, { "trigger", 2.0f }, { "sensitivity", 50.0f },
                                     { "holdoff", 50.0f }, { "focus", 0.0f }, { "listen", 0.0f }, { "notelow", 0.0f },
                                     { "notehigh", 127.0f }, { "cycle", 0.0f }, { "ratemode", 0.0f }, { "ratehz", 2.0f },
                                     { "aftertrigger", 0.0f }, { "retrigger", 0.0f } })
        EXPECT_EQ (values.at (id), value) << id;
}

// A restore is no edit of the user's: hosts record gestures as automation and undo steps, so
// restoring a project whose patterns play other curves than the instance's begins none.
TEST (State, RestoringBeginsNoGesture)
{
    VelmoraAudioProcessor source;
    for (int p = 0; p < velmora::numPatterns; ++p)
        source.setPatternChoice (p, p % 6);
    const auto saved = saveState (source);

    struct Gestures final : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begun; }
        int begun = 0;
    } gestures;
    VelmoraAudioProcessor restored;
    restored.setPatternChoice (0, 3);
    restored.addListener (&gestures);
    restored.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    restored.removeListener (&gestures);
    EXPECT_EQ (gestures.begun, 0);
    for (int p = 0; p < velmora::numPatterns; ++p)
        EXPECT_EQ (restored.getPatternChoice (p), p % 6) << p;
}

TEST (State, RestoringWithoutACurveKeepsTheOnePlaying)
{
    VelmoraAudioProcessor p;
    p.setCustomCurve (stepGate(), options ("step"));
    const auto gate = playedCustomTable (p);

    VelmoraAudioProcessor fresh;
    restore (p, saveState (fresh));
    EXPECT_FALSE (p.getParameterState().state.hasProperty ("customCurve"));
    EXPECT_EQ (playedCustomTable (p), gate);
    EXPECT_TRUE (p.isCustomCurveStep());
}

TEST (State, DamagedBlobsChangeNothing)
{
    VelmoraAudioProcessor reference;
    const auto good = saveState (reference);
    const auto goodText = juce::String::fromUTF8 (static_cast<const char*> (good.getData()) + 8, static_cast<int> (good.getSize()) - 9);

    struct Case { const char* what; juce::MemoryBlock blob; };
    std::vector<Case> cases;
    cases.push_back ({ "empty", {} });
    cases.push_back ({ "eight bytes", juce::MemoryBlock (good.getData(), 8) });
    auto badMagic = good;
    static_cast<char*> (badMagic.getData())[0] = 'X';
    cases.push_back ({ "changed magic", badMagic });
    auto zeroLength = good;
    std::fill_n (static_cast<char*> (zeroLength.getData()) + 4, 4, 0);
    cases.push_back ({ "zero length", zeroLength });
    auto negativeLength = good;
    std::fill_n (static_cast<juce::uint8*> (negativeLength.getData()) + 4, 4, juce::uint8 { 0xff });
    cases.push_back ({ "negative length", negativeLength });
    cases.push_back ({ "not XML", wrap ("{\"mix\": 0.1}") });
    // Malformed UTF-8 and a processing instruction inside the document make the framework's
    // XML reader overrun its buffer or never return; a host's damaged project must do neither.
    for (const char* text : { "<a> \xf4", "<a b=\"&#\xff", "<PARAMS>\xc0\xaf</PARAMS>", "<PARAMS>\xed\xa0\x80</PARAMS>" })
    {
        juce::MemoryBlock blob;
        juce::MemoryOutputStream out (blob, false);
        out.writeInt (0x21324356);
        out.writeInt (static_cast<int> (std::strlen (text)));
        out.write (text, std::strlen (text));
        out.writeByte (0);
        out.flush();
        cases.push_back ({ "malformed UTF-8", blob });
    }
    cases.push_back ({ "processing instruction", wrap (R"(<?xml version="1.0"?><PARAMS><?x?>b<PARAM id="mix" value="0.1"/></PARAMS>)") });
    cases.push_back ({ "truncated XML", wrap (goodText.substring (0, 100)) });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        VelmoraAudioProcessor p;
        setParameter (p, "mix", 0.25f);
        setParameter (p, "curve", 4.0f);
        p.setCustomCurve (stepGate(), options ("step"));
        const auto before = parameterValues (p);
        const auto record = p.getParameterState().state.getProperty ("customCurve").toString();

        p.setStateInformation (c.blob.getData(), static_cast<int> (c.blob.getSize()));
        EXPECT_EQ (parameterValues (p), before);
        EXPECT_EQ (p.getParameterState().state.getProperty ("customCurve").toString(), record);
    }
}

// A blob that names a value twice, or one the parameter holds rounded, restores one value,
// and the next save stores exactly what is playing; a value that is not a number falls back
// to the parameter's default rather than silencing the audio for good.
TEST (State, SavedStateMatchesWhatIsPlaying)
{
    VelmoraAudioProcessor p;
    restore (p, wrap (R"(<?xml version="1.0" encoding="UTF-8"?> <PARAMS>)"
                      R"(<PARAM id="depth" value="0.7" value="0.3"/><PARAM id="smooth" value="0.10000001"/>)"
                      R"(<PARAM id="mix" value="nan"/><PARAM id="band" value="inf"/></PARAMS>)"));
    const auto values = parameterValues (p);
    for (const auto& [id, value] : values)
        EXPECT_TRUE (std::isfinite (value)) << id;
    EXPECT_EQ (values.at ("mix"), 1.0f);
    EXPECT_EQ (values.at ("band"), 1.0f);

    VelmoraAudioProcessor copy;
    restore (copy, saveState (p));
    EXPECT_EQ (parameterValues (copy), values);
}

TEST (State, LenientCasesStillRestore)
{
    // A length field larger than the data: the bytes present are used.
    VelmoraAudioProcessor source;
    setParameter (source, "mix", 0.4f);
    auto longLength = saveState (source);
    static_cast<juce::uint8*> (longLength.getData())[6] = 0x7f;
    VelmoraAudioProcessor a;
    restore (a, longLength);
    EXPECT_FLOAT_EQ (a.getParameterState().getRawParameterValue ("mix")->load(), 0.4f);

    // Another root tag: the known parameters are still applied.
    VelmoraAudioProcessor b;
    restore (b, wrap (R"(<?xml version="1.0" encoding="UTF-8"?> <OTHER><PARAM id="depth" value="0.25"/><PARAM id="nope" value="3"/></OTHER>)"));
    EXPECT_FLOAT_EQ (b.getParameterState().getRawParameterValue ("depth")->load(), 0.25f);

    // A curve record that is not JSON restores the parameters and keeps the curve.
    VelmoraAudioProcessor c;
    c.setCustomCurve (stepGate(), options ("step"));
    const auto gate = playedCustomTable (c);
    restore (c, wrap (R"(<?xml version="1.0" encoding="UTF-8"?> <PARAMS customCurve="{nodes: oops"><PARAM id="mix" value="0.5"/></PARAMS>)"));
    EXPECT_FLOAT_EQ (c.getParameterState().getRawParameterValue ("mix")->load(), 0.5f);
    EXPECT_EQ (playedCustomTable (c), gate);

    // Nor is a record nested far deeper than any curve, which the JSON parser would follow
    // until the stack ran out.
    restore (c, wrap ("<PARAMS customCurve=\"" + juce::String::repeatedString ("[", 1000000) + "\"><PARAM id=\"mix\" value=\"0.25\"/></PARAMS>"));
    EXPECT_FLOAT_EQ (c.getParameterState().getRawParameterValue ("mix")->load(), 0.25f);
    EXPECT_EQ (playedCustomTable (c), gate);
    EXPECT_TRUE (c.getCustomCurve().isVoid());

    // A record without "interp" restores a smooth curve.
    VelmoraAudioProcessor d;
    restore (d, wrap (R"(<?xml version="1.0" encoding="UTF-8"?> <PARAMS customCurve="{&quot;nodes&quot;: [[0, 0], [0.5, 1], [1, 0]]}"/>)"));
    EXPECT_FALSE (d.isCustomCurveStep());
    EXPECT_EQ (d.getCustomCurve()["interp"].toString(), "smooth");
    EXPECT_NEAR (playedCustomTable (d)[1024], 1.0f, 1.0e-6f);
}

// The window's size travels with the project as two attributes of the root element; a
// project without them, or with values the window cannot take, opens at a size it can.
TEST (State, WindowSizeRoundTripsAndAtTheDefaultWritesNothing)
{
    VelmoraAudioProcessor fresh;
    const auto freshBlob = saveState (fresh);

    VelmoraAudioProcessor p;
    p.setEditorSize (1234, 567);
    const auto blob = saveState (p);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), static_cast<int> (blob.getSize()));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("editorWidth"), "1234");
    EXPECT_EQ (xml->getStringAttribute ("editorHeight"), "567");

    VelmoraAudioProcessor restored;
    restore (restored, blob);
    EXPECT_EQ (restored.getEditorSize(), (velmora::EditorSize { 1234, 567 }));
    EXPECT_EQ (parameterValues (restored), parameterValues (fresh));

    // Back at the default, the project is saved exactly as one that never had a size.
    p.setEditorSize (960, 464);
    EXPECT_EQ (saveState (p), freshBlob);

    // A project from before the attributes opens at the default size.
    VelmoraAudioProcessor old;
    old.setEditorSize (700, 300);
    restore (old, freshBlob);
    EXPECT_EQ (old.getEditorSize(), (velmora::EditorSize { 960, 464 }));
}

TEST (State, WindowSizesItCannotTakeAreClampedOrDefaulted)
{
    struct Case
    {
        const char* attributes;
        int width, height;
    };
    const Case cases[] {
        { R"(editorWidth="1200" editorHeight="600")", 1200, 600 },
        { R"(editorWidth="5000" editorHeight="10")", 1600, 252 },
        { R"(editorWidth="-3" editorHeight="780.4")", 520, 780 },
        { R"(editorWidth=" 800 " editorHeight="500.6")", 800, 501 },
        { R"(editorWidth="abc" editorHeight="")", 960, 464 },
        { R"(editorWidth="12px" editorHeight="300")", 960, 300 },
        { R"(editorWidth="nan" editorHeight="1e999")", 960, 464 },
        { R"(editorWidth="0x500" editorHeight="inf")", 960, 464 },
        { R"(editorHeight="700")", 960, 700 },
        { R"(editorWidth="700" editorWidth="900")", 700, 464 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.attributes);
        VelmoraAudioProcessor p;
        restore (p, wrap (juce::String (R"(<?xml version="1.0" encoding="UTF-8"?> <PARAMS )") + c.attributes
                          + R"(><PARAM id="mix" value="0.5"/></PARAMS>)"));
        EXPECT_EQ (p.getEditorSize(), (velmora::EditorSize { c.width, c.height }));
        EXPECT_FLOAT_EQ (p.getParameterState().getRawParameterValue ("mix")->load(), 0.5f);

        // Saved as the window will use it.
        const auto blob = saveState (p);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), static_cast<int> (blob.getSize()));
        ASSERT_NE (xml, nullptr);
        const bool atDefault = c.width == 960 && c.height == 464;
        EXPECT_EQ (xml->getStringAttribute ("editorWidth"), atDefault ? "" : juce::String (c.width));
        EXPECT_EQ (xml->getStringAttribute ("editorHeight"), atDefault ? "" : juce::String (c.height));
    }
}

// Restoring reads the parameters and the curve only from the elements and the attribute it
// always did, so a project with the size opens the same in a velmora that knows nothing of it.
TEST (State, WindowSizeChangesNothingElseARestoreReads)
{
    VelmoraAudioProcessor source;
    setParameter (source, "depth", 0.4f);
    source.setCustomCurve (stepGate(), options ("step"));
    const auto without = saveState (source);
    source.setEditorSize (1500, 700);
    const auto with = saveState (source);
    ASSERT_NE (with, without);

    VelmoraAudioProcessor a, b;
    restore (a, without);
    restore (b, with);
    EXPECT_EQ (parameterValues (a), parameterValues (b));
    EXPECT_EQ (juce::JSON::toString (a.getCustomCurve()), juce::JSON::toString (b.getCustomCurve()));
    EXPECT_EQ (playedCustomTable (a), playedCustomTable (b));
}
