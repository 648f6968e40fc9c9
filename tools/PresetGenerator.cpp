// Writes the factory presets (data/Presets) from the table below, through the plug-in's own
// savePresetFile, so that every file carries all parameters in the format the plug-in reads.
//
// Each preset starts from the default preset and lists only what differs, in the units the window
// shows: a parameter identifier with its value ("DELAYL" "375" ms, "DLYTYPE" "Tape"), or a slot
// prefix with one of the chosen algorithm's own parameters ("FILT:LOWC" "120" Hz, "FX:RATE" "0.3" Hz,
// "NL:DRV" "6" dB), which is stored in the matching generic parameter.
//
// Deterministic: every preset is made by a fresh processor. The test next to this file regenerates
// the folder and compares it byte for byte with the committed one.
//
// Usage: PresetGenerator <output folder>

#include "processor/BrevantAudioProcessor.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <utility>
#include <vector>

namespace
{
struct Setting
{
    const char* id;
    const char* value;
};

struct Recipe
{
    const char* file; // relative to the presets folder, one sub-folder level at most
    std::vector<Setting> settings;
};

// clang-format off
const std::vector<Recipe> recipes = {
    // Root: everyday echoes.
    { "Tape Slapback.pst", {
        { "MIX", "38" }, { "DLYTYPE", "Tape" }, { "DELAYL", "110" }, { "FEEDBACK", "18" },
        { "DELAYSLEW", "60" }, { "MODAMOUNT", "6" }, { "MODRATE", "0.7" },
        { "FILTALGO", "Low/High Cut" }, { "FILT:LOWC", "120" }, { "FILT:HIGHC", "4500" },
        { "NLALGO", "Tube" }, { "NL:DRV", "4" }, { "NL:TONE", "40" } } },
    { "Clean Digital Echo.pst", {
        { "MIX", "30" }, { "DLYTYPE", "Modern" }, { "DELAYL", "375" }, { "FEEDBACK", "40" },
        { "FILTALGO", "No FX" }, { "NLALGO", "No FX" } } },
    { "Wide Ping Pong.pst", {
        { "MIX", "35" }, { "DELAYMODE", "Ping Pong" }, { "DLYTYPE", "Modern" }, { "DELAYL", "320" },
        { "FEEDBACK", "55" }, { "FILTALGO", "Low/High Cut" }, { "FILT:LOWC", "200" }, { "FILT:HIGHC", "7000" },
        { "FILTLOC", "Feedback" }, { "NLALGO", "No FX" } } },
    { "Dark Tape Echo.pst", {
        { "MIX", "40" }, { "DLYTYPE", "Tape" }, { "DELAYL", "450" }, { "FEEDBACK", "62" },
        { "DELAYSLEW", "70" }, { "MODAMOUNT", "10" }, { "MODRATE", "0.45" },
        { "FILTALGO", "Low/High Cut" }, { "FILT:LOWC", "90" }, { "FILT:HIGHC", "2200" }, { "FILTLOC", "Feedback" },
        { "NLALGO", "Soft Clip" } } },
    { "Stereo Doubler.pst", {
        { "MIX", "45" }, { "DELAYMODE", "Dual/Stereo" }, { "DLYTYPE", "Modern" }, { "DELAYL", "17" },
        { "DELAYR", "29" }, { "MODAMOUNT", "18" }, { "MODRATE", "0.35" }, { "FILTALGO", "No FX" },
        { "NLALGO", "No FX" } } },
    { "Vocal Echo Room.pst", {
        { "MIX", "28" }, { "DLYTYPE", "Modern" }, { "DELAYVT", "BPM" }, { "DELAYBPM", "100" },
        { "DELAYSYNCL", "1/8" }, { "FEEDBACK", "30" }, { "REVERB", "25" },
        { "FILTALGO", "Low/High Sh." }, { "FILT:LOWC", "250" }, { "FILT:LOWG", "-6" }, { "FILT:HIGHC", "6000" },
        { "FILT:HIGHG", "-3" }, { "NLALGO", "No FX" } } },

    // Rhythmic: echoes locked to a tempo.
    { "Rhythmic/Dotted Eighth.pst", {
        { "MIX", "32" }, { "DLYTYPE", "Modern" }, { "DELAYVT", "BPM" }, { "DELAYBPM", "120" },
        { "DELAYSYNCL", "1/8 D" }, { "FEEDBACK", "45" }, { "FILTALGO", "Low/High Cut" }, { "FILT:LOWC", "300" },
        { "FILT:HIGHC", "8000" }, { "NLALGO", "No FX" } } },
    { "Rhythmic/Host Quarter Ping Pong.pst", {
        { "MIX", "35" }, { "DELAYMODE", "Ping Pong" }, { "DLYTYPE", "Modern" }, { "DELAYVT", "Host" },
        { "DELAYSYNCL", "1/4" }, { "FEEDBACK", "50" }, { "FILTALGO", "Low/High Cut" }, { "FILT:LOWC", "150" },
        { "FILT:HIGHC", "9000" }, { "NLALGO", "No FX" } } },
    { "Rhythmic/Triplet Bounce.pst", {
        { "MIX", "38" }, { "DELAYMODE", "Dual/Stereo" }, { "DLYTYPE", "Old Digital" }, { "DELAYVT", "BPM" },
        { "DELAYBPM", "96" }, { "DELAYSYNCL", "1/8 T" }, { "DELAYSYNCR", "1/4" }, { "FEEDBACK", "45" },
        { "CFEEDBACK", "35" }, { "FILTALGO", "Low/High Cut" }, { "FILT:LOWC", "180" }, { "FILT:HIGHC", "6500" },
        { "NLALGO", "No FX" } } },
    { "Rhythmic/Tremolo Pulse.pst", {
        { "MIX", "50" }, { "DLYTYPE", "Modern" }, { "DELAYVT", "Host" }, { "DELAYSYNCL", "1/16" },
        { "FEEDBACK", "35" }, { "FILTALGO", "No FX" }, { "NLALGO", "No FX" },
        { "FXALGO", "Tremolo" }, { "FX:AMT", "85" }, { "FX:RATE", "8" }, { "EFFLOC", "Post-Mix" } } },

    // Ambient: long, washed-out tails.
    { "Ambient/Endless Hall.pst", {
        { "MIX", "55" }, { "DELAYMODE", "Dual/Stereo" }, { "DLYTYPE", "Tape" }, { "DELAYL", "780" },
        { "DELAYR", "1030" }, { "FEEDBACK", "72" }, { "CFEEDBACK", "30" }, { "DELAYSLEW", "80" },
        { "MODAMOUNT", "12" }, { "MODRATE", "0.2" }, { "REVERB", "55" },
        { "FILTALGO", "Low/High Sh." }, { "FILT:LOWC", "200" }, { "FILT:LOWG", "-6" }, { "FILT:HIGHC", "3000" },
        { "FILT:HIGHG", "-6" }, { "FILTLOC", "Feedback" }, { "NLALGO", "No FX" } } },
    // Loads listening: what is played builds a slow, darkening wash; Freeze on holds it as a pad
    // (a preset that loaded frozen would loop an empty memory).
    { "Ambient/Frozen Pad.pst", {
        { "MIX", "60" }, { "DELAYMODE", "Dual/Stereo" }, { "DLYTYPE", "Modern" }, { "DELAYL", "1500" },
        { "DELAYR", "1730" }, { "FEEDBACK", "68" }, { "CFEEDBACK", "20" }, { "REVERB", "40" },
        { "MODAMOUNT", "8" }, { "MODRATE", "0.15" }, { "FILTALGO", "Low/High Cut" }, { "FILT:LOWC", "120" },
        { "FILT:HIGHC", "5000" }, { "FILTLOC", "Feedback" }, { "NLALGO", "No FX" } } },
    { "Ambient/Phaser Clouds.pst", {
        { "MIX", "50" }, { "DELAYMODE", "Dual/Stereo" }, { "DLYTYPE", "Modern" }, { "DELAYL", "650" },
        { "DELAYR", "910" }, { "FEEDBACK", "60" }, { "CFEEDBACK", "20" }, { "REVERB", "30" },
        { "FILTALGO", "Low/High Cut" }, { "FILT:LOWC", "150" }, { "FILT:HIGHC", "5000" }, { "FILTLOC", "Feedback" },
        { "NLALGO", "No FX" }, { "FXALGO", "Phaser" }, { "FX:AMT", "80" }, { "FX:RATE", "0.12" },
        { "FX:FEED", "55" }, { "FX:MIX", "60" }, { "EFFLOC", "Pre-Mix" } } },
    // The expander lets only the louder notes into the echoes.
    { "Ambient/Accent Wash.pst", {
        { "MIX", "45" }, { "DLYTYPE", "Tape" }, { "DELAYL", "560" }, { "FEEDBACK", "55" }, { "ATTACK", "40" },
        { "DELAYSLEW", "65" }, { "REVERB", "35" }, { "FILTALGO", "Low/High Cut" }, { "FILT:LOWC", "100" },
        { "FILT:HIGHC", "4000" }, { "FILTLOC", "Feedback" }, { "NLALGO", "No FX" } } },

    // Lo-Fi: worn machines.
    // One crushed echo each side.
    { "Lo-Fi/Bitcrushed Echo.pst", {
        { "MIX", "40" }, { "DELAYMODE", "Ping Pong" }, { "DLYTYPE", "Old Digital" }, { "DELAYL", "300" },
        { "FEEDBACK", "0" }, { "FILTALGO", "Low/High Cut" }, { "FILT:LOWC", "200" }, { "FILT:HIGHC", "6000" },
        { "NLALGO", "Bitcrusher" }, { "NL:DEPTH", "55" }, { "NL:SRATE", "35" }, { "NL:TONE", "40" } } },
    { "Lo-Fi/Aliased Repeats.pst", {
        { "MIX", "40" }, { "DLYTYPE", "Old Digital" }, { "DELAYVT", "BPM" }, { "DELAYBPM", "128" },
        { "DELAYSYNCL", "1/8" }, { "FEEDBACK", "45" }, { "FILTALGO", "Low/High Cut" }, { "FILT:LOWC", "120" },
        { "FILT:HIGHC", "9000" }, { "FILTLOC", "Feedback" }, { "NLALGO", "Bitcrusher" }, { "NL:DEPTH", "0" },
        { "NL:SRATE", "55" }, { "NL:TONE", "45" } } },
    { "Lo-Fi/Broken Cassette.pst", {
        { "MIX", "45" }, { "DLYTYPE", "Tape" }, { "DELAYL", "240" }, { "FEEDBACK", "48" }, { "DELAYSLEW", "90" },
        { "MODAMOUNT", "35" }, { "MODRATE", "4.5" }, { "FILTALGO", "Low/High Cut" }, { "FILT:LOWC", "250" },
        { "FILT:HIGHC", "2500" }, { "NLALGO", "Soft Clip" }, { "INPUT", "6" }, { "OUTPUT", "-4" } } },
    { "Lo-Fi/Telephone Echo.pst", {
        { "MIX", "42" }, { "DELAYMODE", "Ping Pong" }, { "DLYTYPE", "Old Digital" }, { "DELAYL", "260" },
        { "FEEDBACK", "45" }, { "FILTALGO", "Low/High Cut" }, { "FILT:LOWC", "450" }, { "FILT:HIGHC", "2800" },
        { "FILT:ATT", "12 dB/oct" }, { "NLALGO", "Hard Clip" }, { "INPUT", "8" }, { "OUTPUT", "-6" } } },
    { "Lo-Fi/Warm Tube Repeats.pst", {
        { "MIX", "40" }, { "DLYTYPE", "Tape" }, { "DELAYVT", "BPM" }, { "DELAYBPM", "90" }, { "DELAYSYNCL", "1/4" },
        { "FEEDBACK", "50" }, { "DELAYSLEW", "55" }, { "FILTALGO", "Low/High Sh." }, { "FILT:LOWC", "150" },
        { "FILT:LOWG", "3" }, { "FILT:HIGHC", "3500" }, { "FILT:HIGHG", "-6" }, { "NLALGO", "Tube" },
        { "NL:DRV", "10" }, { "NL:TONE", "35" }, { "FXALGO", "Low/High Sh." }, { "FX:LOWC", "120" },
        { "FX:LOWG", "4" }, { "FX:HIGHC", "8000" }, { "FX:HIGHG", "-4" }, { "EFFLOC", "Post-Mix" } } },

    // Creative: filters and modulation in the loop.
    { "Creative/Resonant Sweep.pst", {
        { "MIX", "50" }, { "DELAYMODE", "Ping Pong" }, { "DLYTYPE", "Modern" }, { "DELAYVT", "BPM" },
        { "DELAYBPM", "110" }, { "DELAYSYNCL", "1/8" }, { "FEEDBACK", "45" }, { "FILTALGO", "Japanese" },
        { "FILT:CUT", "900" }, { "FILT:RES", "50" }, { "MODFILTAMOUNT", "45" }, { "MODFILTRATE", "0.25" },
        { "NLALGO", "No FX" } } },
    { "Creative/Envelope Wah Echo.pst", {
        { "MIX", "45" }, { "DLYTYPE", "Modern" }, { "DELAYL", "280" }, { "FEEDBACK", "35" },
        { "FILTALGO", "German/Canad." }, { "FILT:CUT", "500" }, { "FILT:RES", "40" }, { "MODENVAMOUNT", "70" },
        { "NLALGO", "No FX" } } },
    // Short enough to ring as a comb, long enough for the loop (its shortest echo is about 7.7 ms).
    { "Creative/Metallic Comb.pst", {
        { "MIX", "40" }, { "DELAYMODE", "Dual/Stereo" }, { "DLYTYPE", "Modern" }, { "DELAYL", "8.5" },
        { "DELAYR", "11.5" }, { "FEEDBACK", "88" }, { "FILTALGO", "Low/High Cut" }, { "FILT:LOWC", "80" },
        { "FILT:HIGHC", "9000" }, { "FILTLOC", "Feedback" }, { "NLALGO", "No FX" }, { "OUTPUT", "-6" } } },
    { "Creative/Seasick Chorus.pst", {
        { "MIX", "50" }, { "DELAYMODE", "Dual/Stereo" }, { "DLYTYPE", "Tape" }, { "DELAYL", "12" },
        { "DELAYR", "15" }, { "FEEDBACK", "20" }, { "MODAMOUNT", "60" }, { "MODRATE", "0.9" },
        { "FILTALGO", "No FX" }, { "NLALGO", "No FX" }, { "FXALGO", "Phaser" }, { "FX:AMT", "50" },
        { "FX:RATE", "0.4" }, { "FX:FEED", "30" }, { "FX:MIX", "40" }, { "EFFLOC", "Post-Mix" } } },
};
// clang-format on

struct SlotPrefix
{
    const char* prefix;
    int firstGeneric; // host index of the slot's first generic parameter
};

const SlotPrefix slotPrefixes[] = {
    { "FILT:", ParameterIndex::filtPrm1 },
    { "FX:", ParameterIndex::fxPrm1 },
    { "NL:", ParameterIndex::nlPrm1 },
};

AlgorithmSlot& slotFor (BrevantAudioProcessor& processor, int prefixIndex)
{
    switch (prefixIndex)
    {
        case 0: return processor.filterSlot;
        case 1: return processor.effectSlot;
        default: return processor.saturationSlot;
    }
}

int prefixIndexOf (const Setting& setting)
{
    for (int i = 0; i < (int) std::size (slotPrefixes); ++i)
        if (juce::String (setting.id).startsWith (slotPrefixes[i].prefix))
            return i;

    return -1;
}

int hostIndexOf (const Setting& setting)
{
    for (int i = 0; i < numParameters; ++i)
        if (juce::String (parameterTable[i].id) == setting.id)
            return i;

    return -1;
}

bool fail (const Recipe& recipe, const Setting& setting, const char* why)
{
    std::fprintf (stderr, "%s: %s = \"%s\": %s\n", recipe.file, setting.id, setting.value, why);
    return false;
}

/** Sets a parameter from a text in its own units; false when a choice does not list the text. */
bool setFromText (juce::AudioProcessorParameter& parameter, const juce::String& text,
                  juce::AudioProcessorParameter& target)
{
    if (auto* choice = dynamic_cast<juce::CustomAudioParameterChoice*> (&parameter))
        if (! choice->choices.contains (text))
            return false;

    target.setValueNotifyingHost (parameter.getValueForText (text));
    return true;
}

/** One of the chosen algorithm's own parameters, stored in the slot's generic parameter of the
    same position. */
bool applyAlgorithmSetting (BrevantAudioProcessor& processor, const Recipe& recipe, const Setting& setting,
                            int prefixIndex)
{
    const auto ownId = juce::String (setting.id).fromFirstOccurrenceOf (":", false, false);
    const auto& own = slotFor (processor, prefixIndex).getRequestedAlgorithm()->getParameters();

    for (int j = 0; j < own.size(); ++j)
    {
        auto* general = dynamic_cast<juce::CustomAudioParameterGeneral*> (own[j]);

        if (general == nullptr || general->paramID != ownId)
            continue;

        auto& generic = *processor.getParameters()[slotPrefixes[prefixIndex].firstGeneric + j];
        return setFromText (*general, setting.value, generic) || fail (recipe, setting, "no such choice");
    }

    return fail (recipe, setting, "the chosen algorithm has no such parameter");
}

bool writePreset (const Recipe& recipe, const juce::File& folder)
{
    BrevantAudioProcessor processor;
    processor.loadDefaultPreset();

    // Host parameters in host order, so that each algorithm choice comes before its generic
    // parameters as it does when a preset loads; then the algorithms' own parameters.
    std::vector<std::pair<int, Setting>> hostSettings;

    for (const auto& setting : recipe.settings)
    {
        if (prefixIndexOf (setting) >= 0)
            continue;

        const int index = hostIndexOf (setting);
        if (index < 0)
            return fail (recipe, setting, "no such parameter");

        hostSettings.emplace_back (index, setting);
    }

    std::stable_sort (hostSettings.begin(), hostSettings.end(),
                      [] (const auto& a, const auto& b) { return a.first < b.first; });

    for (const auto& [index, setting] : hostSettings)
    {
        auto& parameter = *processor.getParameters()[index];
        if (! setFromText (parameter, setting.value, parameter))
            return fail (recipe, setting, "no such choice");
    }

    for (const auto& setting : recipe.settings)
    {
        const int prefixIndex = prefixIndexOf (setting);
        if (prefixIndex >= 0 && ! applyAlgorithmSetting (processor, recipe, setting, prefixIndex))
            return false;
    }

    const auto target = folder.getChildFile (recipe.file);
    target.getParentDirectory().createDirectory();

    if (! processor.savePresetFile (target))
    {
        std::fprintf (stderr, "%s: cannot be written\n", target.getFullPathName().toRawUTF8());
        return false;
    }

    return true;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "Usage: PresetGenerator <output folder>\n");
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);

    for (const auto& recipe : recipes)
        if (! writePreset (recipe, folder))
            return 1;

    return 0;
}
