// The detector's controls on music-like material the test makes: what fires with each focus,
// sensitivity, hold-off and note range, and what Listen lets the user hear. The trigger
// cases print their expected and found counts as one table.
#include "engine/dsp/DetectorFocus.h"
#include "engine/dsp/Triggers.h"
#include "tests/support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <iostream>
#include <sstream>

using namespace velmora::test;

namespace
{
using Set = juce::AudioChannelSet;
using velmora::DetectorFocus;

constexpr double sr = 48000.0;
constexpr double twoPi = juce::MathConstants<double>::twoPi;
constexpr int64_t beat = 24000;  // a quarter note at 120 bpm
constexpr int64_t ms = 48;       // samples per millisecond

// A kick: a sine falling from 150 Hz to 50 Hz, decaying over `decaySeconds`, and nothing
// above a few hundred hertz.
float kickAt (int64_t n, float amplitude, double decaySeconds = 0.08)
{
    const double t = static_cast<double> (n) / sr;
    if (n < 0 || t > 0.5)
        return 0.0f;
    const double phase = twoPi * (50.0 * t + 3.0 * (1.0 - std::exp (-t / 0.03)));
    return amplitude * static_cast<float> (std::exp (-t / decaySeconds) * std::sin (phase));
}

// A hi-hat or a snare's rattle: differentiated noise (next to no lows), decaying over
// `decayMs`.
float hissAt (int64_t n, float amplitude, double decayMs, uint32_t seed)
{
    if (n < 0 || n > 400 * ms)
        return 0.0f;
    static const auto source = noise (1.0f, 0);
    const float x = source (static_cast<int> (seed), n) - source (static_cast<int> (seed), n - 1);
    return amplitude * 0.5f * x * static_cast<float> (std::exp (-static_cast<double> (n) / (decayMs * ms)));
}

// A sustained pad with a fixed waveform (harmonics of 220 Hz, so its level does not beat).
float padAt (int64_t n, float amplitude)
{
    const double t = static_cast<double> (n) / sr;
    const double x = std::sin (twoPi * 220.0 * t) + 0.4 * std::sin (twoPi * 440.0 * t) + 0.2 * std::sin (twoPi * 660.0 * t);
    return amplitude * static_cast<float> (x / 1.4);
}

// Kicks on the beats and hats on the off-beats, two bars.
constexpr int numBeats = 8;
std::vector<int64_t> kickTimes() { std::vector<int64_t> t; for (int b = 0; b < numBeats; ++b) t.push_back (b * beat); return t; }
std::vector<int64_t> hatTimes() { std::vector<int64_t> t; for (int b = 0; b < numBeats; ++b) t.push_back (b * beat + beat / 2); return t; }

Signal drumLoop()
{
    return [] (int channel, int64_t n)
    {
        const int64_t sinceBeat = n % beat;
        const int64_t sinceHat = (n + beat / 2) % beat;
        return kickAt (sinceBeat, 0.8f) + hissAt (sinceHat, 0.6f, 15.0, static_cast<uint32_t> (channel) + 1);
    };
}

// One trigger case: a signal, settings, the hits that must fire (the first of them at or
// just after each onset) and nothing else, counted from sample `from` on.
struct TriggerCase
{
    const char* what;
    std::function<void (ProcessorHarness&)> settings;
    RenderInputs inputs;
    std::vector<int64_t> mustFire;
    int64_t from = 0;
};

// Onsets a trigger belongs to: the latest onset at or before it, within 15 ms (the focus
// filters and a note's sample add at most a few milliseconds).
struct Tally
{
    int expected = 0, found = 0, matched = 0, stray = 0;
};

Tally tally (const std::vector<int64_t>& triggers, const std::vector<int64_t>& mustFire, int64_t from)
{
    Tally t;
    t.expected = static_cast<int> (mustFire.size());
    std::vector<bool> hit (mustFire.size(), false);
    for (const auto at : triggers)
    {
        if (at < from)
            continue;
        ++t.found;
        bool matchedOne = false;
        for (size_t k = 0; k < mustFire.size(); ++k)
            if (! hit[k] && at >= mustFire[k] && at < mustFire[k] + 15 * ms)
            {
                hit[k] = matchedOne = true;
                break;
            }
        t.matched += matchedOne ? 1 : 0;
        t.stray += matchedOne ? 0 : 1;
    }
    return t;
}

// AUDIO mode with a hold-off that outlasts the loop's 80 ms kicks, so each fires once.
void audioMode (ProcessorHarness& h)
{
    h.set ("trigger", 2.0f);
    h.set ("holdoff", 100.0f);
}

std::vector<int64_t> concat (std::vector<int64_t> a, const std::vector<int64_t>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    std::sort (a.begin(), a.end());
    return a;
}
} // namespace

