#include "plugin/VelmoraAudioProcessor.h"

#include "engine/dsp/DenormalsFlushed.h"
#include "engine/dsp/VolumeShaper.h"
#include "engine/model/CurveLibrary.h"
#include "engine/model/FactoryPrograms.h"
#include "engine/store/UserShapeStore.h"
#include "plugin/HostTransportReader.h"
#include "plugin/ProgramLoader.h"
#include "plugin/ProjectState.h"

using namespace velmora;

namespace
{
// Reserved, so every instance holds just its tables rather than a doubled vector's worth.
std::vector<CurveTable> makeStockTables()
{
    std::vector<CurveTable> tables;
    tables.reserve (CurveLibrary::getStockShapes().size());
    for (const auto& shape : CurveLibrary::getStockShapes())
        CurveLibrary::buildSmooth (shape.nodes, tables.emplace_back());
    return tables;
}
} // namespace

juce::AudioProcessor::BusesProperties VelmoraAudioProcessor::makeBuses()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
        .withInput ("Sidechain", juce::AudioChannelSet::stereo(), false);
}

VelmoraAudioProcessor::VelmoraAudioProcessor()
    : juce::AudioProcessor (makeBuses()),
      parameters (*this, nullptr, "PARAMS", createParameterLayout()),
      stockTables (makeStockTables()),
      shaper (std::make_unique<VolumeShaper>()),
      patterns (parameters, stockTables, shaper->publishedPattern, stateLock)
{
    // Before any block, the window shows the curve the first one plays.
    shaper->getLiveCapture().activeCurve.store (patterns.chosenTable (patterns.getActivePattern()));
    // Prompt enough for a host to compensate a lookahead change before the next bar.
    startTimer (20);
    // The framework announced the layout while the base was being built, before this one was.
    processorLayoutsChanged();
}

VelmoraAudioProcessor::~VelmoraAudioProcessor()
{
    stopTimer();
}

void VelmoraAudioProcessor::timerCallback()
{
    latency.messageThreadTick();
    patterns.followActivePattern();
    // The Rate control moved after the Cycle control chose: the Cycle control shows "Rate".
    if (shaper->rateOverridesCycle.load (std::memory_order_relaxed))
        if (auto* cycle = parameters.getParameter (idOf (Param::cycle)); cycle->getValue() > 0.0f)
            cycle->setValueNotifyingHost (0.0f);
}

void VelmoraAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    shaper->prepare (sampleRate, maximumExpectedSamplesPerBlock, getTotalNumOutputChannels(), wrapperType == wrapperType_Standalone);
    latency.prepared();
}

void VelmoraAudioProcessor::reset()
{
    shaper->reset();
}

void VelmoraAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const DenormalsFlushed denormalsFlushed;

    // This block's settings, each parameter read once, in the parameters' own units.
    const auto& p = parameterValues;
    ShaperSettings settings;
    settings.mix = p[Param::mix];
    settings.depth = p[Param::depth];
    settings.smooth = p[Param::smooth];
    settings.rate = p[Param::rate];
    settings.rateMod = p[Param::rateMod];
    settings.swing = p[Param::swing];
    settings.nudge = p[Param::nudge];
    settings.patterns.tables = &patterns.audioTables();
    settings.patterns.pattern = p[Param::pattern];
    settings.patterns.switchPoint = p[Param::patternSwitch];
    settings.patterns.octave = p[Param::patternOctave];
    settings.patterns.selectOnly = p.isOn (Param::patternNotes);
    patterns.takeBlockRequests (settings.patterns);
    settings.band = p[Param::band];
    settings.dynamic = p.isOn (Param::dynamic);
    settings.trigger = p[Param::trigger];
    settings.lookaheadMs = p[Param::lookahead];
    settings.sensitivity = p[Param::sensitivity];
    settings.holdoffMs = p[Param::holdoff];
    settings.focus = p[Param::focus];
    settings.listen = p.isOn (Param::listen);
    settings.noteLow = p[Param::noteLow];
    settings.noteHigh = p[Param::noteHigh];
    settings.cycle = p[Param::cycle];
    settings.hzMode = p.isOn (Param::rateMode);
    settings.rateHz = p[Param::rateHz];
    settings.loopAfterTrigger = p.isOn (Param::afterTrigger);
    settings.ignoreWhileRunning = p.isOn (Param::retrigger);

    const int latencyBefore = shaper->getLatencySamples();
    shaper->process (buses.viewsOf (buffer), midi, readHostTransport (getPlayHead()), settings);
    if (shaper->getLatencySamples() != latencyBefore)
        latency.report (shaper->getLatencySamples());
}

const float* VelmoraAudioProcessor::getActiveCurve() const noexcept
{
    return shaper->getLiveCapture().activeCurve.load (std::memory_order_relaxed);
}

bool VelmoraAudioProcessor::isSidechainConnected() const noexcept
{
    return shaper->getLiveCapture().sidechainConnected.load (std::memory_order_relaxed);
}

float VelmoraAudioProcessor::getBarQuarters() const noexcept
{
    return shaper->getLiveCapture().barQuarters.load (std::memory_order_relaxed);
}

juce::var VelmoraAudioProcessor::getShapeNodes (int index) const
{
    const auto& shapes = CurveLibrary::getStockShapes();
    const auto& shape = shapes[static_cast<size_t> (std::clamp (index, 0, getNumStockTables() - 1))];
    juce::Array<juce::var> result;
    for (const auto& node : shape.nodes)
        result.add (juce::Array<juce::var> { static_cast<double> (node.x), static_cast<double> (node.y) });
    return result;
}

int VelmoraAudioProcessor::getNumPrograms()
{
    return static_cast<int> (getFactoryPrograms().size());
}

const juce::String VelmoraAudioProcessor::getProgramName (int index)
{
    const auto& programs = getFactoryPrograms();
    return static_cast<size_t> (static_cast<unsigned> (index)) < programs.size() ? programs[static_cast<size_t> (index)].name
                                                                                : juce::String();
}

void VelmoraAudioProcessor::setCurrentProgram (int index)
{
    const auto& programs = getFactoryPrograms();
    if (static_cast<size_t> (static_cast<unsigned> (index)) >= programs.size())
        return;

    currentProgram = index;
    loadFactoryProgram (programs[static_cast<size_t> (index)], parameters, patterns);
    presets.programLoaded (programs[static_cast<size_t> (index)].name);
}

void VelmoraAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const juce::ScopedLock held (stateLock);
    ProjectState::save (parameters, patterns, destData);
}

void VelmoraAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const juce::ScopedLock held (stateLock);
    ProjectState::restore (data, sizeInBytes, parameters, patterns);
}

juce::File VelmoraAudioProcessor::getUserShapesFile()
{
    return UserShapeStore::getUserShapesFile();
}

juce::var VelmoraAudioProcessor::getUserShapes() const
{
    return UserShapeStore::getUserShapes();
}

void VelmoraAudioProcessor::setUserShapes (const juce::var& list)
{
    UserShapeStore::setUserShapes (list);
}
