#pragma once

/** The 40 host parameters, in host order: hosts automate them by index and states name them by
    identifier, so this table is part of the plug-in's interface. Read by the processor when it
    creates its parameters, and by the tests and the real-host checks. */

enum class ParameterClass
{
    linear,      // juce::CustomAudioParameterFloat
    logarithmic, // juce::CustomAudioParameterDoubleLog
    integer,     // juce::CustomAudioParameterInt
    toggle,      // juce::CustomAudioParameterBool
    choice       // juce::CustomAudioParameterChoice: range and defaults are indices
};

struct ParameterInfo
{
    const char* id;
    const char* name;
    ParameterClass type;
    double minimum, maximum;
    double hostDefault, initial;
    const char* label;
};

inline constexpr int numParameters = 40;
inline constexpr int numFilterParameters = 4;
inline constexpr int numEffectParameters = 5;
inline constexpr int numSaturationParameters = 4;

/** Host indices of the parameters that the code addresses by name. */
namespace ParameterIndex
{
enum : int
{
    input,
    output,
    mix,
    delayMode,
    delayL,
    delayR,
    delaySyncL,
    delaySyncR,
    delayVT,
    delayBPM,
    feedback,
    cFeedback,
    delaySlew,
    dlyType,
    freeze,
    reverb,
    attack,
    modAmount,
    modRate,
    modFiltAmount,
    modFiltRate,
    modEnvAmount,
    filtAlgo,
    filtPrm1,
    filtLoc = filtPrm1 + numFilterParameters,
    fxAlgo,
    fxPrm1,
    effLoc = fxPrm1 + numEffectParameters,
    nlAlgo,
    nlPrm1,
};
} // namespace ParameterIndex

// The choice indices the code tests.
namespace DelayMode
{
enum : int
{
    single,
    pingPong,
    dualStereo
};
}
namespace SyncType
{
enum : int
{
    free,
    bpm,
    host
};
}
namespace DelayModel
{
enum : int
{
    oldDigital,
    tape,
    modern
};
}
namespace FilterLocation
{
enum : int
{
    main,
    feedback
};
}
namespace EffectLocation
{
enum : int
{
    preMix,
    postMix
};
}

// Choice lists that belong to no other part of the engine (the tempo divisions, the delay models
// and the algorithms are named by their owners).
inline const char* const delayModeNames[] = { "Single", "Ping Pong", "Dual/Stereo" };
inline const char* const syncTypeNames[] = { "Free", "BPM", "Host" };
inline const char* const filterLocationNames[] = { "Main", "Feedback" };
inline const char* const effectLocationNames[] = { "Pre-Mix", "Post-Mix" };
inline const char* const freezeTexts[] = { "OFF", "ON" };

namespace detail
{
using P = ParameterClass;
inline constexpr int lastDivision = 35;
inline constexpr int lastAlgorithm = 4;
} // namespace detail

