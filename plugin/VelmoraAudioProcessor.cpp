#include "plugin/VelmoraAudioProcessor.h"

#include "editor/VelmoraAudioProcessorEditor.h"

#include "engine/model/FactoryPrograms.h"
#include "engine/store/JsonText.h"
#include "engine/model/Parameters.h"
#include "engine/store/StatePersistence.h"
#include "engine/store/UserShapeStore.h"

#if JUCE_USE_SSE_INTRINSICS
 #include <xmmintrin.h>
#endif

using namespace velmora;

namespace
{
bool isMonoOrStereo (const juce::AudioChannelSet& set)
{
    return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
}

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
      parameters (*this, nullptr, "PARAMS", createParameterLayout())
{
    // Reserved, so every instance holds just its tables rather than a doubled vector's worth.
    stockTables.reserve (CurveLibrary::getStockShapes().size());
    for (const auto& shape : CurveLibrary::getStockShapes())
        CurveLibrary::buildSmooth (shape.nodes, stockTables.emplace_back());
    numStockTables = static_cast<int> (stockTables.size());

    mixParam       = parameters.getRawParameterValue (ParamID::mix);
    depthParam     = parameters.getRawParameterValue (ParamID::depth);
    smoothParam    = parameters.getRawParameterValue (ParamID::smooth);
    rateParam      = parameters.getRawParameterValue (ParamID::rate);
    curveParam     = parameters.getRawParameterValue (ParamID::curve);
    bandParam      = parameters.getRawParameterValue (ParamID::band);
    dynamicParam   = parameters.getRawParameterValue (ParamID::dynamic);
    triggerParam   = parameters.getRawParameterValue (ParamID::trigger);
    lookaheadParam = parameters.getRawParameterValue (ParamID::lookahead);
    rateModParam   = parameters.getRawParameterValue (ParamID::rateMod);
    swingParam     = parameters.getRawParameterValue (ParamID::swing);
    nudgeParam     = parameters.getRawParameterValue (ParamID::nudge);
    sensitivityParam = parameters.getRawParameterValue (ParamID::sensitivity);
    holdoffParam     = parameters.getRawParameterValue (ParamID::holdoff);
    focusParam       = parameters.getRawParameterValue (ParamID::focus);
    listenParam      = parameters.getRawParameterValue (ParamID::listen);
    noteLowParam     = parameters.getRawParameterValue (ParamID::noteLow);
    noteHighParam    = parameters.getRawParameterValue (ParamID::noteHigh);
    patternParam       = parameters.getRawParameterValue (ParamID::pattern);
    patternSwitchParam = parameters.getRawParameterValue (ParamID::patternSwitch);
    patternOctaveParam = parameters.getRawParameterValue (ParamID::patternOctave);
    patternNotesParam  = parameters.getRawParameterValue (ParamID::patternNotes);

    const int firstChoice = std::clamp (static_cast<int> (curveParam->load()), 0, numStockTables - 1);
    for (int p = 0; p < numPatterns; ++p)
        patternBank.setChoice (p, firstChoice);
    activeCurve.store (stockTables[static_cast<size_t> (firstChoice)].data());
    parameters.addParameterListener (ParamID::curve, this);

    if (juce::MessageManager::existsAndIsCurrentThread())
        messageThread.store (juce::Thread::getCurrentThreadId());
    // Prompt enough for a host to compensate a lookahead change before the next bar.
    startTimer (20);
    // The framework announced the layout while the base was being built, before this one was.
    processorLayoutsChanged();
}

VelmoraAudioProcessor::~VelmoraAudioProcessor()
{
    stopTimer();
    parameters.removeParameterListener (ParamID::curve, this);
}

void VelmoraAudioProcessor::parameterChanged (const juce::String&, float newValue)
{
    if (const int pattern = curveShowsPattern.load(); pattern >= 0)
        patternBank.setChoice (pattern, static_cast<int> (newValue));
}

int VelmoraAudioProcessor::getActivePattern() const noexcept
{
    if (const int jump = jumpRequest.load(); jump >= 0)
        return jump % 16;
    // Before the first block: the pattern the first block starts on.
    const int published = shaper.publishedPattern.load (std::memory_order_relaxed);
    return published >= 0 ? published : namedPattern();
}

int VelmoraAudioProcessor::namedPattern() const noexcept
{
    return std::clamp (static_cast<int> (std::lround (patternParam->load())) - 1, 0, numPatterns - 1);
}

int VelmoraAudioProcessor::getEditedPattern() const noexcept
{
    const int edited = editedPattern.load();
    return edited >= 0 ? edited : getActivePattern();
}

void VelmoraAudioProcessor::setEditedPattern (int pattern) noexcept
{
    editedPattern.store (pattern < 0 ? -1 : PatternBank::index (pattern));
}

void VelmoraAudioProcessor::setPatternChoice (int pattern, int choice)
{
    const int p = PatternBank::index (pattern);
    const int c = std::clamp (choice, 0, numStockTables);
    patternBank.setChoice (p, c);
    if (curveShowsPattern.load() == p)
    {
        auto* control = parameters.getParameter (ParamID::curve);
        control->beginChangeGesture();
        control->setValueNotifyingHost (control->convertTo0to1 (static_cast<float> (c)));
        control->endChangeGesture();
    }
}

void VelmoraAudioProcessor::selectPattern (int pattern)
{
    const int p = PatternBank::index (pattern);
    auto* control = parameters.getParameter (ParamID::pattern);
    control->beginChangeGesture();
    control->setValueNotifyingHost (control->convertTo0to1 (static_cast<float> (p + 1)));
    control->endChangeGesture();
    selectRequest.store (p);
}

void VelmoraAudioProcessor::followActivePattern()
{
    const int active = getActivePattern();
    if (curveShowsPattern.load() == active)
        return;

    // While the control moves, its listener changes no pattern: the value is the active
    // pattern's own, and any pattern the listener could name may no longer be active.
    curveShowsPattern.store (-1);
    auto* control = parameters.getParameter (ParamID::curve);
    const int choice = patternBank.getChoice (active);
    control->setValueNotifyingHost (control->convertTo0to1 (static_cast<float> (choice)));
    curveShowsPattern.store (active);
    // A host that moved the control in between meant the pattern it now shows.
    if (const int moved = static_cast<int> (curveParam->load()); moved != choice)
        patternBank.setChoice (active, moved);

    const juce::ScopedLock held (stateLock);
    if (const auto& record = patternBank.getCustomRecord (active); record.isNotEmpty())
        parameters.state.setProperty ("customCurve", record, nullptr);
    else
        parameters.state.removeProperty ("customCurve", nullptr);
}

void VelmoraAudioProcessor::reportLatency (int samples)
{
    if (juce::Thread::getCurrentThreadId() == messageThread.load (std::memory_order_relaxed))
    {
        latencyToReport.store (-1, std::memory_order_relaxed);
        setLatencySamples (samples);
    }
    else
    {
        latencyToReport.store (samples, std::memory_order_release);
    }
}

void VelmoraAudioProcessor::timerCallback()
{
    // Plug-in wrappers may move the message loop to another thread (a host's run loop once
    // a window opens), so the thread is taken again on every tick.
    messageThread.store (juce::Thread::getCurrentThreadId(), std::memory_order_relaxed);
    if (const int samples = latencyToReport.exchange (-1, std::memory_order_acquire); samples >= 0)
        setLatencySamples (samples);
    followActivePattern();
}

bool VelmoraAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto mainOut = layouts.getMainOutputChannelSet();
    if (! isMonoOrStereo (mainOut))
        return false;

