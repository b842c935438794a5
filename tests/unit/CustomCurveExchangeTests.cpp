// Hand-over of custom curve tables from the message thread to the audio thread: any number
// of publications per block, and every block reads one complete table.
#include "engine/handover/CustomCurveExchange.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace
{
using velmora::CustomCurveExchange;

void publishConstant (CustomCurveExchange& exchange, float value, bool step = false)
{
    auto& curve = exchange.bufferToWrite();
    curve.table.fill (value);
    curve.isStep = step;
    exchange.publish();
}
} // namespace

TEST (CustomCurveExchange, NothingUntilFirstPublication)
{
    CustomCurveExchange exchange;
    EXPECT_EQ (exchange.acquire(), nullptr);
    EXPECT_EQ (exchange.acquire(), nullptr);
}

TEST (CustomCurveExchange, ReaderGetsTheNewestAndKeepsItUntilTheNext)
{
    CustomCurveExchange exchange;
    publishConstant (exchange, 0.25f, true);
    const auto* first = exchange.acquire();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->table[0], 0.25f);
    EXPECT_TRUE (first->isStep);

    // Nothing new: the same curve again.
    EXPECT_EQ (exchange.acquire(), first);

    // Several publications before the next block: only the last one counts, and none of
    // them wrote into the table the reader holds.
    for (float v : { 0.5f, 0.6f, 0.7f, 0.8f })
        publishConstant (exchange, v);
    EXPECT_EQ (first->table[0], 0.25f);
    const auto* latest = exchange.acquire();
    ASSERT_NE (latest, nullptr);
    EXPECT_EQ (latest->table[2047], 0.8f);
    EXPECT_FALSE (latest->isStep);
}

// A writer publishing as fast as it can while "blocks" read: every block must see one whole
// table (all entries equal, as each published table is constant), and never an older
// table than the block before it.
TEST (CustomCurveExchange, StressEveryBlockReadsOneCompleteTable)
{
    CustomCurveExchange exchange;
    std::atomic<bool> stop { false };
    std::atomic<int> published { 0 };

    std::thread writer ([&]
    {
        for (int n = 1; ! stop.load (std::memory_order_relaxed); ++n)
        {
            publishConstant (exchange, static_cast<float> (n), (n & 1) != 0);
            published.store (n, std::memory_order_relaxed);
        }
    });

    int torn = 0, wentBack = 0, blocksWithCurve = 0;
    float previous = 0.0f;
    while (published.load (std::memory_order_relaxed) < 20000 || blocksWithCurve < 20000)
    {
        const auto* curve = exchange.acquire();
        if (curve == nullptr)
            continue;
        ++blocksWithCurve;
        const float first = curve->table[0];
        // Read the whole table twice, as a block reads it sample by sample.
        for (int pass = 0; pass < 2; ++pass)
            for (float v : curve->table)
                torn += v != first ? 1 : 0;
        torn += curve->isStep != ((static_cast<int> (first) & 1) != 0) ? 1 : 0;
        wentBack += first < previous ? 1 : 0;
        previous = first;
    }
    stop = true;
    writer.join();

    EXPECT_EQ (torn, 0);
    EXPECT_EQ (wentBack, 0);
    EXPECT_GT (previous, 0.0f);
}
