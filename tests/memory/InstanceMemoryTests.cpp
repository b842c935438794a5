// What velmora costs a host in resident memory: the built VST3 loaded through JUCE's hosting,
// one instance and then a hundred in one process, each prepared at 48 kHz / 512 and playing.
#include "tests/host/RollingTransport.h"
#include "tests/memory/ProcessMemory.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <iomanip>

namespace
{
using velmora::test::mib;
using velmora::test::residentMemory;

struct PlayingInstance
{
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<velmora::test::RollingTransport> transport;
};

// Loads one instance, prepares it as a host does and plays a few blocks of a steady level.
PlayingInstance loadAndPlay (juce::VST3PluginFormat& format, const juce::PluginDescription& description)
{
    juce::String error;
    PlayingInstance instance { format.createInstanceFromDescription (description, 48000.0, 512, error),
                               std::make_unique<velmora::test::RollingTransport> (120.0) };
    if (instance.plugin == nullptr)
    {
        ADD_FAILURE() << error;
        return instance;
    }
    auto& plugin = *instance.plugin;
    plugin.setPlayHead (instance.transport.get());
    plugin.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (plugin.getTotalNumInputChannels(), 512);
    juce::MidiBuffer midi;
    for (int block = 0; block < 40; ++block)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5f, 512);
        plugin.processBlock (buffer, midi);
        instance.transport->advance (512);
    }
    return instance;
}

TEST (InstanceMemory, OneAndAHundredInstancesInOneProcess)
{
    const auto baseline = residentMemory();
    const auto heapBaseline = velmora::test::heapInUseBytes();

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, VELMORA_VST3_BUNDLE);
    ASSERT_EQ (found.size(), 1);

    std::vector<PlayingInstance> instances;
    instances.push_back (loadAndPlay (format, *found[0]));
    ASSERT_NE (instances.back().plugin, nullptr);
    const auto one = residentMemory();
    const auto heapOne = velmora::test::heapInUseBytes();

    while (instances.size() < 100)
    {
        instances.push_back (loadAndPlay (format, *found[0]));
        ASSERT_NE (instances.back().plugin, nullptr);
    }
    const auto hundred = residentMemory();
    const auto heapHundred = velmora::test::heapInUseBytes();

    // The module's code and data are paid once, with the first instance; the marginal cost is
    // what every further instance on a track adds.
    const double perInstanceKiB = static_cast<double> (hundred.rssKiB - baseline.rssKiB) / 100.0;
    const double marginalKiB = static_cast<double> (hundred.rssKiB - one.rssKiB) / 99.0;
    std::ostringstream report;
    report << std::fixed << std::setprecision (1)
           << "velmora VST3 in a JUCE host, 48 kHz / 512, playing, no editor (RSS from /proc/self/smaps_rollup)\n"
           << "  host before loading:    " << mib (baseline.rssKiB) << " MiB\n"
           << "  with 1 instance:        " << mib (one.rssKiB) << " MiB  (+" << mib (one.rssKiB - baseline.rssKiB) << " MiB)\n"
           << "  with 100 instances:     " << mib (hundred.rssKiB) << " MiB  (+" << mib (hundred.rssKiB - baseline.rssKiB) << " MiB)\n"
           << "  per instance, (RSS100 - baseline) / 100: " << perInstanceKiB << " KiB\n"
           << "  per further instance, (RSS100 - RSS1) / 99: " << marginalKiB << " KiB\n"
           << "  of which the C heap (mallinfo2 in use): " << static_cast<double> (heapHundred - heapOne) / 99.0 / 1024.0
           << " KiB per further instance, " << static_cast<double> (heapOne - heapBaseline) / 1024.0 << " KiB for the first\n";
    velmora::test::publishReport ("vst3-instances", report.str());

    // Most of an instance here is the host's: JUCE's VST3 hosting keeps parameter-change queues
    // of about 600 KiB per instance; velmora's own processor is about 110 KiB (see the
    // in-process figure). A leak while it plays or a large per-instance copy would go beyond.
    EXPECT_LT (marginalKiB, 1100.0);

    for (auto& instance : instances)
    {
        instance.plugin->releaseResources();
        instance.plugin->setPlayHead (nullptr);
    }
}
} // namespace
