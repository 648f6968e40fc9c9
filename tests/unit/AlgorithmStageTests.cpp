#include "fixtures/ClickMaterial.h"
#include "fixtures/EchoMeasurement.h"
#include "fixtures/SignalRig.h"
#include "fixtures/StressScale.h"
#include "unit/AlgorithmTestHelpers.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>
#include <random>
#include <thread>
#include <vector>

namespace
{
using Rig = SignalRig;

constexpr double lowCutHz = 20.0, highCutHz = 1000.0; // "Low/High Cut" with its low cut at the bottom
const double analysisHz[] = { 200.0, 1000.0, 4000.0 };

/** A stage as the processor shows it: its algorithm choice, its generic parameters and its slot. */
struct Stage
{
    juce::CustomAudioParameterChoice* choice;
    juce::CustomAudioParameterFloat* const* generics;
    int count;
    AlgorithmSlot* slot;
};

std::vector<Stage> stagesOf (BrevantAudioProcessor& p)
{
    return { { p.paramFiltAlgo, p.paramFiltPrm.data(), (int) p.paramFiltPrm.size(), &p.filterSlot },
             { p.paramFxAlgo, p.paramFxPrm.data(), (int) p.paramFxPrm.size(), &p.effectSlot },
             { p.paramNlAlgo, p.paramNlPrm.data(), (int) p.paramNlPrm.size(), &p.saturationSlot } };
}

/** Chooses "Low/High Cut" in a stage and sets its high cut to 1 kHz through the generic parameter,
    as the algorithm panel does. */
void chooseCutAt1kHz (const Stage& stage)
{
    Rig::setChoice (stage.choice, 1);
    auto* highCut = stage.slot->getRequestedAlgorithm()->getParameters()[1];
    stage.generics[1]->setValueNotifyingHost (highCut->getValueForText (juce::String (highCutHz)));
}

std::vector<float> slice (const std::vector<float>& x, int start, int length)
{
    return { x.begin() + start, x.begin() + start + length };
}

double rms (const std::vector<float>& x, int start, int length)
{
    double sum = 0.0;
    for (int i = start; i < start + length; ++i)
        sum += (double) x[(size_t) i] * x[(size_t) i];
    return std::sqrt (sum / length);
}

/** A distinct normalised value for every own parameter of every algorithm of every stage. */
float distinctValue (int stage, int algorithm, int parameter)
{
    return 0.05f + 0.2f * (float) algorithm + 0.04f * (float) parameter + 0.01f * (float) stage;
}
} // namespace

TEST (AlgorithmStages, OversamplingLeavesTheEchoAtTheSetTime)
{
    // With "Hard Clip", or with a filter model in the feedback path (so that the first echo passes
    // unfiltered), the wet signal goes through the 2x oversampler and its 12-sample latency, which
    // the delay gives back: the echo stays where "No FX" puts it, with every delay model, whether the
    // stream starts oversampled or the oversampling comes while it runs (then the "Tape" model at its
    // slowest slew must not glide there for seconds).
    struct Case
    {
        const char* what;
        int filter, location, saturation;
        bool whileRunning;
    };

    const Case cases[] = {
        { "No FX", 0, FilterLocation::main, 0, false },
        { "Hard Clip", 0, FilterLocation::main, 1, false },
        { "Japanese", 3, FilterLocation::feedback, 0, false },
        { "German/Canad.", 4, FilterLocation::feedback, 0, false },
        { "Hard Clip, switched on while running", 0, FilterLocation::main, 1, true },
        { "No FX, oversampling switched off while running", 0, FilterLocation::main, 0, true },
    };

    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (int model : { DelayModel::oldDigital, DelayModel::tape, DelayModel::modern })
        {
            Rig rig (rate);
            auto& p = *rig.processor;
            Rig::setChoice (p.paramDlyType, model);
            Rig::setFloat (p.paramDelaySlew, 100.0f);
            Rig::setFloat (p.paramFeedback, 0.0f);
            Rig::setLog (p.paramDelayL, 100.0);
            const double expected = std::round (0.1 * rate) - 1.0;
            double reference = 0.0;

            for (const auto& c : cases)
            {
                SCOPED_TRACE (juce::String (rate) + " Hz, model " + juce::String (model) + ", " + c.what);
                Rig::setChoice (p.paramFiltAlgo, c.filter);
                Rig::setChoice (p.paramFiltLoc, c.location);
                Rig::setChoice (p.paramNlAlgo, c.saturation);
                if (c.whileRunning)
                    rig.process (rig.silence ((int) (0.2 * rate))); // past the switch's dip and fades
                else
                    rig.settle();

                auto in = rig.silence ((int) expected + 200);
                in[0][0] = in[1][0] = 0.5f; // below the clip
                const auto out = rig.process (in);

                for (size_t ch = 0; ch < 2; ++ch)
                {
                    const auto echo = echoAround (out[ch], expected, 16); // the whole oversampler response
                    if (c.saturation == 0 && c.filter == 0 && ! c.whileRunning)
                        reference = echo.position;

                    EXPECT_NEAR (echo.position, reference, 0.15) << ch;
                    EXPECT_NEAR (echo.position, expected, 0.15) << ch;
                    // The FIR's -0.09 dB at DC
                    EXPECT_NEAR (20.0 * std::log10 (echo.amplitude / 0.5), 0.0, 0.1) << ch;
                }
            }
        }
}