inline constexpr ParameterInfo parameterTable[numParameters] = {
    { "INPUT", "Input", detail::P::linear, 0, 40, 0, 0, "dB" },
    { "OUTPUT", "Output", detail::P::linear, -20, 20, 0, 0, "dB" },
    { "MIX", "Mix", detail::P::linear, 0, 100, 50, 50, "%" },
    { "DELAYMODE", "Delay Mode", detail::P::choice, 0, 2, 0, 0, "" },
    { "DELAYL", "Delay Left", detail::P::logarithmic, 0.1, 6000, 100, 100, "ms" },
    { "DELAYR", "Delay Right", detail::P::logarithmic, 0.1, 6000, 100, 100, "ms" },
    { "DELAYSYNCL", "Delay Sync Left", detail::P::choice, 0, detail::lastDivision, 22, 22, "" },
    { "DELAYSYNCR", "Delay Sync Right", detail::P::choice, 0, detail::lastDivision, 22, 22, "" },
    { "DELAYVT", "Delay Sync Type", detail::P::choice, 0, 2, 0, 0, "" },
    { "DELAYBPM", "Delay BPM", detail::P::integer, 20, 300, 120, 120, "BPM" },
    { "FEEDBACK", "Feedback", detail::P::linear, 0, 110, 0, 0, "%" },
    { "CFEEDBACK", "Cross Feedback", detail::P::linear, 0, 100, 0, 0, "%" },
    { "DELAYSLEW", "Delay Slew", detail::P::linear, 0, 100, 50, 50, "%" },
    { "DLYTYPE", "Delay Line Type", detail::P::choice, 0, 2, 2, 2, "" },
    { "FREEZE", "Freeze / Looper", detail::P::toggle, 0, 1, 0, 0, "" },
    { "REVERB", "Reverb", detail::P::linear, 0, 100, 0, 0, "%" },
    { "ATTACK", "Attack", detail::P::linear, 0, 100, 0, 0, "%" },
    { "MODAMOUNT", "Mod. Amount", detail::P::linear, 0, 100, 0, 0, "%" },
    { "MODRATE", "Mod. Rate", detail::P::logarithmic, 0.05, 20, 1, 1, "Hz" },
    { "MODFILTAMOUNT", "Filter LFO", detail::P::linear, 0, 100, 0, 0, "%" },
    { "MODFILTRATE", "LFO Rate", detail::P::logarithmic, 0.05, 20, 1, 1, "Hz" },
    { "MODENVAMOUNT", "Filter EF", detail::P::linear, -100, 100, 0, 0, "%" },
    { "FILTALGO", "Filter Type", detail::P::choice, 0, detail::lastAlgorithm, 1, 1, "" },
    // The generic filter parameters start as the chosen "Low/High Cut" fills them, so that a host's
    // reset or a state without them gives what a fresh instance has.
    { "FILTPRM1", "Filter Prm 1", detail::P::linear, 0, 100, 0, 0, "%" },
    { "FILTPRM2", "Filter Prm 2", detail::P::linear, 0, 100, 100, 100, "%" },
    { "FILTPRM3", "Filter Prm 3", detail::P::linear, 0, 100, 75, 75, "%" },
    { "FILTPRM4", "Filter Prm 4", detail::P::linear, 0, 100, 0, 0, "%" },
    { "FILTLOC", "Filt. Location", detail::P::choice, 0, 1, 0, 0, "" },
    { "FXALGO", "Effect Type", detail::P::choice, 0, detail::lastAlgorithm, 0, 0, "" },
    { "FXPRM1", "Effect Prm 1", detail::P::linear, 0, 100, 0, 0, "%" },
    { "FXPRM2", "Effect Prm 2", detail::P::linear, 0, 100, 0, 0, "%" },
    { "FXPRM3", "Effect Prm 3", detail::P::linear, 0, 100, 0, 0, "%" },
    { "FXPRM4", "Effect Prm 4", detail::P::linear, 0, 100, 0, 0, "%" },
    { "FXPRM5", "Effect Prm 5", detail::P::linear, 0, 100, 0, 0, "%" },
    { "EFFLOC", "FX Location", detail::P::choice, 0, 1, 1, 1, "" },
    { "NLALGO", "Saturation Type", detail::P::choice, 0, detail::lastAlgorithm, 1, 1, "" },
    { "NLPRM1", "Sat Prm 1", detail::P::linear, 0, 100, 0, 0, "%" },
    { "NLPRM2", "Sat Prm 2", detail::P::linear, 0, 100, 0, 0, "%" },
    { "NLPRM3", "Sat Prm 3", detail::P::linear, 0, 100, 0, 0, "%" },
    { "NLPRM4", "Sat Prm 4", detail::P::linear, 0, 100, 0, 0, "%" },
};

/** The algorithm choices are meta parameters: setting one changes the generic parameters. */
constexpr bool isAlgorithmChoice (int index) noexcept
{
    return index == ParameterIndex::filtAlgo || index == ParameterIndex::fxAlgo || index == ParameterIndex::nlAlgo;
}
