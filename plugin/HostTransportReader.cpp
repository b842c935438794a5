#include "plugin/HostTransportReader.h"

namespace velmora
{
HostTransport readHostTransport (juce::AudioPlayHead* playHead)
{
    HostTransport transport;
    if (playHead == nullptr)
        return transport;

    const auto position = playHead->getPosition();
    if (! position.hasValue())
        return transport;

    if (const auto bpm = position->getBpm(); bpm.hasValue() && std::isfinite (*bpm))
        transport.bpm = *bpm;
    if (const auto ppq = position->getPpqPosition(); ppq.hasValue() && std::isfinite (*ppq))
        transport.ppqPosition = *ppq;
    transport.isPlaying = position->getIsPlaying();
    if (const auto signature = position->getTimeSignature(); signature.hasValue())
        transport.barQuarters = 4.0 * signature->numerator / std::max (1, signature->denominator);
    return transport;
}
} // namespace velmora
