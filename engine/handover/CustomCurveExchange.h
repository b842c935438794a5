#pragma once

#include "engine/dsp/CurveTable.h"

#include <array>
#include <atomic>
#include <cstddef>

namespace velmora
{
// Hands custom curve tables from the message thread to the audio thread without locks.
//
// Three buffers: the writer fills its own, then swaps it into the hand-over slot; the
// audio thread, at block start, swaps a freshly handed-over buffer for the one it held.
// Neither side ever touches the buffer the other one owns, so the writer may publish any
// number of curves while a block plays one table from start to end.
class CustomCurveExchange
{
public:
    struct Curve
    {
        CurveTable table {};
        bool isStep = false; // travels with its table, so the audio thread never pairs them wrongly
    };

    // Writer (message thread only): fill this, then publish().
    Curve& bufferToWrite() noexcept { return customTables[static_cast<size_t> (customWriteIndex)]; }

    void publish() noexcept
    {
        lastPublished = customWriteIndex;
        const int previous = publishedCustomTable.exchange (customWriteIndex | freshFlag, std::memory_order_acq_rel);
        customWriteIndex = previous & indexMask;
    }

    // Writer: the curve published last, null before the first. The writer is handed its
    // buffer back only after publishing a newer one, so it stays unchanged until then.
    const Curve* latest() const noexcept
    {
        return lastPublished >= 0 ? &customTables[static_cast<size_t> (lastPublished)] : nullptr;
    }

    // Reader (audio thread only), once per block: the newest published curve, or null
    // while none has ever been published. The result stays valid and unchanged until the
    // reader's next call.
    const Curve* acquire() noexcept
    {
        if ((publishedCustomTable.load (std::memory_order_relaxed) & freshFlag) != 0)
        {
            const int handed = publishedCustomTable.exchange (readIndex, std::memory_order_acq_rel);
            readIndex = handed & indexMask;
            hasCurve = true;
        }
        return hasCurve ? &customTables[static_cast<size_t> (readIndex)] : nullptr;
    }

private:
    static constexpr int freshFlag = 4;
    static constexpr int indexMask = 3;

    std::array<Curve, 3> customTables {};
    int customWriteIndex = 0;                       // writer's buffer
    int lastPublished = -1;                         // writer's: the buffer it published last
    std::atomic<int> publishedCustomTable { 1 };    // hand-over slot: buffer index, plus freshFlag until taken
    int readIndex = 2;                              // reader's buffer
    bool hasCurve = false;                          // reader has taken at least one curve
};
} // namespace velmora