    if (layouts.getMainInputChannelSet() != mainOut)
        return false;

    if (layouts.inputBuses.size() > 1)
    {
        const auto& sidechain = layouts.inputBuses.getReference (1);
        if (sidechain.size() > 0 && ! isMonoOrStereo (sidechain))
            return false;
    }

    return true;
}

void VelmoraAudioProcessor::processorLayoutsChanged()
{
    mainChannelsUsed.store (std::min (2, getMainBusNumInputChannels()), std::memory_order_relaxed);
    const auto* sidechainBus = getBusCount (true) > 1 ? getBus (true, 1) : nullptr;
    const bool sidechainOn = sidechainBus != nullptr && sidechainBus->isEnabled();
    sidechainChannelsUsed.store (sidechainOn ? std::min (2, sidechainBus->getNumberOfChannels()) : 0,
                                 std::memory_order_relaxed);
    sidechainFirstChannel.store (sidechainOn ? getChannelIndexInProcessBlockBuffer (true, 1, 0) : 0,
                                 std::memory_order_relaxed);
}

void VelmoraAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    shaper.prepare (sampleRate, maximumExpectedSamplesPerBlock, getTotalNumOutputChannels(),
                    wrapperType == wrapperType_Standalone);
    latencyToReport.store (-1);
    setLatencySamples (0);
}