TEST (AlgorithmStages, TheFilterShapesTheEchoesItsLocationReaches)
{
    // 250 ms at 48 kHz, feedback 50 %, "Low/High Cut" at 1 kHz. At "Main" every echo passes the
    // filter once more than the one before; at "Feedback" the first echo is the one "No FX" gives.
    constexpr double rate = 48000.0;
    const int period = (int) std::round (0.25 * rate) - 1;
    const auto firstEcho = [period] (const Rig::Signal& out) { return slice (out[0], period - 20, period); };

    struct Case
    {
        int location;
        int passes[2]; // through the filter, by the first and the second echo
    };

    const Case cases[] = { { FilterLocation::main, { 1, 2 } }, { FilterLocation::feedback, { 0, 1 } } };

    Rig rig (rate);
    auto& p = *rig.processor;
    Rig::setLog (p.paramDelayL, 250.0);
    Rig::setFloat (p.paramFeedback, 50.0f);
    rig.settle();
    const auto unfiltered = firstEcho (rig.process (rig.impulse (2 * period)));
    chooseCutAt1kHz (stagesOf (p)[0]);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.location);
        Rig::setChoice (p.paramFiltLoc, c.location);
        rig.settle();
        const auto out = rig.process (rig.impulse (3 * period));

        for (int echo = 0; echo < 2; ++echo)
        {
            // From just before the echo to just before the next one.
            const auto window = slice (out[0], (echo + 1) * period - 20, period);

            for (double f : analysisHz)
            {
                const double expected = 20.0 * std::log10 (std::pow (0.5, echo))
                    + c.passes[echo] * algotest::cutGainDb (f, lowCutHz, highCutHz, rate);
                EXPECT_NEAR (dsptest::magnitudeDb (window, rate, f), expected, 0.1)
                    << "echo " << echo + 1 << ", " << f << " Hz";
            }
        }

        if (c.passes[0] == 0)
        {
            EXPECT_TRUE (firstEcho (out) == unfiltered); // sample for sample
        }
    }
}

TEST (AlgorithmStages, TheEffectBeforeTheMixIsNotHeardAtMixZeroAndAfterItIs)
{
    constexpr double rate = 48000.0;
    Rig rig (rate);
    auto& p = *rig.processor;
    Rig::setFloat (p.paramMix, 0.0f);
    chooseCutAt1kHz (stagesOf (p)[1]);

    for (int location : { EffectLocation::preMix, EffectLocation::postMix })
    {
        SCOPED_TRACE (location);
        Rig::setChoice (p.paramEffLoc, location);
        rig.settle();
        const auto in = rig.impulse (1 << 14);
        const auto out = rig.process (in);

        for (size_t ch = 0; ch < 2; ++ch)
        {
            if (location == EffectLocation::preMix)
            {
                EXPECT_TRUE (out[ch] == in[ch]) << ch; // the dry input, sample for sample
                continue;
            }

            for (double f : analysisHz)
                EXPECT_NEAR (dsptest::magnitudeDb (out[ch], rate, f),
                             algotest::cutGainDb (f, lowCutHz, highCutHz, rate), 0.05)
                    << f << " Hz";
        }
    }
}

