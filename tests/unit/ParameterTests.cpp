/*
 * Unit tests for the custom parameter classes and the text helpers. Each test builds a parameter
 * with a range, a host default, an initial value and a change callback, then checks four things:
 * how normalised values map to plain values, how text is produced and parsed, how out-of-range or
 * non-finite input is clamped or ignored, and which default the host is told for each plugin
 * wrapper. The change callback is a `CallbackCounter`, so a test can also check whether a store
 * fired a notification.
 */
#include "parameters/CustomAudioParameterBool.h"
#include "parameters/CustomAudioParameterChoice.h"
#include "parameters/CustomAudioParameterDoubleLog.h"
#include "parameters/CustomAudioParameterFloat.h"
#include "parameters/CustomAudioParameterInt.h"
#include "parameters/ParameterText.h"

#include <gtest/gtest.h>

#include <limits>

using namespace juce;

namespace
{
// Counts how often a parameter fires its change callback. The returned lambda captures `this`, so
// the counter must outlive every parameter given its callback. Each test declares it first for
// that reason.
struct CallbackCounter
{
    int calls = 0;
    CustomAudioParameterGeneral::Callback callback()
    {
        return [this] { ++calls; };
    }
};

// Used as malformed host values and as input to the conversion functions.
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();
} // namespace

TEST (FloatParameter, ShowsTwoDecimalsOfTheValueAskedAbout)
{
    CallbackCounter counter;
    // The range is -20..20 with a host default of 20 and an initial value of 0. Normalised 0.5 is
    // therefore 0 dB.
    CustomAudioParameterFloat p ("OUTPUT", "Output", -20.0f, 20.0f, 20.0f, 0.0f, counter.callback(), "dB");

    EXPECT_EQ (p.getText (0.5f, 1024), "0.00");
    // A maximum length of 2 cuts "0.00" to its first two characters.
    EXPECT_EQ (p.getText (0.5f, 2), "0.");
    EXPECT_EQ (p.getText (0.0f, 1024), "-20.00");
    EXPECT_EQ (p.getText (1.0f, 1024), "20.00");
    // `getName` truncates to the requested length, so 3 gives "Out" and 0 gives an empty name.
    EXPECT_EQ (p.getName (0), "");
    EXPECT_EQ (p.getName (3), "Out");
    EXPECT_EQ (p.getLabel(), "dB");
    EXPECT_FLOAT_EQ (p.getValue(), 0.5f); // text of a normalised value does not touch the value
}

TEST (FloatParameter, ReadsTextUnlimitedButStoresOnlyValuesInsideItsRange)
{
    CallbackCounter counter;
    CustomAudioParameterFloat p ("MIX", "Mix", 0.0f, 100.0f, 50.0f, 50.0f, counter.callback(), "%");

    // Text is not clamped before normalising: 150 on a 0..100 range gives 1.5. Text that does not
    // parse reads as 0.
    EXPECT_FLOAT_EQ (p.getValueForText ("150"), 1.5f);
    EXPECT_FLOAT_EQ (p.getValueForText ("nonsense"), 0.0f);

    // `setValue` clamps the normalised value before storing the plain value. Each of these two
    // stores fires the callback.
    p.setValue (1.5f);
    EXPECT_FLOAT_EQ (p.value.load(), 100.0f);
    p.setValue (-3.0f);
    EXPECT_FLOAT_EQ (p.value.load(), 0.0f);
    EXPECT_EQ (counter.calls, 2);

    // A malformed host value is ignored: no store and no callback.
    for (float bad : { notANumber, infinity, -infinity })
        p.setValue (bad);
    // The value and the call count are unchanged from before the loop, which shows that non-finite
    // input neither stores nor notifies.
    EXPECT_FLOAT_EQ (p.value.load(), 0.0f);
    EXPECT_EQ (counter.calls, 2);

    // A parameter made without a callback just stores.
    CustomAudioParameterFloat silent ("MIX", "Mix", 0.0f, 100.0f, 50.0f, 50.0f, {}, "%");
    silent.setValue (0.25f);
    EXPECT_FLOAT_EQ (silent.value.load(), 25.0f);
}