void VelmoraAudioProcessor::reset()
{
    shaper.reset();
}

HostTransport VelmoraAudioProcessor::readTransport() const
{
    HostTransport transport;
    auto* hostPlayHead = getPlayHead();
    if (hostPlayHead == nullptr)
        return transport;

    const auto position = hostPlayHead->getPosition();
    if (! position.hasValue())
        return transport;

    // A host value that is not a finite number counts as not given.
    if (const auto bpm = position->getBpm(); bpm.hasValue() && std::isfinite (*bpm))
        transport.bpm = *bpm;
    if (const auto ppq = position->getPpqPosition(); ppq.hasValue() && std::isfinite (*ppq))
        transport.ppqPosition = *ppq;
    transport.isPlaying = position->getIsPlaying();
    if (const auto signature = position->getTimeSignature(); signature.hasValue())
        transport.barQuarters = 4.0 * signature->numerator / std::max (1, signature->denominator);
    return transport;
}

ShaperSettings VelmoraAudioProcessor::readSettings() noexcept
{
    ShaperSettings settings;
    settings.mix = mixParam->load();
    settings.depth = depthParam->load();
    settings.smooth = smoothParam->load();
    settings.rate = rateParam->load();
    settings.rateMod = rateModParam->load();
    settings.swing = swingParam->load();
    settings.nudge = nudgeParam->load();
    settings.patterns.tables = &patternBank.audioTables();
    settings.patterns.pattern = patternParam->load();
    settings.patterns.switchPoint = patternSwitchParam->load();
    settings.patterns.octave = patternOctaveParam->load();
    settings.patterns.selectOnly = patternNotesParam->load() > 0.5f;
    if (jumpRequest.load (std::memory_order_relaxed) >= 0)
        if (const int jump = jumpRequest.exchange (-1); jump >= 0)
        {
            settings.patterns.jumpTo = jump % 16;
            settings.patterns.jumpParameter = jump / 16;
        }
    settings.patterns.select = selectRequest.load (std::memory_order_relaxed) >= 0 ? selectRequest.exchange (-1) : -1;
    settings.band = bandParam->load();
    settings.dynamic = dynamicParam->load() > 0.5f;
    settings.trigger = triggerParam->load();
    settings.lookaheadMs = lookaheadParam->load();
    settings.sensitivity = sensitivityParam->load();
    settings.holdoffMs = holdoffParam->load();
    settings.focus = focusParam->load();
    settings.listen = listenParam->load() > 0.5f;
    settings.noteLow = noteLowParam->load();
    settings.noteHigh = noteHighParam->load();
    return settings;
}

void VelmoraAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const DenormalsFlushed denormalsFlushed;
    const int bufferChannels = buffer.getNumChannels();

    // Bus views: the first two channels of the main bus, processed in place, and of the
    // sidechain when it is enabled.
    ShaperBuses buses;
    buses.numSamples = buffer.getNumSamples();
    buses.numMain = std::min (mainChannelsUsed.load (std::memory_order_relaxed), bufferChannels);
    for (int c = 0; c < buses.numMain; ++c)
        buses.main[static_cast<size_t> (c)] = buffer.getWritePointer (c);

    if (const int sidechainChannels = sidechainChannelsUsed.load (std::memory_order_relaxed); sidechainChannels > 0)
    {
        const int first = sidechainFirstChannel.load (std::memory_order_relaxed);
        buses.numSidechain = std::clamp (sidechainChannels, 0, bufferChannels - first);
        for (int c = 0; c < buses.numSidechain; ++c)
            buses.sidechain[static_cast<size_t> (c)] = buffer.getReadPointer (first + c);
    }
    sidechainConnected.store (buses.numSidechain > 0, std::memory_order_relaxed);

    const auto transport = readTransport();
    barQuarters.store (static_cast<float> (transport.barQuarters), std::memory_order_relaxed);

    const int latency = shaper.getLatencySamples();
    shaper.process (buses, midi, transport, readSettings());
    activeCurve.store (patternBank.audioTables().playingTables()[shaper.getActivePattern()], std::memory_order_relaxed);
    if (shaper.getLatencySamples() != latency)
        reportLatency (shaper.getLatencySamples());
}

juce::AudioProcessorEditor* VelmoraAudioProcessor::createEditor()
{
    return new VelmoraAudioProcessorEditor (*this);
}

void VelmoraAudioProcessor::setCustomCurve (const juce::var& nodes, const juce::var& options, bool fromPage, int pattern)
{
    std::vector<CurveNode> list;
    if (const auto* elements = nodes.getArray())
    {
        list.reserve (static_cast<size_t> (elements->size()));
        // Not-a-number coordinates cannot come from JSON, but any caller's count as 0.
        const auto coordinate = [] (const juce::var& v)
        {
            const auto value = static_cast<float> (static_cast<double> (v));
            return std::isfinite (value) ? std::clamp (value, 0.0f, 1.0f) : 0.0f;
        };
        for (const auto& element : *elements)
        {
            if (element.isArray())
                list.push_back (element.size() >= 2 ? CurveNode { coordinate (element[0]), coordinate (element[1]) }
                                                    : CurveNode {});
            else
                list.push_back ({ coordinate (element.getProperty ("x", 0.0)), coordinate (element.getProperty ("y", 0.0)) });
        }
    }

    // Only the text "step" makes a gate; no other value is turned into text, since a
    // caller's not-a-number has no text form.
    const auto interp = options.isObject() ? options.getProperty ("interp", {}) : juce::var();
    const bool step = interp.isString() && interp.toString() == "step";
    if (list.size() < 2)
        return;

    const int target = pattern < 0 ? getEditedPattern() : PatternBank::index (pattern);
    const juce::ScopedLock held (stateLock);
    std::sort (list.begin(), list.end(), [] (const CurveNode& a, const CurveNode& b) { return a.x < b.x; });

    auto* record = new juce::DynamicObject();
    record->setProperty ("nodes", nodes);
    record->setProperty ("interp", step ? "step" : "smooth");
    // Such values as a caller's undefined or a method count as 0 above and are recorded as
    // null, which counts the same: the record always reads back, and plays the same curve.
    const auto text = JsonText::write (juce::var (record), false, 15);
    patternBank.setCustom (target, list, step, text);
    // The root keeps the active pattern's record, the one an earlier velmora plays.
    if (target == getActivePattern())
        parameters.state.setProperty ("customCurve", text, nullptr);
    customCurveStamp = { customCurveStamp.revision + 1, fromPage };
}