TEST (AlgorithmStages, TheGenericParametersSpeakForTheChosenAlgorithm)
{
    Rig rig;
    auto& p = *rig.processor;
    const auto stages = stagesOf (p);

    for (size_t s = 0; s < stages.size(); ++s)
    {
        const auto& stage = stages[s];

        for (int k = 0; k < stage.slot->getNumAlgorithms(); ++k)
        {
            SCOPED_TRACE (stage.choice->paramID + " " + stage.slot->getAlgorithmName (k));
            const auto& own = stage.slot->getAlgorithm (k)->getParameters();
            const int n = own.size();
            ASSERT_LE (n, stage.count);

            for (int j = 0; j < n; ++j)
                own[j]->setValue (distinctValue ((int) s, k, j));

            // Choosing it loads its own values; the generic parameters it has no use for read 0.
            Rig::setChoice (stage.choice, k);
            for (int j = 0; j < stage.count; ++j)
                EXPECT_NEAR (stage.generics[j]->getValue(), j < n ? own[j]->getValue() : 0.0f, 1e-6f) << j;

            // Moving the generic parameters moves its own at the next block, and not before.
            std::vector<float> before;
            for (int j = 0; j < n; ++j)
                before.push_back (own[j]->getValue());
            for (int j = 0; j < stage.count; ++j)
                stage.generics[j]->setValueNotifyingHost (0.75f); // a value every parameter type holds

            for (int j = 0; j < n; ++j)
                EXPECT_EQ (own[j]->getValue(), before[(size_t) j]) << j;

            rig.process (rig.silence (rig.blockSize));
            for (int j = 0; j < n; ++j)
                EXPECT_NEAR (own[j]->getValue(), 0.75f, 1e-5f) << j;
        }
    }
}

TEST (AlgorithmStages, ANewlyChosenAlgorithmNeverTakesThePreviousOnesSettings)
{
    // Every algorithm gets values of its own; then a second thread switches the choices while the
    // audio thread processes short blocks, each of which copies the generic parameters into the
    // algorithm they speak for.
    Rig rig (48000.0, 2, 32);
    auto& p = *rig.processor;
    const auto stages = stagesOf (p);
    std::vector<std::vector<std::vector<float>>> expected (stages.size());

    for (size_t s = 0; s < stages.size(); ++s)
    {
        for (int k = 0; k < stages[s].slot->getNumAlgorithms(); ++k)
        {
            std::vector<float> values;
            for (auto* parameter : stages[s].slot->getAlgorithm (k)->getParameters())
            {
                parameter->setValue (distinctValue ((int) s, k, (int) values.size()));
                values.push_back (parameter->getValue());
            }
            expected[s].push_back (values);
        }

        Rig::setChoice (stages[s].choice, 2); // its generic parameters now speak for algorithm 2
    }

    // One switch per block, each begun as a block ends, so that the next block's copy meets it.
    std::atomic<bool> done { false };
    std::atomic<int> blocks { 0 };
    std::thread chooser (
        [&]
        {
            std::mt19937 random (5);
            for (int i = 0; i < 1000; ++i)
            {
                const auto& stage = stages[random() % stages.size()];
                Rig::setChoice (stage.choice, (int) (random() % 5));

                for (const int seen = blocks.load(); blocks.load() == seen;)
                    std::this_thread::yield();
            }
            done.store (true);
        });

    for (; ! done.load(); ++blocks)
        rig.process (rig.silence (rig.blockSize));

    chooser.join();
    rig.process (rig.silence (rig.blockSize));

    for (size_t s = 0; s < stages.size(); ++s)
    {
        const auto& stage = stages[s];
        const int current = stage.choice->index.load();
        SCOPED_TRACE (stage.choice->paramID);
        EXPECT_EQ (stage.slot->getIndex(), current);

        for (int k = 0; k < stage.slot->getNumAlgorithms(); ++k)
        {
            const auto& own = stage.slot->getAlgorithm (k)->getParameters();
            for (int j = 0; j < own.size(); ++j)
                EXPECT_NEAR (own[j]->getValue(), expected[s][(size_t) k][(size_t) j], 1e-5f) << k << ", " << j;
        }

        const auto& mine = expected[s][(size_t) current];
        for (int j = 0; j < stage.count; ++j)
            EXPECT_NEAR (stage.generics[j]->getValue(), j < (int) mine.size() ? mine[(size_t) j] : 0.0f, 1e-5f) << j;
    }
}

