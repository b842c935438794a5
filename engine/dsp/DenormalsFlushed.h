#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#if JUCE_USE_SSE_INTRINSICS
 #include <xmmintrin.h>
#endif

namespace velmora
{
// Denormals flushed to zero for one block, as juce::ScopedNoDenormals does, except that the
// status register is left alone when the host has set the flags already, as most do on their
// audio threads: each write of it costs some 10 ns, a tenth of what a 32-frame block costs in
// all.
#if JUCE_USE_SSE_INTRINSICS
class DenormalsFlushed
{
public:
    DenormalsFlushed() noexcept
    {
        if ((previous & flushFlags) != flushFlags)
        {
            _mm_setcsr (previous | flushFlags);
            restore = true;
        }
    }

    ~DenormalsFlushed()
    {
        if (restore)
            _mm_setcsr (previous);
    }

    DenormalsFlushed (const DenormalsFlushed&) = delete;
    DenormalsFlushed& operator= (const DenormalsFlushed&) = delete;

private:
    static constexpr unsigned flushFlags = 0x8040; // flush to zero, denormals are zero
    const unsigned previous = _mm_getcsr();
    bool restore = false;
};
#else
using DenormalsFlushed = juce::ScopedNoDenormals;
#endif
} // namespace velmora