TEST (Detector, DefaultsAreTodaysConstantsExactly)
{
    struct Case
    {
        double sampleRate;
        float sensitivity, holdoffMs;
        float floor, ratio;
        int holdSamples;
    };
    const Case cases[] {
        { 48000.0, 50.0f, 50.0f, 0.02f, 1.8f, 2400 },
        { 44100.0, 50.0f, 50.0f, 0.02f, 1.8f, 2205 },
        { 96000.0, 50.0f, 50.0f, 0.02f, 1.8f, 4800 },
        { 48000.0, 100.0f, 5.0f, 0.0025f, static_cast<float> (std::sqrt (1.8)), 240 },
        { 48000.0, 0.0f, 500.0f, 0.16f, 3.24f, 24000 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.sampleRate << " Hz, " << c.sensitivity << " %, " << c.holdoffMs << " ms");
        velmora::Triggers triggers;
        triggers.prepare (c.sampleRate);
        EXPECT_EQ (triggers.holdSamples, static_cast<int> (0.05 * c.sampleRate)) << "prepared as before";
        triggers.setDetector (c.sensitivity, c.holdoffMs, c.sampleRate);
        if (c.sensitivity == 50.0f)
        {
            EXPECT_EQ (triggers.detectorFloor, c.floor);
            EXPECT_EQ (triggers.detectorRatio, c.ratio);
        }
        else
        {
            EXPECT_FLOAT_EQ (triggers.detectorFloor, c.floor);
            EXPECT_FLOAT_EQ (triggers.detectorRatio, c.ratio);
        }
        EXPECT_EQ (triggers.holdSamples, c.holdSamples);
    }
}

// Each band passes its own instrument and rejects the other's by far more than the
// detector's ratio, at every common rate.
TEST (Detector, FocusFilterResponse)
{
    struct Case
    {
        float focus;
        double sampleRate, hz;
        double minDb, maxDb;
    };
    const Case cases[] {
        { 1.0f, 48000.0, 60.0, -0.5, 0.5 },   { 1.0f, 48000.0, 150.0, -3.5, -2.5 }, { 1.0f, 48000.0, 2000.0, -200.0, -80.0 },
        { 1.0f, 44100.0, 60.0, -0.5, 0.5 },   { 1.0f, 192000.0, 60.0, -0.5, 0.5 },   { 1.0f, 192000.0, 2000.0, -200.0, -80.0 },
        { 2.0f, 48000.0, 8000.0, -0.5, 0.5 }, { 2.0f, 48000.0, 2000.0, -3.5, -2.5 }, { 2.0f, 48000.0, 150.0, -200.0, -80.0 },
        { 2.0f, 44100.0, 150.0, -200.0, -80.0 }, { 2.0f, 8000.0, 150.0, -200.0, -50.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << (c.focus == 1.0f ? "Lows" : "Highs") << " at " << c.sampleRate << " Hz, " << c.hz << " Hz");
        DetectorFocus focus;
        focus.prepare (c.sampleRate);
        focus.setBand (c.focus);
        const int n = static_cast<int> (c.sampleRate); // one second: the filters settle, then the last half is measured
        std::vector<float> x (static_cast<size_t> (n)), y (x.size());
        for (int i = 0; i < n; ++i)
            x[static_cast<size_t> (i)] = static_cast<float> (std::sin (twoPi * c.hz * i / c.sampleRate));
        for (size_t i = 0; i < x.size(); ++i)
            y[i] = focus.filter (DetectorFocus::Pair { x[i], x[i] })[0];
        double in = 0.0, out = 0.0;
        for (int i = n / 2; i < n; ++i)
        {
            in += static_cast<double> (x[static_cast<size_t> (i)]) * x[static_cast<size_t> (i)];
            out += static_cast<double> (y[static_cast<size_t> (i)]) * y[static_cast<size_t> (i)];
        }
        const double db = 10.0 * std::log10 (std::max (out, 1e-30) / in);
        EXPECT_GE (db, c.minDb);
        EXPECT_LE (db, c.maxDb);
    }
}

