// The dynamic-mode level factor, 1 + 0.55 tanh(20 log10(r) / 9), per sample: evaluated with
// the library's log10 and tanh, and read from the table the gain stage uses instead. The
// tests check that the two agree to within float rounding.
#include "engine/dsp/GainStage.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
// Ratios of a fast to a slow envelope as music produces them: mostly near 1, sometimes far off.
std::vector<float> ratios()
{
    std::mt19937 random { 3 };
    std::lognormal_distribution<float> spread { 0.0f, 0.6f };
    std::vector<float> r (4096);
    for (auto& v : r)
        v = spread (random);
    return r;
}

void levelFactorFromFormula (benchmark::State& state)
{
    const auto r = ratios();
    float sum = 0.0f;
    for (auto _ : state)
        for (float v : r)
        {
            const float f = 1.0f + 0.55f * std::tanh (20.0f * std::log10 (std::max (v, 0.0001f)) / 9.0f);
            sum += std::max (std::min (f, 1.3f), 0.35f);
        }
    benchmark::DoNotOptimize (sum);
    state.counters["ns_per_sample"] = benchmark::Counter (static_cast<double> (state.iterations()) * 4096.0,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void levelFactorFromTable (benchmark::State& state)
{
    const auto r = ratios();
    velmora::GainStage stage;
    stage.levelSlow = 1.0f;
    float sum = 0.0f;
    for (auto _ : state)
        for (float v : r)
        {
            stage.levelFast = v;
            sum += stage.levelFactorTarget();
        }
    benchmark::DoNotOptimize (sum);
    state.counters["ns_per_sample"] = benchmark::Counter (static_cast<double> (state.iterations()) * 4096.0,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (levelFactorFromFormula);
BENCHMARK (levelFactorFromTable);
