#include "fixtures/ClickDetector.h"
#include "fixtures/SignalRig.h"

#include <functional>

namespace
{
using Rig = SignalRig;

/** Echoes of a 330 Hz sine with feedback ringing, and one change made in the middle of a block
    stream, as a host automating a parameter would; the click level of the output after the change. */
double clickOfChange (const std::function<void (BrevantAudioProcessor&)>& before,
                      const std::function<void (BrevantAudioProcessor&)>& change)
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
            const double fade = t < fadeIn ? 0.5 - 0.5 * std::cos (3.14159265358979323846 * t / fadeIn) : 1.0;
            x[(size_t) i] = (float) (0.25 * fade * std::sin (2.0 * 3.14159265358979323846 * 330.0 * t / rate));
        }
        return x;
    };

    const int settleLength = 48000, afterLength = 48000;
    auto input = rig.silence (settleLength);
    input[0] = input[1] = sine (settleLength, 0);
    auto out = rig.process (input);

    change (p);
    auto after = rig.silence (afterLength);
    after[0] = after[1] = sine (afterLength, settleLength);
    const auto rest = rig.process (after);

    // One run of the detector over the whole stream, measured from the change on.
    double worst = -1000.0;
    for (size_t ch = 0; ch < 2; ++ch)
    {
        out[ch].insert (out[ch].end(), rest[ch].begin(), rest[ch].end());
        worst = std::max (worst, clickLevelDb (out[ch], rate, (size_t) settleLength));
    }
    return worst;
}
} // namespace

TEST (Clicks, SwitchesAndJumpsWhileEchoesRingStayInaudible)
{
    using Setter = std::function<void (BrevantAudioProcessor&)>;
    auto mode = [] (int m) -> Setter
    { return [m] (BrevantAudioProcessor& p) { Rig::setChoice (p.paramDelayMode, m); }; };
    auto model = [] (int m) -> Setter
    { return [m] (BrevantAudioProcessor& p) { Rig::setChoice (p.paramDlyType, m); }; };
    auto delay = [] (double ms) -> Setter
    { return [ms] (BrevantAudioProcessor& p) { Rig::setLog (p.paramDelayL, ms); }; };
    auto freeze = [] (BrevantAudioProcessor& p) { p.paramFreeze->setValueNotifyingHost (1.0f); };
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
        Setter before, change;
    };

    const Case cases[] = {
        { "Single to Ping Pong", plain (mode (DelayMode::single)), mode (DelayMode::pingPong) },
        { "Ping Pong to Dual/Stereo", plain (mode (DelayMode::pingPong)), mode (DelayMode::dualStereo) },
        { "Dual/Stereo to Single", plain (mode (DelayMode::dualStereo)), mode (DelayMode::single) },
        { "Ping Pong to Single", plain (mode (DelayMode::pingPong)), mode (DelayMode::single) },
        { "Modern to Old Digital", plain (model (DelayModel::modern)), model (DelayModel::oldDigital) },
        { "Old Digital to Modern", plain (model (DelayModel::oldDigital)), model (DelayModel::modern) },
        { "Modern, ping pong, to Old Digital", plain (chain (mode (DelayMode::pingPong), model (DelayModel::modern))),
          model (DelayModel::oldDigital) },
        { "Old Digital, delay 120 to 400 ms", plain (model (DelayModel::oldDigital)), delay (400.0) },
        { "Modern, delay 120 to 37 ms", plain (model (DelayModel::modern)), delay (37.0) },
        { "Freeze on", plain (model (DelayModel::modern)), freeze },
    };

    for (const auto& c : cases)
        EXPECT_LT (clickOfChange (c.before, c.change), -60.0) << c.name;
}