TEST (AlgorithmStages, EveryAlgorithmStaysFiniteAndClippedAtEveryRate)
{
    // All three stages at index k together, their filter modulated by the oscillator and the
    // envelope at full depth, fed +24 dBFS noise and then silence: the echoes of the noise are heard,
    // stay within the +-4 clip and die away with the 25 % feedback.
    const float loud = std::pow (10.0f, 24.0f / 20.0f);

    for (double rate : algotest::sampleRates)
    {
        Rig rig (rate);
        auto& p = *rig.processor;
        Rig::setLog (p.paramDelayL, 10.0);
        Rig::setFloat (p.paramFeedback, 25.0f);
        Rig::setFloat (p.paramModFiltAmount, 100.0f);
        Rig::setLog (p.paramModFiltRate, 20.0);
        Rig::setFloat (p.paramModEnvAmount, 100.0f);

        const int echo = (int) (0.01 * rate), noiseLength = 2 * echo, length = noiseLength + 6 * echo;

        for (int k = 0; k < 5; ++k)
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, index " + juce::String (k));
            for (const auto& stage : stagesOf (p))
                Rig::setChoice (stage.choice, k);
            rig.process (rig.silence (rig.blockSize));
            rig.prepare();

            auto in = rig.silence (length);
            for (size_t ch = 0; ch < 2; ++ch)
            {
                const auto noise = dsptest::noise (noiseLength, (unsigned) (k * 2 + (int) ch + 1));
                for (int i = 0; i < noiseLength; ++i)
                    in[ch][(size_t) i] = loud * noise[(size_t) i];
            }

            const auto out = rig.process (in);

            for (size_t ch = 0; ch < 2; ++ch)
            {
                EXPECT_TRUE (std::all_of (out[ch].begin(), out[ch].end(),
                                          [] (float y) { return std::isfinite (y) && std::abs (y) <= 4.0f; }))
                    << ch;

                const double heard = rms (out[ch], noiseLength, echo);
                EXPECT_GT (heard, 0.01) << ch;
                EXPECT_LT (rms (out[ch], length - echo, echo), 0.1 * heard) << ch; // 20 dB down five echoes later
            }
        }
    }
}

