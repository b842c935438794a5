// Which channel layouts velmora accepts: main in equal to main out, mono or stereo, and
// an optional mono or stereo sidechain.
#include "plugin/VelmoraAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
using Set = juce::AudioChannelSet;

// One row of the table: a layout a host might ask for, and whether the processor should take it.
struct LayoutCase
{
    const char* what;
    Set mainIn, mainOut;
    // Differs from Set::disabled(), which keeps the second input bus in the list but gives it no
    // channels.
    std::optional<Set> sidechain; // nullopt: the host offers no second input bus
    bool accepted;
};

// Bus order carries the meaning: input 0 is the main input and input 1 the sidechain, so the main
// input has to be added first.
juce::AudioProcessor::BusesLayout makeLayout (const LayoutCase& c)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (c.mainIn);
    if (c.sidechain)
        layout.inputBuses.add (*c.sidechain);
    layout.outputBuses.add (c.mainOut);
    return layout;
}
} // namespace

TEST (BusLayout, AcceptedAndRefused)
{
    // The refused rows each break one rule. Surround has equal input and output, so equality alone
    // is not enough, and with everything disabled the two sides also match but there is no main
    // bus to process.
    const LayoutCase cases[] {
        { "stereo, sidechain off",        Set::stereo(), Set::stereo(), Set::disabled(),   true },
        { "stereo, no sidechain bus",     Set::stereo(), Set::stereo(), std::nullopt,      true },
        { "stereo, mono sidechain",       Set::stereo(), Set::stereo(), Set::mono(),       true },
        { "stereo, stereo sidechain",     Set::stereo(), Set::stereo(), Set::stereo(),     true },
        { "mono, sidechain off",          Set::mono(),   Set::mono(),   Set::disabled(),   true },
        { "mono, stereo sidechain",       Set::mono(),   Set::mono(),   Set::stereo(),     true },
        { "stereo in, mono out",          Set::stereo(), Set::mono(),   Set::disabled(),   false },
        { "mono in, stereo out",          Set::mono(),   Set::stereo(), Set::disabled(),   false },
        { "three-channel sidechain",      Set::stereo(), Set::stereo(), Set::createLCR(),  false },
        { "surround main",                Set::create5point1(), Set::create5point1(), Set::disabled(), false },
        { "no main output",               Set::disabled(), Set::disabled(), Set::disabled(), false },
        { "no main input",                Set::disabled(), Set::stereo(), Set::disabled(), false },
    };

    // One processor serves all rows, since asking whether a layout is supported does not apply it.
    VelmoraAudioProcessor processor;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (processor.isBusesLayoutSupported (makeLayout (c)), c.accepted);
    }
}

TEST (BusLayout, DeclaredBuses)
{
    VelmoraAudioProcessor processor;
    // true asks for input buses, false for output buses. A wrong count ends the test before any
    // bus is looked up.
    ASSERT_EQ (processor.getBusCount (true), 2);
    ASSERT_EQ (processor.getBusCount (false), 1);

    struct BusCase { bool input; int index; const char* name; Set defaultLayout; bool enabled; };
    for (const auto& b : { BusCase { true, 0, "Input", Set::stereo(), true },
                           BusCase { false, 0, "Output", Set::stereo(), true },
                           BusCase { true, 1, "Sidechain", Set::stereo(), false } })
    {
        SCOPED_TRACE (b.name);
        // getBus returns null for an index that does not exist, so the assertion has to come
        // before the calls through the pointer.
        auto* bus = processor.getBus (b.input, b.index);
        ASSERT_NE (bus, nullptr);
        EXPECT_EQ (bus->getName(), b.name);
        // The default layout is what a bus takes once it is enabled, so the sidechain reports
        // stereo although it starts switched off.
        EXPECT_EQ (bus->getDefaultLayout(), b.defaultLayout);
        EXPECT_EQ (bus->isEnabledByDefault(), b.enabled);
        EXPECT_EQ (bus->isEnabled(), b.enabled);
    }
}