TEST (DoubleLogParameter, MapsLogarithmicallyAndLimitsItsValue)
{
    CallbackCounter counter;
    CustomAudioParameterDoubleLog delay ("DELAYL", "Delay Left", 0.1, 6000.0, 100.0, 100.0, counter.callback(), "ms");
    CustomAudioParameterDoubleLog rate ("MODRATE", "Mod. Rate", 0.05, 20.0, 1.0, 1.0, counter.callback(), "Hz");

    // The mapping is logarithmic: (ln 100 − ln 0.1) / (ln 6000 − ln 0.1) = ln 1000 / ln 60000 ≈
    // 6.908 / 11.002 ≈ 0.6279.
    EXPECT_NEAR (delay.getValue(), 0.62785792f, 1e-7f);
    EXPECT_EQ (delay.getText (0.0f, 1024), "0.100");
    EXPECT_EQ (delay.getText (1.0f, 1024), "6000.000");
    // ln(1 / 0.05) / ln(20 / 0.05) = ln 20 / ln 400 = 0.5 exactly, because 400 is 20 squared.
    EXPECT_FLOAT_EQ (rate.getValue(), 0.5f);

    // Normalised input outside 0..1 is clamped to the range ends. NaN falls to the minimum.
    EXPECT_DOUBLE_EQ (delay.convertFrom0to1 (1.7f), 6000.0);
    EXPECT_DOUBLE_EQ (delay.convertFrom0to1 (-0.4f), 0.1);
    EXPECT_DOUBLE_EQ (delay.convertFrom0to1 (notANumber), 0.1);
    EXPECT_FLOAT_EQ (delay.convertTo0to1 (std::numeric_limits<double>::quiet_NaN()), 0.0f);
    EXPECT_FLOAT_EQ (delay.getValueForText ("1e9"), 1.0f);
    EXPECT_FLOAT_EQ (delay.getValueForText ("text"), 0.0f);

    // A NaN host value keeps the stored 100 ms and fires no callback.
    delay.setValue (notANumber);
    EXPECT_DOUBLE_EQ (delay.value.load(), 100.0);
    EXPECT_EQ (counter.calls, 0);
}

TEST (IntParameter, RoundsHalvesToEvenAndLimits)
{
    CallbackCounter counter;
    CustomAudioParameterInt bpm ("DELAYBPM", "Delay BPM", 20, 300, 120, 120, counter.callback(), "BPM");

    // (120 − 20) / (300 − 20) = 100 / 280 ≈ 0.357.
    EXPECT_FLOAT_EQ (bpm.normalisedInitialValue, 0.35714287f);
    // 20 + 0.5 × 280 = 160.
    bpm.setValue (0.5f);
    EXPECT_EQ (bpm.value.load(), 160);
    EXPECT_FLOAT_EQ (bpm.getValueForText ("1000"), 1.0f);
    // Numbers far beyond the int range still clamp to the ends instead of overflowing.
    EXPECT_FLOAT_EQ (bpm.getValueForText ("99999999999999999999"), 1.0f);
    EXPECT_FLOAT_EQ (bpm.getValueForText ("-99999999999999999999"), 0.0f);
    EXPECT_EQ (bpm.getText (0.0f, 0), "20");

    CustomAudioParameterInt small ("N", "N", 0, 3, 0, 0, counter.callback());
    // The plain value is 0.5 × 3 = 1.5 on the range 0..3.
    EXPECT_EQ (small.convertFrom0to1 (0.5f), 2);       // 1.5 rounds to the even 2
    EXPECT_EQ (small.convertFrom0to1 (0.8333333f), 2); // 2.5 rounds to the even 2
    EXPECT_EQ (small.convertFrom0to1 (notANumber), 0);
    EXPECT_EQ (small.convertFrom0to1 (3.0e38f), 3);
    EXPECT_EQ (small.convertFrom0to1 (-3.0e38f), 0);
}

TEST (BoolParameter, ReadsItsOwnTextsAndNumbers)
{
    CallbackCounter counter;
    CustomAudioParameterBool freeze ("FREEZE", "Freeze / Looper", false, false, counter.callback(), "OFF", "ON");

    struct Case
    {
        const char* text;
        float expected;
    };

    // Text is matched against the parameter's own OFF/ON labels, ignoring case and surrounding
    // spaces. Any non-zero number counts as on, and unknown text as off.
    for (auto [text, expected] :
         { Case { "1", 1.0f }, Case { "0", 0.0f }, Case { "ON", 1.0f }, Case { "on", 1.0f }, Case { " On ", 1.0f },
           Case { "OFF", 0.0f }, Case { "off", 0.0f }, Case { "7", 1.0f }, Case { "maybe", 0.0f } })
        EXPECT_FLOAT_EQ (freeze.getValueForText (text), expected) << text;

    // 0.5 itself still reads as off, so only values above one half switch the state on.
    EXPECT_EQ (freeze.getText (0.5f, 1024), "OFF");
    EXPECT_EQ (freeze.getText (0.51f, 1024), "ON");
    EXPECT_TRUE (freeze.isDiscrete());
    EXPECT_TRUE (freeze.isBoolean());
    EXPECT_EQ (freeze.getNumSteps(), 2);
}