// What fires, case by case; the counts are printed as a table for the record.
TEST (Detector, WhatFires)
{
    const auto kicks = kickTimes();
    const auto hats = hatTimes();

    // A short soft kick on every beat but the first under a loud pad; the pad's own entry
    // (which fires) is over before the first kick, where counting starts.
    const auto softKickUnderPad = [] (int, int64_t n)
    {
        return padAt (n, 0.5f) + (n >= beat ? kickAt ((n - beat) % beat, 0.2f, 0.04) : 0.0f);
    };
    std::vector<int64_t> padKicks;
    for (int b = 1; b < numBeats; ++b)
        padKicks.push_back (b * beat);
    const auto sensitivity = [] (float percent)
    {
        return [=] (ProcessorHarness& h)
        {
            audioMode (h);
            h.set ("sensitivity", percent);
        };
    };

    // A flam every half note: a short grace note, then the main stroke 20 ms later.
    const auto flams = [] (int channel, int64_t n)
    {
        const int64_t t = n % (2 * beat);
        return hissAt (t, 0.4f, 3.0, static_cast<uint32_t> (channel) + 3) + hissAt (t - 20 * ms, 0.7f, 3.0, static_cast<uint32_t> (channel) + 5);
    };
    const auto holdoff = [] (float milliseconds)
    {
        return [=] (ProcessorHarness& h)
        {
            h.set ("trigger", 2.0f);
            h.set ("holdoff", milliseconds);
        };
    };
    std::vector<int64_t> graceNotes, mainStrokes;
    for (int64_t t = 0; t < numBeats * beat; t += 2 * beat)
    {
        graceNotes.push_back (t);
        mainStrokes.push_back (t + 20 * ms);
    }

    // A drum part's notes: kick 36, snare 38 and hat 42 on each beat's sixteenths.
    std::vector<MidiEvent> notes;
    std::vector<int64_t> at36, at38, at42;
    for (int b = 0; b < numBeats; ++b)
    {
        const int64_t t = b * beat;
        notes.push_back (noteOnAt (t + 100, 100, 10, 36));
        notes.push_back (noteOnAt (t + beat / 4, 100, 10, 38));
        notes.push_back (noteOnAt (t + beat / 2, 100, 10, 42));
        at36.push_back (t + 100);
        at38.push_back (t + beat / 4);
        at42.push_back (t + beat / 2);
    }
    const auto midiRange = [] (float low, float high)
    {
        return [=] (ProcessorHarness& h)
        {
            h.set ("trigger", 1.0f);
            h.set ("notelow", low);
            h.set ("notehigh", high);
        };
    };

    // NaN and infinities in the middle of the loop: the focus filters recover for the next kick.
    const auto brokenLoop = [loop = drumLoop()] (int channel, int64_t n)
    {
        if (n >= 2 * beat + beat / 4 && n < 2 * beat + beat / 4 + 64)
            return n % 2 == 0 ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();
        return loop (channel, n);
    };

    const TriggerCase cases[] {
        { "kick+hat loop, Full: every kick and hat", audioMode, { drumLoop() }, concat (kicks, hats) },
        { "kick+hat loop, Lows: every kick, no hat", [] (ProcessorHarness& h) { audioMode (h); h.set ("focus", 1.0f); },
          { drumLoop() }, kicks },
        { "kick+hat loop, Highs: every hat, no kick", [] (ProcessorHarness& h) { audioMode (h); h.set ("focus", 2.0f); },
          { drumLoop() }, hats },
        { "kick+hat loop in a mono sidechain, Lows", [] (ProcessorHarness& h)
          {
              ASSERT_TRUE (h.setLayout (Set::stereo(), Set::mono()));
              audioMode (h);
              h.set ("focus", 1.0f);
          },
          { noise (0.05f), drumLoop() }, kicks },
        { "kick+hat loop, Lows, NaN/inf burst", [] (ProcessorHarness& h) { audioMode (h); h.set ("focus", 1.0f); }, { brokenLoop }, kicks },
        { "soft kick under a pad, sensitivity 75 %", sensitivity (75.0f), { softKickUnderPad }, padKicks, beat },
        { "soft kick under a pad, sensitivity 50 %", sensitivity (50.0f), { softKickUnderPad }, {}, beat },
        { "soft kick under a pad, sensitivity 25 %", sensitivity (25.0f), { softKickUnderPad }, {}, beat },
        { "flam 20 ms apart, hold-off 10 ms", holdoff (10.0f), { flams }, concat (graceNotes, mainStrokes) },
        { "flam 20 ms apart, hold-off 50 ms", holdoff (50.0f), { flams }, graceNotes },
        { "MIDI, all notes", midiRange (0.0f, 127.0f), { silence(), {}, notes }, concat (concat (at36, at38), at42) },
        { "MIDI, notes 36 to 36", midiRange (36.0f, 36.0f), { silence(), {}, notes }, at36 },
        { "MIDI, notes 38 to 42", midiRange (38.0f, 42.0f), { silence(), {}, notes }, concat (at38, at42) },
        { "MIDI, low 42 above high 38: swapped", midiRange (42.0f, 38.0f), { silence(), {}, notes }, concat (at38, at42) },
        { "MIDI, notes 43 to 127", midiRange (43.0f, 127.0f), { silence(), {}, notes }, {} },
    };

    std::ostringstream table;
    table << "\n  " << std::left << std::setw (42) << "case" << std::right << std::setw (9) << "expected" << std::setw (7)
          << "found" << std::setw (8) << "on hit" << std::setw (7) << "stray" << "\n";
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ProcessorHarness h;
        c.settings (h);
        h.set ("smooth", 0.0f);
        h.prepare (sr, 512);
        const auto r = h.render (static_cast<int> (numBeats * beat), c.inputs);
        const auto t = tally (r.triggers, c.mustFire, c.from);
        table << "  " << std::left << std::setw (42) << c.what << std::right << std::setw (9) << t.expected << std::setw (7)
              << t.found << std::setw (8) << t.matched << std::setw (7) << t.stray << "\n";
        EXPECT_EQ (t.matched, t.expected) << "a hit that must fire did not";
        EXPECT_EQ (t.stray, 0) << "a trigger away from every hit that must fire";
    }
    std::cout << table.str() << std::flush;
}

