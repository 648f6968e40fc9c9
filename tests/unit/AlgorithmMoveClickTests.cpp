#include "fixtures/ClickDetector.h"
#include "fixtures/ClickMaterial.h"
#include "fixtures/SignalRig.h"

#include <functional>

namespace
{
using Rig = SignalRig;
using Processor = BrevantAudioProcessor;
using Setter = std::function<void (Processor&)>;
/** Sets the moving parameters for the block that starts t seconds after the move began. */
using Automation = std::function<void (Processor&, double t)>;

constexpr int blockSize = 256;
constexpr double warmUpSeconds = 1.0, measuredSeconds = 1.0;

/** Echoes of the material (Dual/Stereo, 300 and 450 ms, feedback 40 %, mix 50 %) through a stage set
    up by `setup`; from one second on, `automate` runs before every block for `moveSeconds`. Returns
    the click level of the second after the move began. */
double clickOfMove (double rate, Material kind, const Setter& setup, const Automation& automate, double moveSeconds)
{
    Rig rig (rate, 2, blockSize);
    auto& p = *rig.processor;
    Rig::setChoice (p.paramDlyType, DelayModel::modern);
    Rig::setChoice (p.paramDelayMode, DelayMode::dualStereo);
    Rig::setLog (p.paramDelayL, 300.0);
    Rig::setLog (p.paramDelayR, 450.0);
    Rig::setFloat (p.paramFeedback, 40.0f);
    Rig::setFloat (p.paramCFeedback, 0.0f);
    Rig::setFloat (p.paramMix, 50.0f);
    Rig::setFloat (p.paramModAmount, 0.0f);
    Rig::setFloat (p.paramReverb, 0.0f);
    setup (p);
    rig.settle();

    const int moveAt = (int) (warmUpSeconds * rate) / blockSize * blockSize;
    const int length = moveAt + (int) (measuredSeconds * rate);
    auto input = rig.silence (length);
    input[0] = input[1] = material (kind, rate, length, 0);

    std::vector<std::vector<float>> out (2);
    for (int start = 0; start < length; start += blockSize)
    {
        const double t = (start - moveAt) / rate;
        if (automate != nullptr && t >= 0.0 && t <= moveSeconds)
            automate (p, t);

        const int n = std::min (blockSize, length - start);
        auto block = rig.silence (n);
        for (size_t c = 0; c < 2; ++c)
            std::copy_n (input[c].begin() + start, n, block[c].begin());
        const auto processed = rig.process (block);
        for (size_t c = 0; c < 2; ++c)
            out[c].insert (out[c].end(), processed[c].begin(), processed[c].end());
    }

    double worst = -1000.0;
    for (const auto& channel : out)
        worst = std::max (worst, clickLevelDb (channel, rate, (size_t) moveAt));
    return worst;
}

// Generic parameters in %, which the slots hand to their algorithm's own parameters in order.
Setter filterAlgorithm (int index, std::vector<float> generics)
{
    return [=] (Processor& p)
    {
        Rig::setChoice (p.paramFiltAlgo, index);
        for (size_t i = 0; i < generics.size(); ++i)
            Rig::setFloat (p.paramFiltPrm[i], generics[i]);
    };
}

Setter saturationAlgorithm (int index, std::vector<float> generics)
{
    return [=] (Processor& p)
    {
        Rig::setChoice (p.paramNlAlgo, index);
        for (size_t i = 0; i < generics.size(); ++i)
            Rig::setFloat (p.paramNlPrm[i], generics[i]);
    };
}

Setter effectAlgorithm (int index, std::vector<float> generics)
{
    return [=] (Processor& p)
    {
        Rig::setChoice (p.paramFxAlgo, index);
        for (size_t i = 0; i < generics.size(); ++i)
            Rig::setFloat (p.paramFxPrm[i], generics[i]);
    };
}

using Generic = juce::CustomAudioParameterFloat* (*) (Processor&, int);

Generic filterGeneric = [] (Processor& p, int i) { return p.paramFiltPrm[(size_t) i]; };
Generic saturationGeneric = [] (Processor& p, int i) { return p.paramNlPrm[(size_t) i]; };
Generic effectGeneric = [] (Processor& p, int i) { return p.paramFxPrm[(size_t) i]; };

/** A generic parameter stepped to a value once. */
Automation step (Generic generic, int i, float value)
{
    return [=] (Processor& p, double t)
    {
        if (t == 0.0)
            Rig::setFloat (generic (p, i), value);
    };
}

constexpr double sweepSeconds = 0.5;

/** A generic parameter swept 0 -> 100 -> 0 % in half a second, one value per block. */
Automation sweep (Generic generic, int i)
{
    return [=] (Processor& p, double t)
    {
        const double up = 1.0 - std::abs (2.0 * t / sweepSeconds - 1.0);
        Rig::setFloat (generic (p, i), (float) (100.0 * juce::jlimit (0.0, 1.0, up)));
    };
}

/** One algorithm with its generic parameters; `heldAlso` sets the other settings the move passes
    through (its other end; for a sweep, points along the way), so that the level the setting has
    without a move is known wherever the move goes. */
struct Move
{
    const char* name;
    Setter setup;
    Automation automate;
    double seconds;
    std::vector<Setter> heldAlso;
};

Setter then (Setter a, Setter b)
{
    return [=] (Processor& p)
    {
        a (p);
        b (p);
    };
}

Setter holding (Generic generic, int i, float value)
{
    return [=] (Processor& p) { Rig::setFloat (generic (p, i), value); };
}

/** A generic parameter swept from 0 % (where the setting puts it first) to 100 % and back. */
Move swept (const char* name, Setter setup, Generic generic, int i)
{
    return { name,
             then (setup, holding (generic, i, 0.0f)),
             sweep (generic, i),
             sweepSeconds,
             { holding (generic, i, 25.0f), holding (generic, i, 50.0f), holding (generic, i, 75.0f),
               holding (generic, i, 100.0f) } };
}
} // namespace

