// Pins down, bit for bit, everything processBlock produces across a wide set of settings:
// every output sample, every gain, what is published after every block, the capture bins
// and the stages' running values at the end. Each render is reduced to a 64-bit FNV-1a hash
// of those bytes. The engine may be restructured for speed, but not by one bit of output;
// a deliberate change of the sound must record the new hashes (a failure prints each
// render's hash).
//
// The hashes belong to x86-64 builds (SSE2, no FMA contraction) with glibc's libm, which
// the coefficients and tables are computed with.
#include "tests/support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iomanip>
#include <limits>
#include <sstream>
#include <string>

using namespace velmora::test;

namespace
{
using Set = juce::AudioChannelSet;

// Values of the "trigger" parameter, as mode() passes them on.
constexpr float syncMode = 0.0f, midiMode = 1.0f, audioMode = 2.0f;
// Value of "curve" that selects the nodes given to setCustomCurve; 0 to 5 are the curves the loop
// in scenarios() goes through.
constexpr float customCurve = 6.0f;

// Running hash over everything added so far. The order of the add calls is part of the result, so
// moving one of them changes every recorded hash.
struct Fnv1a
{
    // The standard 64-bit FNV offset basis; an empty input hashes to this value.
    uint64_t value = 0xcbf29ce484222325ull;

    // Takes the bytes of x as they lie in memory, so 0.0f and -0.0f count as different, and so do
    // two NaNs with different bits. The width of T counts too: turning a float field into a double
    // changes the hash even when the number is the same. T must be trivially copyable and without
    // padding, whose bytes have no fixed value.
    template <typename T>
    void add (const T& x)
    {
        unsigned char bytes[sizeof (T)];
        std::memcpy (bytes, &x, sizeof (T));
        for (const auto b : bytes)
        {
            // XOR before the multiplication is what makes this FNV-1a and not FNV-1. The product
            // wraps modulo 2^64, which is well defined for unsigned integers.
            value ^= b;
            value *= 0x100000001b3ull;
        }
    }

