#include "fixtures/ClickDetector.h"
#include "fixtures/SignalRig.h"

#include <functional>

namespace
{
using Rig = SignalRig;

using Setter = std::function<void (BrevantAudioProcessor&)>;

/** Echoes of a 330 Hz sine with feedback ringing, and changes made one second apart in a block
    stream, as a host automating a parameter would; the click level of the output after the last. */
double clickOfChanges (const Setter& before, const std::vector<Setter>& changes)
{
    Rig rig (48000.0, 2, 256);
    auto& p = *rig.processor;
    Rig::setFloat (p.paramMix, 50.0f);
    Rig::setFloat (p.paramFeedback, 50.0f);
    Rig::setFloat (p.paramCFeedback, 30.0f);
    Rig::setLog (p.paramDelayL, 120.0);
    Rig::setLog (p.paramDelayR, 170.0);
    before (p);
    rig.settle();

    // Faded in, so that the only edges in the band-limited input are the ones the change makes.
    constexpr double rate = 48000.0, fadeIn = 0.05 * rate;
    auto sine = [&] (int length, int offset)
    {
        std::vector<float> x ((size_t) length);
        for (int i = 0; i < length; ++i)
        {
            const double t = i + offset;
            const double fade = t < fadeIn ? 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * t / fadeIn) : 1.0;
            x[(size_t) i] = (float) (0.25 * fade * std::sin (2.0 * juce::MathConstants<double>::pi * 330.0 * t / rate));
        }
        return x;
    };

    const int segment = 48000;
    auto input = rig.silence (segment);
    input[0] = input[1] = sine (segment, 0);
    auto out = rig.process (input);
    int measureFrom = 0;

    for (const auto& change : changes)
    {
        change (p);
        const int start = (int) out[0].size();
        auto after = rig.silence (segment);
        after[0] = after[1] = sine (segment, start);
        const auto rest = rig.process (after);
        for (size_t ch = 0; ch < 2; ++ch)
            out[ch].insert (out[ch].end(), rest[ch].begin(), rest[ch].end());
        measureFrom = start;
    }

    // One run of the detector over the whole stream, measured from the change on.
    double worst = -1000.0;
    for (size_t ch = 0; ch < 2; ++ch)
        worst = std::max (worst, clickLevelDb (out[ch], rate, (size_t) measureFrom));
    return worst;
}
} // namespace

TEST (Clicks, SwitchesAndJumpsWhileEchoesRingStayInaudible)
{
    auto mode = [] (int m) -> Setter
    { return [m] (BrevantAudioProcessor& p) { Rig::setChoice (p.paramDelayMode, m); }; };
    auto model = [] (int m) -> Setter
    { return [m] (BrevantAudioProcessor& p) { Rig::setChoice (p.paramDlyType, m); }; };
    auto delay = [] (double ms) -> Setter
    { return [ms] (BrevantAudioProcessor& p) { Rig::setLog (p.paramDelayL, ms); }; };
    Setter freeze = [] (BrevantAudioProcessor& p) { p.paramFreeze->setValueNotifyingHost (1.0f); };
    Setter unfreeze = [] (BrevantAudioProcessor& p) { p.paramFreeze->setValueNotifyingHost (0.0f); };
    auto chain = [] (Setter a, Setter b) -> Setter
    {
        return [a, b] (BrevantAudioProcessor& p)
        {
            a (p);
            b (p);
        };
    };
    auto plain = [] (Setter s) -> Setter
    {
        return [s] (BrevantAudioProcessor& p)
        {
            Rig::setChoice (p.paramFiltAlgo, 0);
            Rig::setChoice (p.paramNlAlgo, 0);
            s (p);
        };
    };

    struct Case
    {
        const char* name;
        Setter before;
        std::vector<Setter> changes;
    };

    const Case cases[] = {
        { "Single to Ping Pong", plain (mode (DelayMode::single)), { mode (DelayMode::pingPong) } },
        { "Ping Pong to Dual/Stereo", plain (mode (DelayMode::pingPong)), { mode (DelayMode::dualStereo) } },
        { "Dual/Stereo to Single", plain (mode (DelayMode::dualStereo)), { mode (DelayMode::single) } },
        { "Ping Pong to Single", plain (mode (DelayMode::pingPong)), { mode (DelayMode::single) } },
        { "Modern to Old Digital", plain (model (DelayModel::modern)), { model (DelayModel::oldDigital) } },
        { "Old Digital to Modern", plain (model (DelayModel::oldDigital)), { model (DelayModel::modern) } },
        { "Modern, ping pong, to Old Digital",
          plain (chain (mode (DelayMode::pingPong), model (DelayModel::modern))),
          { model (DelayModel::oldDigital) } },
        { "Old Digital, delay 120 to 400 ms", plain (model (DelayModel::oldDigital)), { delay (400.0) } },
        { "Modern, delay 120 to 37 ms", plain (model (DelayModel::modern)), { delay (37.0) } },
        { "Freeze on", plain (model (DelayModel::modern)), { freeze } },
        { "Freeze off, Modern", plain (model (DelayModel::modern)), { freeze, unfreeze } },
        { "Freeze off, Old Digital, ping pong",
          plain (chain (mode (DelayMode::pingPong), model (DelayModel::oldDigital))),
          { freeze, unfreeze } },
    };

    for (const auto& c : cases)
        EXPECT_LT (clickOfChanges (c.before, c.changes), -60.0) << c.name;
}
