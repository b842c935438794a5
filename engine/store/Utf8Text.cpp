#include "engine/store/Utf8Text.h"

namespace velmora::Utf8Text
{
bool isWellFormed (const juce::uint8* bytes, size_t size) noexcept
{
    for (size_t i = 0; i < size;)
    {
        const juce::uint8 lead = bytes[i];
        int extra = 0;
        juce::uint32 minimum = 0, codePoint = lead;
        if (lead < 0x80)           { extra = 0; }
        else if ((lead >> 5) == 6) { extra = 1; minimum = 0x80;    codePoint = lead & 0x1fu; }
        else if ((lead >> 4) == 14) { extra = 2; minimum = 0x800;   codePoint = lead & 0x0fu; }
        else if ((lead >> 3) == 30) { extra = 3; minimum = 0x10000; codePoint = lead & 0x07u; }
        else                       { return false; }

        if (size - i <= static_cast<size_t> (extra))
            return false;
        for (int k = 1; k <= extra; ++k)
        {
            const juce::uint8 next = bytes[i + static_cast<size_t> (k)];
            if ((next >> 6) != 2)
                return false;
            codePoint = (codePoint << 6) | (next & 0x3fu);
        }
        if (extra > 0 && (codePoint < minimum || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff)))
            return false;
        i += static_cast<size_t> (extra) + 1;
    }
    return true;
}
} // namespace velmora::Utf8Text
