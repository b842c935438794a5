#pragma once

#include <array>

namespace velmora
{
class PatternTables;

// What one block's settings say about patterns (see ShaperSettings).
struct PatternSettings
{
    PatternTables* tables = nullptr;      // the patterns' curves (must be set)
    float pattern = 1.0f;                 // the "Pattern" parameter, 1 to 12
    float switchPoint = 0.0f;             // PatternSwitchPoint
    float octave = 1.0f;                  // 0 off, 1 C-1 (notes 0 to 11), ... 10 C8
    bool selectOnly = false;              // MIDI mode: a pattern note does not trigger
    int jumpTo = -1;                      // a pattern to play at once (a restored state, a program)
    int jumpParameter = 0;                // the pattern the "Pattern" parameter named when the jump was asked for
    int select = -1;                      // a pattern chosen again, even if the parameter holds it
};

// One block's settings, read from the parameters once at its start: values in the
// parameters' own units (choices as their index), which the stages clamp.
struct ShaperSettings
{
    float mix = 1.0f;
    float depth = 1.0f;
    float smooth = 0.2f;
    float rate = 2.0f;
    float rateMod = 0.0f;
    float swing = 0.0f;
    float nudge = 0.0f;
    float band = 1.0f;
    bool dynamic = false;
    float trigger = 0.0f;
    float lookaheadMs = 0.0f;
    float sensitivity = 50.0f;      // percent
    float holdoffMs = 50.0f;
    float focus = 0.0f;             // DetectorFocus::Band
    bool listen = false;            // the output is what the detector hears
    float noteLow = 0.0f;
    float noteHigh = 127.0f;
    float cycle = 0.0f;             // the Cycle control: 0 "Rate", else 1/128 to 8 bars
    bool hzMode = false;            // the cycle runs freely at rateHz
    float rateHz = 2.0f;
    bool loopAfterTrigger = false;  // MIDI and AUDIO: a cycle that ends starts again
    bool ignoreWhileRunning = false; // MIDI and AUDIO: a trigger while a cycle runs does nothing
    PatternSettings patterns;       // the patterns, whose tables give the curve
};

// One block's audio: the main channels, processed in place, and the sidechain's, each up to
// two (a mono bus has one; a missing sidechain none).
struct ShaperBuses
{
    std::array<float*, 2> main {};
    int numMain = 0;
    std::array<const float*, 2> sidechain {};
    int numSidechain = 0;
    int numSamples = 0;
};

} // namespace velmora