// Steps of settings that switch an algorithm's structure, and frequencies automated fast, while
// echoes sound: each stays below the audibility threshold, or within 6 dB of the level the same
// window has when the setting stands still where the move goes (the saturating stages and the
// resonant models have harmonics of their own in the detector's band).
TEST (Clicks, AlgorithmSettingsMovedWhileEchoesSoundStayInaudible)
{
    constexpr int cut = 1, shelves = 2, japanese = 3, german = 4, bitcrusher = 3, tube = 4;
    const auto lowHighCut = filterAlgorithm (cut, { 10.0f, 60.0f, 100.0f });
    const auto lowHighCutSix = filterAlgorithm (cut, { 10.0f, 60.0f, 0.0f });
    const auto shelf = filterAlgorithm (shelves, { 30.0f, 90.0f, 70.0f, 20.0f });
    const auto tubeAt = [] (float tone) { return saturationAlgorithm (tube, { 30.0f, tone }); };

    const Move moves[] = {
        { "Low/High Cut, 12 to 6 dB/oct", lowHighCut, step (filterGeneric, 2, 0.0f), 0.0, { lowHighCutSix } },
        { "Low/High Cut, 6 to 12 dB/oct", lowHighCutSix, step (filterGeneric, 2, 100.0f), 0.0, { lowHighCut } },
        { "Effect Low/High Cut, 12 to 6 dB/oct",
          effectAlgorithm (cut, { 10.0f, 60.0f, 100.0f }),
          step (effectGeneric, 2, 0.0f),
          0.0,
          { effectAlgorithm (cut, { 10.0f, 60.0f, 0.0f }) } },
        { "Tube, tone 45 to 55 %", tubeAt (45.0f), step (saturationGeneric, 1, 55.0f), 0.0, { tubeAt (55.0f) } },
        { "Tube, tone 60 to 40 %", tubeAt (60.0f), step (saturationGeneric, 1, 40.0f), 0.0, { tubeAt (40.0f) } },
        { "Bitcrusher, tone 45 to 55 %",
          saturationAlgorithm (bitcrusher, { 0.0f, 0.0f, 45.0f }),
          step (saturationGeneric, 2, 55.0f),
          0.0,
          { saturationAlgorithm (bitcrusher, { 0.0f, 0.0f, 55.0f }) } },
        swept ("Low/High Cut, high cut swept", lowHighCut, filterGeneric, 1),
        swept ("Low/High Cut 6 dB/oct, low cut swept", lowHighCutSix, filterGeneric, 0),
        swept ("Shelves, low frequency swept", shelf, filterGeneric, 0),
        swept ("Shelves, high frequency swept", shelf, filterGeneric, 2),
        swept ("Japanese, frequency swept", filterAlgorithm (japanese, { 0.0f, 50.0f }), filterGeneric, 0),
        swept ("German/Canad., frequency swept", filterAlgorithm (german, { 0.0f, 50.0f }), filterGeneric, 0),
    };

    for (const double rate : { 44100.0, 96000.0 })
        for (const auto kind : { Material::tonesAndNoise, Material::hits })
            for (const auto& move : moves)
            {
                const double level = clickOfMove (rate, kind, move.setup, move.automate, move.seconds);
                if (level < -60.0)
                    continue;

                double still = clickOfMove (rate, kind, move.setup, nullptr, 0.0);
                for (const auto& held : move.heldAlso)
                    still = std::max (still, clickOfMove (rate, kind, then (move.setup, held), nullptr, 0.0));
                EXPECT_LT (level, still + 6.0)
                    << move.name << " at " << rate << " Hz, " << (kind == Material::hits ? "hits" : "tones and noise")
                    << ": " << level << " dB, still " << still << " dB";
            }
}