// Listen: the main outputs carry what the detector hears, as late as the audio would be, while
// the gains go on as without it; off, the output is the processed audio again.
TEST (Detector, ListenPassesTheFilteredDetector)
{
    struct Case
    {
        const char* what;
        Set main, sidechain;
        float focus, lookaheadMs;
    };
    const Case cases[] {
        { "Full, main input", Set::stereo(), Set::disabled(), 0.0f, 0.0f },
        { "Full, stereo sidechain, lookahead 5 ms", Set::stereo(), Set::stereo(), 0.0f, 5.0f },
        { "Lows, main input", Set::stereo(), Set::disabled(), 1.0f, 0.0f },
        { "Highs, main input, lookahead 12 ms", Set::stereo(), Set::disabled(), 2.0f, 12.0f },
        { "Lows, mono main, stereo sidechain", Set::mono(), Set::stereo(), 1.0f, 0.0f },
        { "Highs, stereo main, mono sidechain", Set::stereo(), Set::mono(), 2.0f, 0.0f },
    };
    // The loop goes where the detector listens; with a sidechain, a pad is the main input.
    const Signal mainSignal = [] (int channel, int64_t n) { return padAt (n + 31 * channel, 0.3f); };
    const Signal sidechainSignal = [loop = drumLoop()] (int channel, int64_t n) { return channel == 0 ? loop (0, n) : 0.5f * loop (1, n); };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto run = [&] (bool listen)
        {
            ProcessorHarness h;
            EXPECT_TRUE (h.setLayout (c.main, c.sidechain));
            h.set ("trigger", 2.0f);
            h.set ("focus", c.focus);
            h.set ("lookahead", c.lookaheadMs);
            h.set ("listen", listen ? 1.0f : 0.0f);
            h.prepare (sr, 480);
            const bool sidechain = c.sidechain.size() > 0;
            RenderInputs inputs { sidechain ? mainSignal : sidechainSignal, sidechain ? sidechainSignal : Signal {} };
            auto r = h.render (4 * static_cast<int> (beat), inputs);
            EXPECT_EQ (h.processor.getLatencySamples(), static_cast<int> (std::lround (c.lookaheadMs * 48.0f)));
            return r;
        };
        const auto heard = run (true);
        const auto processed = run (false);
        EXPECT_EQ (heard.gain, processed.gain) << "listening changes only what is heard";
        EXPECT_EQ (heard.triggers, processed.triggers);

        // The detector's channels as the focus filter gives them, delayed like the audio.
        const bool sidechain = c.sidechain.size() > 0;
        const int numDetector = sidechain ? c.sidechain.size() : c.main.size();
        const auto& source = sidechainSignal; // the loop is the detector's, main input or sidechain
        const size_t length = heard.gain.size();
        std::vector<std::vector<float>> detector (static_cast<size_t> (numDetector), std::vector<float> (length));
        DetectorFocus focus;
        focus.prepare (sr);
        focus.setBand (c.focus);
        for (int d = 0; d < numDetector; ++d)
            for (size_t i = 0; i < length; ++i)
                detector[static_cast<size_t> (d)][i] = source (d, static_cast<int64_t> (i));
        if (focus.isActive())
        {
            for (size_t i = 0; i < length; ++i)
            {
                const auto filtered = focus.filter (DetectorFocus::Pair { detector[0][i], detector.back()[i] });
                detector[0][i] = filtered[0];
                detector.back()[i] = filtered[1];
            }
        }
        const auto delay = static_cast<size_t> (std::lround (c.lookaheadMs * 48.0f));
        for (int m = 0; m < c.main.size(); ++m)
        {
            for (size_t i = 0; i < length; ++i)
            {
                float expected = 0.0f;
                if (i >= delay)
                {
                    const size_t j = i - delay;
                    expected = c.main.size() == 1 && numDetector == 2 ? 0.5f * (detector[0][j] + detector[1][j])
                                                                      : detector[static_cast<size_t> (std::min (m, numDetector - 1))][j];
                }
                ASSERT_EQ (heard.output[static_cast<size_t> (m)][i], expected) << "channel " << m << ", sample " << i;
            }
        }
    }
}

// Switching Listen off mid-play gives back the processed audio at once; on again, the delay
// line starts empty rather than with what it held when last used.
TEST (Detector, ListenSwitchesCleanly)
{
    ProcessorHarness h;
    h.set ("lookahead", 5.0f);
    h.set ("listen", 1.0f);
    h.prepare (sr, 480);
    const auto signal = noise (0.5f);
    h.render (4800, { signal });

    // The audio went on through its own delay line meanwhile.
    h.set ("listen", 0.0f);
    const auto start = h.position;
    const auto off = h.render (4800, { signal });
    for (size_t i = 0; i < off.gain.size(); ++i)
        ASSERT_EQ (off.output[0][i], signal (0, start + static_cast<int64_t> (i) - 240) * off.gain[i]) << i;

    h.set ("listen", 1.0f);
    const auto on = h.render (4800, { signal });
    for (size_t i = 0; i < 240; ++i)
        ASSERT_EQ (on.output[0][i], 0.0f) << "stale listen audio at " << i;
    for (size_t i = 240; i < on.gain.size(); ++i)
        ASSERT_EQ (on.output[0][i], on.input[0][i - 240]) << i;
}
