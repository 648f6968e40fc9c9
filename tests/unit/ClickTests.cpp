/*
 * Feeds a processor set to ring with echoes a stream of test material, applies parameter changes
 * one segment apart between process calls, and measures the click level from the last change on.
 * Each change is a Setter, a callable applied to the processor, built by small factories and
 * joined with chain. Some cases are held to a fixed -60 dB bound; others are held to
 * allowedClickDb, which runs the same stream twice more without the move. stressScale below 1 cuts
 * the case lists to their first entry.
 */
#include "fixtures/ClickDetector.h"
#include "fixtures/ClickMaterial.h"
#include "fixtures/SignalRig.h"
#include "fixtures/StressScale.h"
#include "processor/ParameterTable.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace
{
using Rig = SignalRig;

using Setter = std::function<void (BrevantAudioProcessor&)>;

// The material and format of one run: rate, kind of material, segment length and channel count, by
// default one-second segments of a sine in stereo at 48 kHz.
struct Stream
{
    double rate = 48000.0;
    Material kind = Material::sine;
    double segmentSeconds = 1.0;
    int channels = 2;
};

/** Echoes of the material with feedback ringing, and changes made a segment apart in a block stream,
    as a host automating a parameter would; the click level of the output from the last change on. */
double clickOfChanges (const Setter& before, const std::vector<Setter>& changes, const Stream& stream = {})
{
    // Blocks of 256 samples; mix, feedback, cross feedback and unequal left and right times keep
    // echoes ringing when the changes come. The starting setting is applied before settle, so only
    // the changes fall in the measured stream.
    Rig rig (stream.rate, stream.channels, 256);
    auto& p = *rig.processor;
    Rig::setFloat (p.paramMix, 50.0f);
    Rig::setFloat (p.paramFeedback, 50.0f);
    Rig::setFloat (p.paramCFeedback, 30.0f);
    Rig::setLog (p.paramDelayL, 120.0);
    Rig::setLog (p.paramDelayR, 170.0);
    before (p);
    rig.settle();

    // For example, 0.6 s at 44.1 kHz gives 26460 samples for the first segment and for each one
    // after a change.
    const int segment = (int) (stream.segmentSeconds * stream.rate);
    auto input = rig.silence (segment);
    // Every channel gets the same material, starting at sample 0.
    for (auto& channel : input)
        channel = material (stream.kind, stream.rate, segment, 0);
    auto out = rig.process (input);
    int measureFrom = 0;

    for (const auto& change : changes)
    {
        // The change falls between two process calls, where a host would apply automation.
        change (p);
        // The output so far is as long as the input so far, so start is the position of this
        // segment in the stream: with 1 s segments at 48 kHz, the second change starts at 96000.
        const int start = (int) out[0].size();
        auto after = rig.silence (segment);
        for (auto& channel : after)
            channel = material (stream.kind, stream.rate, segment, start);
        const auto rest = rig.process (after);
        for (size_t ch = 0; ch < out.size(); ++ch)
            out[ch].insert (out[ch].end(), rest[ch].begin(), rest[ch].end());
        // Only the last change sets the measuring point: for { freeze, unfreeze } the freeze
        // segment is part of the stream but is measured only from the unfreeze on. With no changes
        // it stays 0.
        measureFrom = start;
    }

    // One run of the detector over the whole stream, measured from the change on.
    double worst = -1000.0;
    // The loudest channel counts; -1000 is replaced by the first channel's level.
    for (size_t ch = 0; ch < out.size(); ++ch)
        worst = std::max (worst, clickLevelDb (out[ch], stream.rate, (size_t) measureFrom));
    return worst;
}

// Applies a and then b, so b wins where both set the same parameter.
Setter chain (Setter a, Setter b)
{
    return [a, b] (BrevantAudioProcessor& p)
    {
        a (p);
        b (p);
    };
}

// Takes a member pointer rather than a parameter, so the setter can be built before any rig exists
// and applied to each rig's own processor.
Setter choice (juce::CustomAudioParameterChoice* BrevantAudioProcessor::*parameter, int index)
{
    return [parameter, index] (BrevantAudioProcessor& p) { Rig::setChoice (p.*parameter, index); };
}

/** The level a move may reach: below -60 dB, or within 6 dB of the same stretch of the stream without
    it, whichever is higher. Without the move means both the setting before it kept on, and the
    setting after it there from the start (a saturation's own harmonics reach the band). */
double allowedClickDb (const Setter& before, const Setter& move, const Stream& stream)
{
    // A no-op change, so both reference runs have the same length and measuring point as the run
    // with the move.
    const Setter nothing = [] (BrevantAudioProcessor&) {};
    // The stream with the starting setting kept throughout, then with the setting after the move
    // there from the start.
    const double kept = clickOfChanges (before, { nothing }, stream);
    const double moved = clickOfChanges (chain (before, move), { nothing }, stream);
    // For example, kept -72 dB and moved -58 dB give -52 dB; if both are below -66 dB the -60 dB
    // floor applies.
    return std::max (-60.0, std::max (kept, moved) + 6.0);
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
    // These cases use the fixed -60 dB bound, so the filter and saturation stages are set to index
    // 0 before the case's own setting.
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

    // One-second sine segments at 48 kHz in stereo, the Stream defaults.
    for (const auto& c : cases)
        EXPECT_LT (clickOfChanges (c.before, c.changes), -60.0) << c.name;
}

TEST (Clicks, ChoicesAndPlacesChangedWhileEchoesRingStayInaudible)
{
    using P = BrevantAudioProcessor;
    auto filter = [] (int index) { return choice (&P::paramFiltAlgo, index); };
    auto saturation = [] (int index) { return choice (&P::paramNlAlgo, index); };
    auto effect = [] (int index) { return choice (&P::paramFxAlgo, index); };
    const Setter filterAtMain = choice (&P::paramFiltLoc, FilterLocation::main);
    const Setter filterInFeedback = choice (&P::paramFiltLoc, FilterLocation::feedback);
    const Setter effectPreMix = choice (&P::paramEffLoc, EffectLocation::preMix);
    const Setter effectPostMix = choice (&P::paramEffLoc, EffectLocation::postMix);
    const Setter cutAndClip = chain (filter (1), saturation (1)); // the default stages

    struct Case
    {
        const char* name;
        Setter before, move;
    };

    // Filters 3 and 4 and every saturation but 0 oversample: a move across that line switches it.
    const Case cases[] = {
        { "filter Low/High Sh. to Low/High Cut", filter (2), filter (1) },
        { "filter Low/High Cut to Low/High Sh.", filter (1), filter (2) },
        { "filter No FX to Low/High Cut", filter (0), filter (1) },
        { "filter Low/High Cut to No FX", filter (1), filter (0) },
        { "filter Japanese to German/Canad.", filter (3), filter (4) },
        { "filter Low/High Sh. to German/Canad. (oversampling on)", filter (2), filter (4) },
        { "filter Japanese to No FX (oversampling off)", filter (3), filter (0) },
        { "filter Low/High Cut to Japanese, oversampled", cutAndClip, filter (3) },
        { "saturation Hard Clip to Soft Clip", cutAndClip, saturation (2) },
        { "saturation Soft Clip to Tube", saturation (2), saturation (4) },
        { "saturation Tube to Bitcrusher", saturation (4), saturation (3) },
        { "saturation Bitcrusher to Hard Clip", saturation (3), saturation (1) },
        { "saturation Tube to No FX (oversampling off)", chain (filter (1), saturation (4)), saturation (0) },
        { "saturation No FX to Hard Clip (oversampling on)", filter (1), saturation (1) },
        { "saturation No FX to Soft Clip (oversampling on)", filter (0), saturation (2) },
        { "effect No FX to Low/High Cut", effect (0), effect (1) },
        { "effect Phaser to Tremolo", effect (3), effect (4) },
        { "effect Low/High Cut to Low/High Sh.", effect (1), effect (2) },
        { "effect Tremolo to No FX", effect (4), effect (0) },
        { "filter Main to Feedback", chain (cutAndClip, filterAtMain), filterInFeedback },
        { "filter Feedback to Main", chain (cutAndClip, filterInFeedback), filterAtMain },
        { "effect Pre-Mix to Post-Mix", chain (effect (2), effectPreMix), effectPostMix },
        { "effect Post-Mix to Pre-Mix", chain (effect (1), effectPostMix), effectPreMix },
        { "delay Tape to Modern", choice (&P::paramDlyType, DelayModel::tape),
          choice (&P::paramDlyType, DelayModel::modern) },
        { "delay Tape to Old Digital", choice (&P::paramDlyType, DelayModel::tape),
          choice (&P::paramDlyType, DelayModel::oldDigital) },
        // "Tape" takes the oversampler's latency off its delay too, without its slow glide.
        { "Tape, saturation No FX to Hard Clip (oversampling on)",
          chain (choice (&P::paramDlyType, DelayModel::tape), filter (1)), saturation (1) },
        { "Tape, saturation Tube to No FX (oversampling off)",
          chain (choice (&P::paramDlyType, DelayModel::tape), saturation (4)), saturation (0) },
    };

    // Shorter 0.6 s segments, with both kinds of material at two rates.
    const std::vector<Stream> streams = {
        { 44100.0, Material::tonesAndNoise, 0.6 },
        { 96000.0, Material::hits, 0.6 },
        { 44100.0, Material::hits, 0.6 },
        { 96000.0, Material::tonesAndNoise, 0.6 },
    };

    // Under the sanitizers, the first of them only.
    const size_t numStreams = stressScale() < 1.0 ? 1 : streams.size();

    for (size_t s = 0; s < numStreams; ++s)
        for (const auto& c : cases)
        {
            const auto& stream = streams[s];
            SCOPED_TRACE (juce::String (c.name) + " at " + juce::String (stream.rate)
                          + (stream.kind == Material::hits ? " Hz, hits" : " Hz, tones and noise"));
            // Each case runs the stream three times: once with the move and twice inside
            // allowedClickDb.
            EXPECT_LT (clickOfChanges (c.before, { c.move }, stream), allowedClickDb (c.before, c.move, stream));
        }
}

TEST (Clicks, DelayModelChangesStayInaudibleAtTimesBetweenSamples)
{
    // Times as a host stores them: "300" comes back a fraction of a sample off, "301.3" is not a
    // whole number of samples at any rate. Each model reads such a time in its own way.
    using P = BrevantAudioProcessor;
    const auto model = [] (int m) { return choice (&P::paramDlyType, m); };
    // Dual/Stereo with the right time fixed at 450 ms and 40 % feedback, so only the left time
    // differs between the two values tried.
    const auto times = [] (double leftMs)
    {
        return Setter (
            [leftMs] (BrevantAudioProcessor& p)
            {
                Rig::setChoice (p.paramDelayMode, DelayMode::dualStereo);
                Rig::setLog (p.paramDelayL, leftMs);
                Rig::setLog (p.paramDelayR, 450.0);
                Rig::setFloat (p.paramFeedback, 40.0f);
            });
    };

    struct Move
    {
        const char* name;
        int from, to;
    };

    const Move moves[] = {
        { "Tape to Old Digital", DelayModel::tape, DelayModel::oldDigital },
        { "Tape to Modern", DelayModel::tape, DelayModel::modern },
        { "Old Digital to Modern", DelayModel::oldDigital, DelayModel::modern },
        { "Modern to Old Digital", DelayModel::modern, DelayModel::oldDigital },
        { "Old Digital to Tape", DelayModel::oldDigital, DelayModel::tape },
        { "Modern to Tape", DelayModel::modern, DelayModel::tape },
    };

    // Every rate with sustained tones and with drums, in stereo and in mono.
    const std::vector<Stream> streams = {
        { 48000.0, Material::tonesAndNoise, 1.0, 2 }, { 44100.0, Material::hits, 1.0, 1 },
        { 96000.0, Material::tonesAndNoise, 1.0, 1 }, { 44100.0, Material::tonesAndNoise, 1.0, 2 },
        { 48000.0, Material::hits, 1.0, 1 },          { 96000.0, Material::hits, 1.0, 2 },
    };
    const size_t numStreams = stressScale() < 1.0 ? 1 : streams.size();

    // Every move is tried at both left times on each stream, so the full run is 6 streams × 2
    // times × 6 moves, each three runs long.
    for (size_t s = 0; s < numStreams; ++s)
        for (double ms : { 300.0, 301.3 })
            for (const auto& m : moves)
            {
                const auto& stream = streams[s];
                SCOPED_TRACE (juce::String (m.name) + ", " + juce::String (ms) + " ms at " + juce::String (stream.rate)
                              + " Hz, " + juce::String (stream.channels) + " channel(s)"
                              + (stream.kind == Material::hits ? ", hits" : ", tones and noise"));
                // The times are set before the model, so the model starts from the time it will
                // hold through the move.
                const Setter before = chain (times (ms), model (m.from));
                EXPECT_LT (clickOfChanges (before, { model (m.to) }, stream),
                           allowedClickDb (before, model (m.to), stream));
            }
}