    // Preferred over the template for a vector of floats, so the samples are hashed and not the
    // vector object with its pointers. The length is not added: {a} followed by {b} hashes the
    // same as {a, b}.
    void add (const std::vector<float>& values)
    {
        for (const auto x : values)
            add (x);
    }
};

// Gives the notation of the golden table: always 16 digits, so a hash with a leading zero keeps
// it. setw applies to the next output only and therefore has to come after the "0x".
std::string hex (uint64_t x)
{
    std::ostringstream s;
    s << "0x" << std::hex << std::setw (16) << std::setfill ('0') << x;
    return s.str();
}

// Music-like material that walks through what the detector and followers must handle:
// kicks over hiss, digital silence, a level just above the followers' floor, loud
// overdriven hits, a swelling tone, and (when asked) NaN and infinite bursts and denormals.
Signal material (uint32_t seed, bool nonFinite)
{
    const auto hiss = noise (1.0f, seed);
    // Copies hiss and nonFinite into the lambda, which outlives this call; captures by reference
    // would dangle.
    return [=] (int channel, int64_t n)
    {
        const float x = hiss (channel, n);
        if (nonFinite)
        {
            // Three NaN samples in a row, the first of them at n = 0, so such a render starts on
            // NaN before any state has settled. The periods of the three kinds of burst share no
            // factor with the 5000-sample sections, so bursts land in different ones: NaN comes in
            // section 0, then 1 (n = 9001), then 3 (n = 18002).
            if (n % 9001 < 3)
                return std::numeric_limits<float>::quiet_NaN();
            // Opposite signs per channel: a stereo sum of the two is NaN, while each channel alone
            // stays infinite.
            if (n % 13007 == 5)
                return channel == 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
            // Below the smallest normal float, about 1.2e-38. At n = 0 and 1 the NaN check has
            // already returned, so the first denormals are at 7919 and 7920.
            if (n % 7919 < 2)
                return 1.0e-40f;
        }

        // Six sections of 5000 samples, repeating every 30000. A stretch of 24000 samples from the
        // start ends within section 4; it takes more than 25000 to hear section 5.
        const auto section = (n / 5000) % 6;
        // Kicks come every 2750 samples whatever the section, so they start at different places
        // within the sections: at 0 and 2500 + 250 in section 0, but at 1500 and 4250 in section
        // 3.
        const auto inBeat = n % 2750;
        // Jumps to 1 and falls in a straight line: 0.5 at sample 150 of the beat, 0 from sample
        // 300 on.
        const float kick = inBeat < 300 ? 1.0f - static_cast<float> (inBeat) / 300.0f : 0.0f;
        switch (section)
        {
            // The kick has opposite signs in the two channels. Their mean keeps 0.8 * (1 - 0.7) /
            // 2 = 0.12 of it, far less than either channel, so the way the channels are combined
            // shows in the hash.
            case 0: return 0.05f * x + 0.8f * kick * (channel == 0 ? 1.0f : -0.7f);
            case 1: return 0.0f;
            case 2: return 2.0e-5f * x;
            case 3: return 0.9f * x + 3.5f * kick;
            // The ramp restarts at 0 with the section and rises towards 0.6, while the sine runs
            // on the overall n, about 209 samples per period.
            case 4: return static_cast<float> (n % 5000) / 5000.0f * 0.6f * std::sin (0.03f * static_cast<float> (n)) + 0.01f * x;
            default: return 0.2f * x * (channel == 0 ? 1.0f : 0.25f);
        }
    };
}

// Note-ons at odd places, with a range of velocities, two at the same sample, and
// note-offs, a zero-velocity note-on and a controller that must not trigger.
std::vector<MidiEvent> notes (int64_t length)
{
    // Positions depend on nothing but the arithmetic below, so each call with the same length
    // gives the same events.
    std::vector<MidiEvent> events;
    const int velocities[] { 100, 1, 127, 64, 30, 90, 12 };
    int v = 0;
    // The gaps alternate between 5797 and 3331 samples: 13 % 7 is 6, giving 5810; 5810 % 7 is 0,
    // giving 9141; then 14938, 18269, 24066. Scenarios choose their cycle lengths against these
    // two gaps.
    for (int64_t at = 13; at < length; at += 3331 + (at % 7) * 411)
    {
        events.push_back (noteOnAt (at, velocities[v++ % 7]));
        // First true at 9141, where the velocities are 127 and then 64. Both notes draw from the
        // same counter, so the extra one also shifts the velocities of all later notes.
        if (at % 3 == 0)
            events.push_back (noteOnAt (at, velocities[v++ % 7], 2, 64));
        events.push_back ({ at + 97, juce::MidiMessage::noteOff (1, 60) });
        // A note-on with velocity 0 means note-off in MIDI. The cast picks JUCE's overload for
        // integer velocities over the one taking a float.
        events.push_back ({ at + 501, juce::MidiMessage::noteOn (1, 62, static_cast<juce::uint8> (0)) });
        events.push_back ({ at + 777, juce::MidiMessage::controllerEvent (1, 1, 64) });
    }
    // Stable, so two note-ons at one sample keep the order they were added in; swapped, the other
    // velocity would come last. The offsets up to 777 stay below the smallest gap of 3331, so the
    // events are made in order already, and the sort keeps this true if the spacing changes.
    std::stable_sort (events.begin(), events.end(), [] (const MidiEvent& a, const MidiEvent& b) { return a.sample < b.sample; });
    return events;
}

// Hands over the nodes first and selects the custom curve after that. It is used both in setups,
// before preparation, and in changes between segments.
void setCustom (ProcessorHarness& h, const char* nodes, bool step)
{
    // Not leaked: juce::var keeps a counted reference to the object and frees it with the last
    // one.
    auto* options = new juce::DynamicObject();
    options->setProperty ("interp", step ? "step" : "smooth");
    h.processor.setCustomCurve (juce::JSON::parse (nodes), juce::var (options));
    h.set ("curve", customCurve);
}

// The last node is at 0.9, not at 1 as in the smooth curve, so what follows the last node is
// pinned down as well.
void stepCurve (ProcessorHarness& h) { setCustom (h, "[[0, 0.1], [0.25, 1], [0.5, 0.3], [0.75, 1], [0.9, 0]]", true); }
void smoothCurve (ProcessorHarness& h) { setCustom (h, "[[0, 0], [0.2, 0.9], [0.45, 0.35], [0.8, 1], [1, 0.6]]", false); }

// One recorded render. It belongs to the scenario at the same index; the name is there to notice
// when the two lists have drifted apart.
struct Golden
{
    const char* name;
    uint64_t hash;
};

// The setting of one render. setup runs before preparation; segments, when given, run in
// turn, each after its change, so settings also change between blocks of a render.
struct Scenario
{
    using Change = std::function<void (ProcessorHarness&)>;