TEST (ChoiceParameter, MapsIndicesToTheMiddleOfTheirSteps)
{
    CallbackCounter counter;
    CustomAudioParameterChoice mode ("DELAYMODE", "Delay Mode", { "Single", "Ping Pong", "Dual/Stereo" }, 0, 0,
                                     counter.callback());

    struct Case
    {
        float normalised;
        int index;
    };

    // 0.3333 gives the first choice and 0.34 the second, so for three choices the boundary lies at
    // one third. Values far outside 0..1 clamp to the first or last choice.
    for (auto [normalised, index] : { Case { 1.0f, 2 }, Case { 0.3333f, 0 }, Case { -0.5f, 0 }, Case { 0.34f, 1 },
                                      Case { 1.0e30f, 2 }, Case { -1.0e30f, 0 } })
    {
        mode.setValue (normalised);
        EXPECT_EQ (mode.index.load(), index) << normalised;
    }

    // Index 1 of three reads back as normalised 0.5, which lies inside the second third and so
    // maps back to index 1.
    mode.index = 1;
    EXPECT_FLOAT_EQ (mode.getValue(), 0.5f);
    mode.setValue (notANumber);
    EXPECT_EQ (mode.index.load(), 1);

    EXPECT_EQ (mode.getText (0.9f, 1024), "Dual/Stereo");
    EXPECT_FLOAT_EQ (mode.getValueForText ("Ping Pong"), 0.5f);
    EXPECT_FLOAT_EQ (mode.getValueForText ("ping pong"), 0.0f); // exact match only; none gives 0, the first choice
    EXPECT_EQ (mode.convertFrom0to1 (notANumber), 0);
    // Indices outside the list clamp to 0 or 1.
    EXPECT_FLOAT_EQ (mode.convertTo0to1 (7), 1.0f);
    EXPECT_FLOAT_EQ (mode.convertTo0to1 (-3), 0.0f);
    EXPECT_TRUE (mode.isDiscrete());
    EXPECT_FALSE (mode.isBoolean());
    EXPECT_EQ (mode.getNumSteps(), 3);
}

TEST (ParameterDefaults, AaxHostsAreToldTheInitialValueAndOthersTheHostDefault)
{
    // The plain range is 0..40 with a host default of 20 and an initial value of 0.
    auto makeInput = [] (AudioProcessor::WrapperType wrapper)
    {
        return std::make_unique<CustomAudioParameterFloat> (
            "INPUT", "Input", 0.0f, 40.0f, 20.0f, 0.0f, [] {}, "dB", wrapper);
    };
    auto makeFreeze = [] (AudioProcessor::WrapperType wrapper)
    {
        return std::make_unique<CustomAudioParameterBool> (
            "FREEZE", "Freeze", false, true, [] {}, "OFF", "ON", wrapper);
    };

    // Under AAX the host is told the initial value: 0 dB is normalised 0, and a Freeze that starts
    // true is 1.
    EXPECT_FLOAT_EQ (makeInput (AudioProcessor::wrapperType_AAX)->getDefaultValue(), 0.0f);
    EXPECT_FLOAT_EQ (makeFreeze (AudioProcessor::wrapperType_AAX)->getDefaultValue(), 1.0f);

    for (auto wrapper : { AudioProcessor::wrapperType_VST3, AudioProcessor::wrapperType_LV2,
                          AudioProcessor::wrapperType_Standalone, AudioProcessor::wrapperType_Undefined })
    {
        // Other wrappers are told the host default instead: 20 of 0..40 is 0.5, and false is 0.
        EXPECT_FLOAT_EQ (makeInput (wrapper)->getDefaultValue(), 0.5f);
        EXPECT_FLOAT_EQ (makeFreeze (wrapper)->getDefaultValue(), 0.0f);
    }
}

TEST (ParameterText, FixedDecimalsRoundHalvesAwayFromZero)
{
    struct Case
    {
        double value;
        int decimals;
        const char* text;
    };

    // 0.125 and 2.5 are exact in binary, so these cases test the tie rule directly. The sign of a
    // negative value that rounds to zero is kept.
    for (auto [value, decimals, text] : { Case { 0.125, 2, "0.13" }, Case { -0.001, 2, "-0.00" },
                                          Case { 0.0, 2, "0.00" }, Case { 6000.0, 3, "6000.000" }, Case { 2.5, 0, "3" },
                                          Case { -12.345, 1, "-12.3" }, Case { 0.0005, 3, "0.001" } })
        EXPECT_EQ (formatFixedDecimals (value, decimals), String (text)) << value;

    // Up to 20 significant digits, with trailing zeros and a bare decimal point dropped.
    EXPECT_EQ (formatSignificant20 (0.5), "0.5");
    EXPECT_EQ (formatSignificant20 (1.0), "1");
    EXPECT_EQ (formatSignificant20 (0.0), "0");
    // Widening a float to double exposes the binary error of 0.1f.
    EXPECT_EQ (formatSignificant20 ((double) 0.1f), "0.10000000149011611938");
}