juce::var VelmoraAudioProcessor::getCustomCurve (int pattern) const
{
    const juce::ScopedLock held (stateLock);
    const auto& text = patternBank.getCustomRecord (pattern < 0 ? getEditedPattern() : pattern);
    return text.isNotEmpty() ? JsonText::read (text) : juce::var();
}

VelmoraAudioProcessor::CustomCurveStamp VelmoraAudioProcessor::getCustomCurveStamp() const
{
    const juce::ScopedLock held (stateLock);
    return customCurveStamp;
}

juce::var VelmoraAudioProcessor::getShapeNodes (int index) const
{
    const auto& shapes = CurveLibrary::getStockShapes();
    const auto& shape = shapes[static_cast<size_t> (std::clamp (index, 0, numStockTables - 1))];
    juce::Array<juce::var> result;
    for (const auto& node : shape.nodes)
        result.add (juce::Array<juce::var> { static_cast<double> (node.x), static_cast<double> (node.y) });
    return result;
}

int VelmoraAudioProcessor::getNumPrograms()
{
    return static_cast<int> (getFactoryPrograms().size());
}

int VelmoraAudioProcessor::getCurrentProgram()
{
    return currentProgram;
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
    const auto& program = programs[static_cast<size_t> (index)];

    // The gate is published before the parameters switch the curve to "Custom", so no block
    // in between can play the previous custom curve (or the first stock shape) as the gate.
    // A program is a curve of its own: every pattern plays it, from pattern 1 on.
    juce::var gate;
    if (! program.gatePattern.empty())
    {
        auto* record = new juce::DynamicObject();
        record->setProperty ("nodes", gateNodes (program.gatePattern));
        record->setProperty ("interp", "step");
        gate = juce::var (record);
    }
    setAllPatterns (program.curve, gate);

    const std::pair<const char*, float> values[] {
        { ParamID::mix, program.mix },
        { ParamID::depth, program.depth },
        { ParamID::smooth, program.smooth },
        { ParamID::band, program.band },
        { ParamID::swing, program.swing },
        { ParamID::nudge, program.nudge },
        { ParamID::lookahead, program.lookahead },
        { ParamID::rate, static_cast<float> (program.rate) },
        { ParamID::curve, static_cast<float> (program.curve) },
        { ParamID::trigger, static_cast<float> (program.trigger) },
        { ParamID::rateMod, static_cast<float> (program.rateMod) },
        { ParamID::dynamic, program.dynamic ? 1.0f : 0.0f },
    };
    // As if the user had moved each control, so the host records and shows the change.
    for (const auto& [id, value] : values)
        if (auto* parameter = parameters.getParameter (id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    for (const auto* id : detectorParameterIds)
        if (auto* parameter = parameters.getParameter (id))
            parameter->setValueNotifyingHost (parameter->getDefaultValue());
    for (const auto* id : patternParameterIds)
        if (auto* parameter = parameters.getParameter (id))
            parameter->setValueNotifyingHost (parameter->getDefaultValue());
    requestJump (0);
}

void VelmoraAudioProcessor::requestJump (int pattern) noexcept
{
    jumpRequest.store (PatternBank::index (pattern) + 16 * namedPattern());
}

void VelmoraAudioProcessor::setAllPatterns (int choice, const juce::var& customRecord)
{
    if (customRecord.isObject())
        for (int p = 0; p < numPatterns; ++p)
            setCustomCurve (customRecord["nodes"], customRecord, false, p);
    for (int p = 0; p < numPatterns; ++p)
        patternBank.setChoice (p, std::clamp (choice, 0, numStockTables));
}

juce::ValueTree VelmoraAudioProcessor::stateToSave()
{
    auto state = parameters.copyState();
    const int active = getActivePattern();
    if (auto curve = state.getChildWithProperty ("id", ParamID::curve); curve.isValid())
        curve.setProperty ("value", static_cast<float> (patternBank.getChoice (active)), nullptr);
    if (const auto& record = patternBank.getCustomRecord (active); record.isNotEmpty())
        state.setProperty ("customCurve", record, nullptr);
    else
        state.removeProperty ("customCurve", nullptr);

    // After the parameters, so a blob cut short loses its patterns before anything else.
    juce::ValueTree patterns { StatePersistence::patternsTag };
    patterns.setProperty ("active", active + 1, nullptr);
    for (int p = 0; p < numPatterns; ++p)
    {
        StatePersistence::PatternRecord record;
        record.curve = patternBank.getChoice (p);
        if (const auto& text = patternBank.getCustomRecord (p); text.isNotEmpty())
            record.custom = JsonText::read (text);
        patterns.setProperty (StatePersistence::patternAttribute (p), StatePersistence::writePatternRecord (record), nullptr);
    }
    state.removeChild (state.getChildWithName (StatePersistence::patternsTag), nullptr);
    state.appendChild (patterns, nullptr);
    return state;
}

void VelmoraAudioProcessor::restorePatterns (const juce::ValueTree& restored)
{
    // The root's curve is the active pattern's (an earlier velmora may have changed it since
    // the records were written), and the curve of any pattern without a usable record: a
    // project from before the bank opens with every pattern a copy of its curve.
    const int rootChoice = std::clamp (static_cast<int> (curveParam->load()), 0, numStockTables);
    const auto& rootText = restored.getProperty ("customCurve");
    const auto rootRecord = rootText.isString() ? JsonText::read (rootText.toString()) : juce::var();

    const auto saved = restored.getChildWithName (StatePersistence::patternsTag);
    int active = std::clamp (static_cast<int> (std::lround (patternParam->load())) - 1, 0, numPatterns - 1);
    if (const auto text = saved.getProperty ("active").toString(); text.containsOnly ("0123456789")
                                                                              && text.length() > 0 && text.length() <= 2)
        if (const int number = text.getIntValue(); number >= 1 && number <= numPatterns)
            active = number - 1;

    for (int p = 0; p < numPatterns; ++p)
    {
        StatePersistence::PatternRecord record { rootChoice, rootRecord };
        if (p != active)
            if (const auto read = StatePersistence::readPatternRecord (saved.getProperty (StatePersistence::patternAttribute (p)),
                                                                       numStockTables + 1))
                record = *read;
        if (record.custom.isObject())
            setCustomCurve (record.custom["nodes"], record.custom, false, p);
        else
            patternBank.forgetRecord (p);
        patternBank.setChoice (p, record.curve);
    }

    requestJump (active);
    curveShowsPattern.store (active);
    if (const auto& text = patternBank.getCustomRecord (active); text.isNotEmpty())
        parameters.state.setProperty ("customCurve", text, nullptr);
    else
        parameters.state.removeProperty ("customCurve", nullptr);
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

EditorSize VelmoraAudioProcessor::getEditorSize() const
{
    const juce::ScopedLock held (stateLock);
    return EditorSize::readFrom (parameters.state);
}

void VelmoraAudioProcessor::setEditorSize (int width, int height)
{
    const juce::ScopedLock held (stateLock);
    EditorSize::clamped (width, height).writeTo (parameters.state);
}

void VelmoraAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const juce::ScopedLock held (stateLock);
    const auto state = stateToSave();
    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void VelmoraAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = StatePersistence::readBlob (data, sizeInBytes);
    if (xml == nullptr)
        return;

    auto restored = juce::ValueTree::fromXml (*xml);
    const juce::ScopedLock held (stateLock);
    StatePersistence::cleanRestoredTree (restored);
    // Stored as it will be used, so the next save holds no value the window could not take.
    EditorSize::readFrom (restored).writeTo (restored);
    parameters.replaceState (restored);
    StatePersistence::writeBackParameterValues (parameters);

    // Every pattern's custom curve is rebuilt from its record; a pattern without one keeps
    // the custom curve it had.
    restorePatterns (restored);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VelmoraAudioProcessor();
}