TEST (AlgorithmStages, ACrushedLoopBelowUnityGainDiesAway)
{
    // A 2 s phrase into 250 ms echoes through the "Bitcrusher", mix 50 %, then silence. Requantising
    // must never add level, so what is left of the echoes falls to silence rather than settling on
    // a step of the crusher and buzzing for ever. From 45 % feedback on, the crusher's own gain in
    // the loop (the held value shaped twice, over 2.2 at low levels, and the hold folding high
    // frequencies back) sustains the loop below 100 % depth whatever the rounding does, as a
    // saturation in the loop may; at 100 % its step of half full scale stops that.
    constexpr int bitcrusher = 3;
    constexpr double phraseSeconds = 2.0, allowedSeconds = 10.0, windowSeconds = 0.5; // two echo periods
    constexpr float phraseGain = 2.0f; // peaks near full scale, so that 100 % depth is heard too
    constexpr double heardDb = -40.0, silentDb = -80.0;

    struct Case
    {
        double rate;
        int channels;
        float depth, feedback; // %
    };

    struct Cell
    {
        float depth, feedback; // %
    };

    // The first cell runs alone under the sanitizers: it buzzed loudest, and dies soonest.
    const Cell cells[] = { { 100.0f, 45.0f }, { 25.0f, 30.0f }, { 50.0f, 30.0f }, { 75.0f, 30.0f },
                           { 100.0f, 30.0f }, { 25.0f, 45.0f }, { 100.0f, 60.0f } };
    std::vector<Case> cases;

    for (int channels : { 2, 1 })
        for (const auto& cell : cells)
            cases.push_back ({ 48000.0, channels, cell.depth, cell.feedback });

    cases.push_back ({ 44100.0, 2, 100.0f, 5.0f });
    cases.push_back ({ 96000.0, 2, 75.0f, 20.0f });

    const size_t numCases = stressScale() < 1.0 ? 1 : cases.size();

    const auto rmsDb = [] (const Rig::Signal& x)
    {
        double sum = 0.0;
        for (const auto& channel : x)
            sum += std::pow (rms (channel, 0, (int) channel.size()), 2.0);
        return 10.0 * std::log10 (sum / (double) x.size() + 1.0e-30);
    };

    for (size_t k = 0; k < numCases; ++k)
    {
        const auto& c = cases[k];
        SCOPED_TRACE (juce::String (c.rate) + " Hz, " + juce::String (c.channels) + " channel(s), depth "
                      + juce::String (c.depth) + " %, feedback " + juce::String (c.feedback) + " %");
        Rig rig (c.rate, c.channels);
        auto& p = *rig.processor;
        Rig::setChoice (p.paramNlAlgo, bitcrusher);
        Rig::setFloat (p.paramNlPrm[0], c.depth); // the crusher's "Depth"
        Rig::setLog (p.paramDelayL, 250.0);
        Rig::setFloat (p.paramFeedback, c.feedback);
        Rig::setFloat (p.paramMix, 50.0f);
        rig.settle();

        const int phraseLength = (int) (phraseSeconds * c.rate), window = (int) (windowSeconds * c.rate);
        auto phrase = rig.silence (phraseLength);
        for (int ch = 0; ch < c.channels; ++ch)
        {
            phrase[(size_t) ch] = material (Material::tonesAndNoise, c.rate, phraseLength, ch * window);
            for (auto& x : phrase[(size_t) ch])
                x *= phraseGain;
        }
        rig.process (phrase);

        // The crushed echoes of the phrase sound on after it, then die away.
        EXPECT_GT (rmsDb (rig.process (rig.silence (window))), heardDb);
        double lastDb = 0.0;
        int tail = window;

        while (tail < (int) (allowedSeconds * c.rate))
        {
            lastDb = rmsDb (rig.process (rig.silence (window)));
            tail += window;
            if (lastDb < silentDb)
                break;
        }

        EXPECT_LT (lastDb, silentDb) << "still sounding " << allowedSeconds << " s after the input stopped";
    }
}

TEST (AlgorithmStages, TheTubeRestsAtZeroAfterASoundAtEveryRate)
{
    // "Tube" at its defaults, echoes alone, no feedback: a second of loud noise, then silence. Once
    // the echoes have passed, the stage must come back to rest at 0, not at an offset that grows
    // with the rate.
    constexpr int tube = 4;
    constexpr float restLimit = 1.0e-4f;

    struct Case
    {
        double rate;
        int channels;
    };

    const Case cases[] = { { 192000.0, 2 }, { 192000.0, 1 }, { 44100.0, 2 }, { 48000.0, 1 }, { 96000.0, 2 } };
    const size_t numCases = stressScale() < 1.0 ? 1 : std::size (cases);

    for (size_t k = 0; k < numCases; ++k)
    {
        const auto& c = cases[k];
        SCOPED_TRACE (juce::String (c.rate) + " Hz, " + juce::String (c.channels) + " channel(s)");
        Rig rig (c.rate, c.channels);
        Rig::setChoice (rig.processor->paramNlAlgo, tube);
        Rig::setFloat (rig.processor->paramFeedback, 0.0f);
        rig.settle();

        juce::Random random (17);
        auto burst = rig.silence ((int) c.rate);
        for (auto& channel : burst)
            for (auto& x : channel)
                x = 0.5f * (random.nextFloat() * 2.0f - 1.0f);
        rig.process (burst);
        rig.process (rig.silence (2 * (int) c.rate));

        for (const auto& channel : rig.process (rig.silence ((int) c.rate)))
        {
            float offset = 0.0f;
            for (float y : channel)
                offset = std::max (offset, std::abs (y));
            EXPECT_LT (offset, restLimit);
        }
    }
}