    // A default is part of the sound: changing one changes the hash of each scenario that relies
    // on it. The sample count is for one segment, so a scenario with five later changes at 7000
    // renders 42000 samples in all.
    Scenario (const char* what, Change setupBeforePrepare, std::vector<int> blockSizes, int samplesPerSegment = 24000,
              int prepared = 512, double rate = 48000.0, bool withNonFinite = false, std::vector<Change> laterChanges = {})
        : name (what), setup (std::move (setupBeforePrepare)), blocks (std::move (blockSizes)),
          numSamples (samplesPerSegment), preparedBlock (prepared), sampleRate (rate), nonFinite (withNonFinite),
          changes (std::move (laterChanges))
    {
    }

    // The pointer is kept, not the text, so it must refer to a string that outlives the scenario,
    // such as a literal.
    const char* name;
    Change setup;
    std::vector<int> blocks; // block sizes, taken in turn
    int numSamples;
    // What prepare is told. Blocks may be longer, as with 4096 against 512, so that case is
    // rendered too.
    int preparedBlock;
    double sampleRate;
    // Puts the NaN, infinite and denormal bursts into the main and the sidechain material alike.
    bool nonFinite;
    std::vector<Change> changes; // one more segment each
};

// Renders one scenario on a harness of its own, so no state passes from one scenario to the next
// and they can be run in any order. Within a scenario, the segments share the harness and are not
// prepared again: filters, phases and delay line carry over a change of settings, and that
// transition is hashed with the rest.
uint64_t renderHash (const Scenario& s)
{
    ProcessorHarness h;
    // Set before the setup runs, so that a setup can stop the transport.
    h.transport.playing = true;
    s.setup (h);
    // Comes after the setup, which may change the bus layout, and before the first block.
    h.prepare (s.sampleRate, s.preparedBlock);

    // Main signal, sidechain and notes. Different seeds give the sidechain a hiss of its own over
    // the same kicks. The notes reach over eight segment lengths, more than the six segments of
    // the longest scenario.
    const RenderInputs inputs { material (11, s.nonFinite), material (29, s.nonFinite), notes (s.numSamples * 8) };
    Fnv1a hash;
    const auto segment = [&]
    {
        // The block sizes in s.blocks decide how the samples are cut up, so they also decide how
        // many published values follow below.
        const auto r = h.render (s.numSamples, inputs, 0, s.blocks);
        for (const auto& channel : r.output)
            hash.add (channel);
        hash.add (r.gain);
        for (const auto& block : r.blocks)
        {
            hash.add (block.publishedGain);
            hash.add (block.publishedPhase);
        }
    };

    // The first segment plays the setup itself; each change then adds one more.
    segment();
    for (const auto& change : s.changes)
    {
        change (h);
        segment();
    }

    // Read once, after the last segment. Scenarios with capture off hash the bins too, which pins
    // down that nothing is written to them.
    auto& capture = h.processor.getShaper().getLiveCapture();
    for (const auto& bin : capture.lowBins)
        hash.add (bin.load());
    for (const auto& bin : capture.highBins)
        hash.add (bin.load());
    hash.add (capture.displayLowpassState);

    const auto& stage = h.processor.getShaper().getGainStage();
    // Internal state can differ while the output so far is equal, and would be heard later;
    // hashing it catches that. The braced list needs one common type, so a field that becomes a
    // double no longer compiles here.
    for (const float x : { stage.levelFast, stage.levelSlow, stage.levelFactor, stage.smoothedGain, stage.dynamicFactor,
                           stage.lowpassState[0], stage.lowpassState[1] })
        hash.add (x);
    const auto& clock = h.processor.getShaper().getClock();
    hash.add (clock.pairPhase);
    hash.add (clock.oneShotPhase);
    hash.add (clock.cycleIdle);
    const auto& triggers = h.processor.getShaper().getTriggers();
    hash.add (triggers.transientPeak);
    hash.add (triggers.transientAverage);
    hash.add (triggers.transientHold);
    hash.add (triggers.velocityFactor);
    // The position itself is hashed, so a delay line that gives the same sound but writes at
    // another index counts as a change.
    hash.add (h.processor.getShaper().getLookahead().delayWritePos);
    // The latency after the last change, as a scenario may alter the lookahead on its way.
    hash.add (h.processor.getLatencySamples());
    return hash.value;
}

// One round is 5294 samples, so 30000 samples take five rounds and part of a sixth. The 4096 is
// longer than the 512 prepared for in each scenario that uses this list, and the one-sample block
// follows right after the 511.
const std::vector<int> mixedBlocks { 1, 7, 64, 512, 3, 4096, 100, 511 };

void mode (ProcessorHarness& h, float trigger) { h.set ("trigger", trigger); }

// The order matters: the test compares by index with the golden table. A new scenario needs its
// row at the same place there, and one put in the middle shifts all that follow.
std::vector<Scenario> scenarios()
{
    std::vector<Scenario> list;
    const auto add = [&list] (Scenario s) { list.push_back (std::move (s)); };

    // SYNC
    add ({ "sync defaults", [] (ProcessorHarness&) {}, { 512 } });
    // 6000 samples are 6000 calls here, and reach 1000 samples into the silent section.
    add ({ "sync block 1", [] (ProcessorHarness&) {}, { 1 }, 6000 });
    add ({ "sync block 7, dynamic", [] (ProcessorHarness& h) { h.set ("dynamic", 1.0f); }, { 7 } });
    add ({ "sync block 64, band 0.5", [] (ProcessorHarness& h) { h.set ("band", 0.5f); }, { 64 } });
    add ({ "sync block 4096 (longer than prepared), band 0", [] (ProcessorHarness& h) { h.set ("band", 0.0f); }, { 4096 } });
    add ({ "sync mixed blocks, everything", [] (ProcessorHarness& h)
           {
               h.set ("band", 0.5f);
               h.set ("dynamic", 1.0f);
               h.set ("lookahead", 12.0f);
               h.set ("swing", 0.35f);
               h.set ("nudge", 0.2f);
               // Set before preparation, which clears the bins but leaves this switch on.
               h.processor.getShaper().getLiveCapture().captureEnabled = true;
           }, mixedBlocks, 30000 });
    add ({ "sync stopped transport", [] (ProcessorHarness& h)
           {
               // The phase stands still at 0.37 of a quarter note, so with the default 1/4 cycle
               // all captured peaks go to one bin: 0.37 * 128 = 47.36, bin 47.
               h.transport.playing = false;
               h.transport.ppq = 0.37;
               h.set ("dynamic", 1.0f);
               h.processor.getShaper().getLiveCapture().captureEnabled = true;
           }, { 64 } });
    add ({ "sync swing 1, nudge -0.5, 1/16, band 0.5, lookahead 5", [] (ProcessorHarness& h)
           {
               h.set ("swing", 1.0f);
               h.set ("nudge", -0.5f);
               // The steps of "rate" double the length: 0 is 1/16, 1 is 1/8, 3 is 1/2 and 4 is
               // 1/1. For "ratemod", 1 is triplet and 2 is dotted.
               h.set ("rate", 0.0f);
               h.set ("band", 0.5f);
               h.set ("lookahead", 5.0f);
           }, { 7, 64, 512 } });
    add ({ "sync swing 0.6, nudge 0.5, triplet 1/8, capture", [] (ProcessorHarness& h)
           {
               h.set ("swing", 0.6f);
               h.set ("nudge", 0.5f);
               h.set ("rate", 1.0f);
               h.set ("ratemod", 1.0f);
               h.processor.getShaper().getLiveCapture().captureEnabled = true;
           }, { 512 } });
    // A dotted whole note is six quarters, 144000 samples at 120 bpm and 48 kHz, so this render
    // hears the first sixth of one cycle.
    add ({ "sync nudge 0.3, dotted 1/1, dynamic, band 0", [] (ProcessorHarness& h)
           {
               h.set ("nudge", 0.3f);
               h.set ("rate", 4.0f);
               h.set ("ratemod", 2.0f);
               h.set ("dynamic", 1.0f);
               h.set ("band", 0.0f);
           }, { 64, 1, 511 } });
    for (int curve = 0; curve < 6; ++curve)
    {
        static const char* names[] { "sync curve 0, depth 0.7, mix 0.8, smooth 0", "sync curve 1, smooth 1",
                                     "sync curve 2, dynamic, swing 0.2", "sync curve 3, mono, capture",
                                     "sync curve 4, band 0.25, nudge -0.2", "sync curve 5, 1/2, lookahead 12" };
        // curve is captured by value because the setup runs long after the loop has ended. The
        // names and the cases of the switch are matched by hand: a changed case needs its name
        // changed here and in the golden table.
        add ({ names[curve], [curve] (ProcessorHarness& h)
               {
                   h.set ("curve", static_cast<float> (curve));
                   switch (curve)
                   {
                       case 0: h.set ("depth", 0.7f); h.set ("mix", 0.8f); h.set ("smooth", 0.0f); break;
                       case 1: h.set ("smooth", 1.0f); break;
                       case 2: h.set ("dynamic", 1.0f); h.set ("swing", 0.2f); break;
                       case 3: ASSERT_TRUE (h.setLayout (Set::mono())); h.processor.getShaper().getLiveCapture().captureEnabled = true; break;
                       case 4: h.set ("band", 0.25f); h.set ("nudge", -0.2f); break;
                       default: h.set ("rate", 3.0f); h.set ("lookahead", 12.0f); break;
                   }
               }, { 512, 64 } });
    }
    add ({ "sync step curve, 7/8, mono, everything", [] (ProcessorHarness& h)
           {
               // A failed ASSERT leaves this lambda only, skipping the rest of the setup; the
               // render still runs, and the failure is reported next to its hash.
               ASSERT_TRUE (h.setLayout (Set::mono()));
               h.transport.numerator = 7;
               h.transport.denominator = 8;
               stepCurve (h);
               h.set ("band", 0.5f);
               h.set ("dynamic", 1.0f);
               h.set ("lookahead", 12.0f);
               h.processor.getShaper().getLiveCapture().captureEnabled = true;
           }, { 1, 7, 64 }, 12000 });
    // The 512 and 48000.0 repeat the defaults; they are written out to reach the non-finite flag
    // behind them.
    add ({ "sync smooth custom curve, stereo sidechain, dynamic, non-finite", [] (ProcessorHarness& h)
           {
               ASSERT_TRUE (h.setLayout (Set::stereo(), Set::stereo()));
               smoothCurve (h);
               h.set ("dynamic", 1.0f);
               h.set ("band", 0.5f);
               h.processor.getShaper().getLiveCapture().captureEnabled = true;
           }, { 512 }, 30000, 512, 48000.0, true });
    add ({ "sync non-finite main, everything", [] (ProcessorHarness& h)
           {
               h.set ("dynamic", 1.0f);
               h.set ("band", 0.5f);
               h.set ("lookahead", 12.0f);
               h.processor.getShaper().getLiveCapture().captureEnabled = true;
           }, mixedBlocks, 30000, 512, 48000.0, true });
    add ({ "sync non-finite main, band 1", [] (ProcessorHarness& h) { h.set ("lookahead", 5.0f); }, { 64 }, 24000, 512, 48000.0, true });
    // Four segments of 8000 samples. The jump to -3.1 stops the transport before zero, where a
    // remainder that keeps the sign would give a negative phase. Playing then resumes at 0.5 bpm,
    // where a quarter note lasts two minutes.
    add ({ "sync 44.1 kHz, transport jumps and tempo changes", [] (ProcessorHarness& h)
           {
               h.set ("dynamic", 1.0f);
               h.set ("swing", 0.5f);
               h.transport.bpm = 97.0;
           }, { 441 }, 8000, 441, 44100.0, false,
           { [] (ProcessorHarness& h) { h.transport.ppq = 123.456; h.transport.bpm = 174.0; },
             [] (ProcessorHarness& h) { h.transport.ppq = -3.1; h.transport.playing = false; },
             [] (ProcessorHarness& h) { h.transport.playing = true; h.transport.bpm = 0.5; } } });
    // Five segments of 9000 samples. A lookahead of 7.3 ms is 700.8 samples at 96 kHz, so its
    // rounding is pinned down. Capture is on in the third and fourth segments alone; in the fifth
    // the bins stay as they were, and that is what gets hashed.
    add ({ "sync 96 kHz, settings change between blocks", [] (ProcessorHarness& h) { h.set ("band", 0.5f); }, { 256 }, 9000,
           1024, 96000.0, false,
           { [] (ProcessorHarness& h) { h.set ("dynamic", 1.0f); h.set ("lookahead", 7.3f); },
             [] (ProcessorHarness& h) { h.processor.getShaper().getLiveCapture().captureEnabled = true; h.set ("band", 1.0f); h.set ("swing", 0.9f); },
             [] (ProcessorHarness& h) { h.set ("lookahead", 0.0f); h.set ("band", 0.0f); h.set ("nudge", -0.45f); stepCurve (h); },
             [] (ProcessorHarness& h) { h.processor.getShaper().getLiveCapture().captureEnabled = false; h.set ("curve", 2.0f); } } });

    // MIDI
    add ({ "midi block 512", [] (ProcessorHarness& h) { mode (h, midiMode); }, { 512 } });
    add ({ "midi block 1, dynamic", [] (ProcessorHarness& h) { mode (h, midiMode); h.set ("dynamic", 1.0f); }, { 1 }, 12000 });
    // A 1/16 at 200 bpm is 3600 samples, between the two note gaps: the cycle from 13 runs out at
    // 3613 and idles until 5810, while the one from 5810 is cut short by the note at 9141.
    add ({ "midi block 7, 1/16 at 200 bpm (runs out between notes), dynamic, band 0.5, capture", [] (ProcessorHarness& h)
           {
               mode (h, midiMode);
               h.set ("rate", 0.0f);
               h.transport.bpm = 200.0;
               h.set ("dynamic", 1.0f);
               h.set ("band", 0.5f);
               h.processor.getShaper().getLiveCapture().captureEnabled = true;
           }, { 7 } });
    // At the default 120 bpm a 1/16 is 6000 samples, longer than the widest note gap of 5797, so
    // each cycle is restarted by the next note before it runs out.
    add ({ "midi block 4096, everything, step curve", [] (ProcessorHarness& h)
           {
               mode (h, midiMode);
               h.set ("dynamic", 1.0f);
               h.set ("band", 0.0f);
               h.set ("lookahead", 12.0f);
               h.set ("rate", 0.0f);
               h.processor.getShaper().getLiveCapture().captureEnabled = true;
               stepCurve (h);
           }, { 4096 }, 30000 });
    add ({ "midi mixed blocks, mono, smooth curve, non-finite", [] (ProcessorHarness& h)
           {
               ASSERT_TRUE (h.setLayout (Set::mono()));
               mode (h, midiMode);
               h.set ("dynamic", 1.0f);
               h.set ("band", 0.5f);
               h.set ("lookahead", 5.0f);
               h.processor.getShaper().getLiveCapture().captureEnabled = true;
               smoothCurve (h);
           }, mixedBlocks, 30000, 512, 48000.0, true });
    // The cycle is 64000 samples, so it never completes within the 24000 rendered; notes start it
    // even though the transport stands still.
    add ({ "midi stopped transport, 1/1 triplet, swing and nudge have no say", [] (ProcessorHarness& h)
           {
               mode (h, midiMode);
               h.transport.playing = false;
               h.set ("rate", 4.0f);
               h.set ("ratemod", 1.0f);
               h.set ("swing", 0.7f);
               h.set ("nudge", 0.4f);
               h.processor.getShaper().getLiveCapture().captureEnabled = true;
           }, { 64 } });

    // AUDIO
    add ({ "audio main detector", [] (ProcessorHarness& h) { mode (h, audioMode); }, { 512 } });
    add ({ "audio main detector, block 1, dynamic", [] (ProcessorHarness& h) { mode (h, audioMode); h.set ("dynamic", 1.0f); }, { 1 }, 12000 });
    // A 1/16 at 300 bpm is 2400 samples. Kicks are 2750 apart, so a cycle started by one is over
    // 350 samples before the next.
    add ({ "audio stereo sidechain, block 7, 1/16 at 300 bpm (runs out between hits)", [] (ProcessorHarness& h)
           {
               ASSERT_TRUE (h.setLayout (Set::stereo(), Set::stereo()));
               mode (h, audioMode);
               h.set ("rate", 0.0f);
               h.transport.bpm = 300.0;
               h.set ("band", 0.5f);
           }, { 7 } });
    add ({ "audio mono sidechain, mono main, everything", [] (ProcessorHarness& h)
           {
               ASSERT_TRUE (h.setLayout (Set::mono(), Set::mono()));
               mode (h, audioMode);
               h.set ("dynamic", 1.0f);
               h.set ("band", 0.5f);
               h.set ("lookahead", 12.0f);
               h.processor.getShaper().getLiveCapture().captureEnabled = true;
           }, { 64, 512 } });
    add ({ "audio mono sidechain, stereo main, block 4096", [] (ProcessorHarness& h)
           {
               ASSERT_TRUE (h.setLayout (Set::stereo(), Set::mono()));
               mode (h, audioMode);
               h.set ("dynamic", 1.0f);
               h.set ("band", 0.0f);
           }, { 4096 }, 30000 });
    // Here a 1/16 is 2880 samples, longer than the 2750 between kicks: a new hit can arrive while
    // the cycle still runs, the opposite of the 300 bpm case.
    add ({ "audio worst case, mixed blocks, 1/16 at 250 bpm", [] (ProcessorHarness& h)
           {
               ASSERT_TRUE (h.setLayout (Set::stereo(), Set::stereo()));
               mode (h, audioMode);
               h.set ("rate", 0.0f);
               h.transport.bpm = 250.0;
               h.set ("dynamic", 1.0f);
               h.set ("band", 0.5f);
               h.set ("lookahead", 12.0f);
               h.processor.getShaper().getLiveCapture().captureEnabled = true;
           }, mixedBlocks, 30000 });
    add ({ "audio stereo sidechain, non-finite, step curve", [] (ProcessorHarness& h)
           {
               ASSERT_TRUE (h.setLayout (Set::stereo(), Set::stereo()));
               mode (h, audioMode);
               h.set ("dynamic", 1.0f);
               h.set ("band", 0.5f);
               h.set ("lookahead", 5.0f);
               h.processor.getShaper().getLiveCapture().captureEnabled = true;
               stepCurve (h);
           }, { 512, 7 }, 30000, 512, 48000.0, true });
    add ({ "audio main detector, non-finite, smooth curve, 44.1 kHz", [] (ProcessorHarness& h)
           {
               mode (h, audioMode);
               h.set ("dynamic", 1.0f);
               smoothCurve (h);
           }, { 300 }, 20000, 300, 44100.0, true });

    // Mode changes between blocks: a triggered mode waits for its first trigger.
    add ({ "mode changes", [] (ProcessorHarness& h)
           {
               // Both buses are there from the start, as the layout is set before preparation and
               // stays for all six segments. Capture runs through the first four, covering each
               // mode once and SYNC twice.
               ASSERT_TRUE (h.setLayout (Set::stereo(), Set::stereo()));
               h.set ("dynamic", 1.0f);
               h.set ("band", 0.5f);
               h.processor.getShaper().getLiveCapture().captureEnabled = true;
           }, { 64, 512, 7 }, 7000, 512, 48000.0, false,
           { [] (ProcessorHarness& h) { mode (h, midiMode); },
             [] (ProcessorHarness& h) { mode (h, audioMode); h.set ("lookahead", 3.0f); },
             [] (ProcessorHarness& h) { mode (h, syncMode); h.set ("dynamic", 0.0f); },
             [] (ProcessorHarness& h) { mode (h, audioMode); h.processor.getShaper().getLiveCapture().captureEnabled = false; },
             [] (ProcessorHarness& h) { mode (h, midiMode); h.set ("dynamic", 1.0f); stepCurve (h); } } });
    return list;
}

// Recorded from the engine as it stood before the sample loop was split into passes.
const std::vector<Golden> goldens {
    { "sync defaults", 0x3e43808990cdb394ull },
    { "sync block 1", 0x9f830039d0098242ull },
    { "sync block 7, dynamic", 0xf3f7878c223ab75bull },
    { "sync block 64, band 0.5", 0xf9fb786b759e4eb9ull },
    { "sync block 4096 (longer than prepared), band 0", 0xe4c693cb71fcd710ull },
    { "sync mixed blocks, everything", 0x6ff4a8abe27fcc69ull },
    { "sync stopped transport", 0x5b685a6319d81404ull },
    { "sync swing 1, nudge -0.5, 1/16, band 0.5, lookahead 5", 0xfbc80d6421860dbcull },
    { "sync swing 0.6, nudge 0.5, triplet 1/8, capture", 0xe198b41f44228b55ull },
    { "sync nudge 0.3, dotted 1/1, dynamic, band 0", 0x5372a454fc82e5bdull },
    { "sync curve 0, depth 0.7, mix 0.8, smooth 0", 0x7f7ba327ce427bebull },
    { "sync curve 1, smooth 1", 0x378026c3005d3a18ull },
    { "sync curve 2, dynamic, swing 0.2", 0xd7527f0536c81558ull },
    { "sync curve 3, mono, capture", 0x10e085d43881e33aull },
    { "sync curve 4, band 0.25, nudge -0.2", 0x9034f3d517ffe185ull },
    { "sync curve 5, 1/2, lookahead 12", 0xdb3f47e9095df6adull },
    { "sync step curve, 7/8, mono, everything", 0x09ab9588f7a9d24dull },
    { "sync smooth custom curve, stereo sidechain, dynamic, non-finite", 0x20d653679a2f6e12ull },
    { "sync non-finite main, everything", 0xd2b4fbc1f736d19cull },
    { "sync non-finite main, band 1", 0xfd16929fdf7259adull },
    { "sync 44.1 kHz, transport jumps and tempo changes", 0xbf391651b73b36c3ull },
    { "sync 96 kHz, settings change between blocks", 0x0c61b803a4c5d466ull },
    { "midi block 512", 0x35665e2c4fd324b1ull },
    { "midi block 1, dynamic", 0x3846e3e3297e3cfbull },
    { "midi block 7, 1/16 at 200 bpm (runs out between notes), dynamic, band 0.5, capture", 0x03545413e2f32afcull },
    { "midi block 4096, everything, step curve", 0x2cb6e692d4e37a3aull },
    { "midi mixed blocks, mono, smooth curve, non-finite", 0xcab20ee08874ebbaull },
    { "midi stopped transport, 1/1 triplet, swing and nudge have no say", 0x49f2262e0893fa6aull },
    { "audio main detector", 0xbfbd814b24900cf3ull },
    { "audio main detector, block 1, dynamic", 0xe166ead9b1c2002eull },
    { "audio stereo sidechain, block 7, 1/16 at 300 bpm (runs out between hits)", 0xe0b6b46d5dcbb0dbull },
    { "audio mono sidechain, mono main, everything", 0xd125378c6139b7caull },
    { "audio mono sidechain, stereo main, block 4096", 0x552c0da3ede80816ull },
    { "audio worst case, mixed blocks, 1/16 at 250 bpm", 0xe2ced85b78288ce8ull },
    { "audio stereo sidechain, non-finite, step curve", 0x4e5e61fd4aeeac29ull },
    { "audio main detector, non-finite, smooth curve, 44.1 kHz", 0x7a27696cfb6638c1ull },
    { "mode changes", 0x3e7fec1deebcf5a9ull },
};
} // namespace

TEST (GoldenRender, EveryOutputBitIsUnchanged)
{
    const auto list = scenarios();
    // EXPECT and not ASSERT: with lists of different length the loop still runs and prints the
    // hashes needed to bring the table up to date.
    EXPECT_EQ (goldens.size(), list.size());
    for (size_t i = 0; i < list.size(); ++i)
    {
        SCOPED_TRACE (list[i].name);
        const auto hash = renderHash (list[i]);
        // Written as a row of the golden table, ready to be pasted there after a deliberate
        // change.
        const auto entry = std::string ("{ \"") + list[i].name + "\", " + hex (hash) + "ull },";
        // Keeps the index within the table when there are more scenarios than rows. Surplus rows
        // are reported by the size check alone.
        if (i >= goldens.size())
        {
            ADD_FAILURE() << "no hash recorded: " << entry;
            continue;
        }
        // A different name means the lists are out of step, so a hash mismatch beside it says
        // nothing about the sound.
        EXPECT_STREQ (goldens[i].name, list[i].name);
        // Compares the text so that a failure shows both values in the notation of the table.
        EXPECT_EQ (hex (hash), hex (goldens[i].hash)) << entry;
    }
}
