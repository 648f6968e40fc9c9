#pragma once

#include "dsp/OnePoleTPTFilter.h"
#include "dsp/algorithms/CutoffLimit.h"
#include "dsp/algorithms/SettingRamp.h"
#include "dsp/algorithms/StructureFade.h"

/** The tone control of the bitcrusher and the tube, tone normalised to 0..1: up to the middle a
    low-pass from 100 Hz to 20 kHz, above it a high-pass from 20 Hz to 8 kHz, both on a cubic law.
    The algorithm owns the filters, one per channel; this sets them. A new tone is reached by a
    glide of one step per sample; where the glide crosses the middle, the filter type it leaves and
    the one it takes (both nearly transparent there) overlap in a short crossfade. */
class SaturationTone
{
public:
    using Filters = OnePoleTPTFilter[2];

    /** From the algorithm's update: aims at a tone. The first tone is taken at once. */
    void setTone (Filters& filters, float tone, double sampleRate) noexcept
    {
        rate = sampleRate;
        ramp.setTarget (tone, settingRampSamples (sampleRate));
        apply (filters, ramp.getCurrent());
        updateMoving();
    }

    /** A stereo sample through the tone: the filters alone at rest; while the tone glides or fades,
        step, then process, instead. Both are out of line, so that the per-sample path at rest stays
        as small as it was. */
    void processStereo (Filters& filters, float inLeft, float inRight, float& left, float& right) noexcept
    {
        if (moving)
        {
            step (filters);
            left = process (filters, 0, inLeft);
            right = process (filters, 1, inRight);
            return;
        }

        left = filters[0].processSample (inLeft);
        right = filters[1].processSample (inRight);
    }

    /** A mono sample through the tone (the first channel's filter). */
    float processMono (Filters& filters, float x) noexcept
    {
        if (moving)
        {
            step (filters);
            return process (filters, 0, x);
        }

        return filters[0].processSample (x);
    }

    /** The filter type and cutoff of a tone. */
    static void rule (float tone, double sampleRate, int& type, float& hz) noexcept
    {
        if (tone > 0.5f)
        {
            const float x = 2.0f * tone - 1.0f;
            type = OnePoleTPTFilter::highPass;
            hz = x * x * x * 7980.0f + 20.0f;
        }
        else
        {
            const float x = 2.0f * tone;
            type = OnePoleTPTFilter::lowPass;
            hz = x * x * x * 19900.0f + 100.0f;
        }

        hz = limitCutoff (hz, sampleRate);
    }

private:
    /** One sample of the glide and of the fade. */
    [[gnu::noinline]] void step (Filters& filters) noexcept
    {
        if (ramp.isMoving())
        {
            ramp.advance();
            apply (filters, ramp.getCurrent());
        }

        share = fade.isActive() ? fade.next() : -1.0f;
        updateMoving();
    }

    /** A channel's sample through its filter, mixed with the outgoing type's while a fade runs. */
    [[gnu::noinline]] float process (Filters& filters, int channel, float x) noexcept
    {
        auto& filter = filters[channel];

        if (share < 0.0f) // the glide without a fade
            return filter.processSample (x);

        if (handOver[channel])
        {
            // The incoming filter starts transparent: a low-pass at the top holds the input, a
            // high-pass at the bottom nothing.
            filter.setState (type == OnePoleTPTFilter::lowPass ? x : 0.0f);
            handOver[channel] = false;
        }

        const float leaving = outgoing[channel].processSample (x);
        return StructureFade::mix (leaving, filter.processSample (x), share);
    }

    // Once more after the fade's last sample, which clears the share.
    void updateMoving() noexcept { moving = ramp.isMoving() || fade.isActive() || share >= 0.0f; }

    void apply (Filters& filters, float tone) noexcept
    {
        int newType;
        float hz;
        rule (tone, rate, newType, hz);

        if (type >= 0 && newType != type)
        {
            // The leaving type goes on in the spare filters, as it stands, until the fade is over.
            const float from = fade.isActive() ? 1.0f - fade.share() : 0.0f;

            for (int c = 0; c < 2; ++c)
            {
                outgoing[c].prepareToPlay (rate);
                outgoing[c].setType (type);
                outgoing[c].setCutoff (cutoff);
                outgoing[c].setState (filters[c].getState());
                handOver[c] = true;
            }

            fade.start (settingRampSamples (rate), from);
        }

        type = newType;
        cutoff = hz;

        for (auto& filter : filters)
        {
            filter.setType (type);
            filter.setCutoff (hz);
        }
    }

    SettingRamp ramp;
    StructureFade fade;
    OnePoleTPTFilter outgoing[2];
    bool handOver[2] = { false, false };
    float share = -1.0f; // the incoming type's share this sample, negative without a fade
    bool moving = false;
    double rate = 44100.0;
    int type = -1; // none before the first tone
    float cutoff = 0.0f;
};
