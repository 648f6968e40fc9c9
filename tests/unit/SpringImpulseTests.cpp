// What a listener hears in the built-in spring response (resources/Reverbm7min.wav, the file the
// plug-in carries): dispersive chirps with the lows first, a decay of a couple of seconds, the band
// of a spring tank and a dense tail. Measured on the file itself, not on its generator.

#include "dsp/StateVariableTPTFilter.h"
#include "unit/DspTestHelpers.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr double rate = 44100.0;
constexpr int usedFrames = 70560; // what the reverb reads: 1.6 s

struct ResponseFile
{
    double sampleRate = 0.0;
    unsigned channels = 0;
    unsigned bitsPerSample = 0;
    bool isFloat = false;
    std::vector<float> samples;
};

const ResponseFile& response()
{
    static const ResponseFile file = []
    {
        ResponseFile f;
        juce::WavAudioFormat format;
        auto* stream = new juce::FileInputStream (juce::File (QUORVANE_SOURCE_DIR "/resources/Reverbm7min.wav"));
        std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (stream, true));

        if (reader == nullptr)
            return f;

        f.sampleRate = reader->sampleRate;
        f.channels = reader->numChannels;
        f.bitsPerSample = reader->bitsPerSample;
        f.isFloat = reader->usesFloatingPointData;

        juce::AudioBuffer<float> buffer ((int) f.channels, (int) reader->lengthInSamples);
        reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
        f.samples.assign (buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples());
        return f;
    }();
    return file;
}

const std::vector<float>& h()
{
    return response().samples;
}

// Centre of the 2 ms stretch in which the energy of the band around hz (two band-pass sections of
// Q 4 in series) peaks, within the first `within` seconds of x.
double bandPeakSeconds (const std::vector<float>& x, double hz, double within)
{
    StateVariableTPTFilter first, second;
    for (auto* f : { &first, &second })
    {
        f->prepareToPlay (rate);
        f->setType (StateVariableTPTFilter::bandPass);
        f->setCutoff ((float) hz);
        f->setQ (4.0f);
    }

    const int window = (int) (0.002 * rate);
    const int length = (int) (within * rate);
    std::vector<double> energy ((size_t) length);
    double sum = 0.0, best = -1.0;
    int bestEnd = 0;

    for (int n = 0; n < length; ++n)
    {
        const double v = second.processSample (first.processSample (n < (int) x.size() ? x[(size_t) n] : 0.0f));
        energy[(size_t) n] = v * v;
        sum += energy[(size_t) n];
        if (n >= window)
            sum -= energy[(size_t) (n - window)];

        if (sum > best)
        {
            best = sum;
            bestEnd = n;
        }
    }

    return (bestEnd - (window - 1) / 2.0) / rate;
}

// When the band's energy arrives, less the band filters' own delay (measured the same way on a unit
// impulse). Only the first pass through the springs counts: the first echo comes after 11 ms and
// every round trip takes 45 ms or more, so nothing has come round a second time within 50 ms.
double arrivalMs (double hz)
{
    constexpr double firstPass = 0.05;
    std::vector<float> impulse ((size_t) (firstPass * rate), 0.0f);
    impulse[0] = 1.0f;
    return 1000.0 * (bandPeakSeconds (h(), hz, firstPass) - bandPeakSeconds (impulse, hz, firstPass));
}

// Power of the response averaged over `points` frequencies spread evenly on a log scale in [lowHz, highHz].
double meanPowerDb (double lowHz, double highHz, int points)
{
    double sum = 0.0;
    for (int i = 0; i < points; ++i)
    {
        const double f = lowHz * std::pow (highHz / lowHz, (i + 0.5) / points);
        sum += std::pow (10.0, dsptest::magnitudeDb (h(), rate, f) / 10.0);
    }
    return 10.0 * std::log10 (sum / points);
}

// Share of the response's energy between lowHz and highHz, in dB (Parseval: the sum of squares is
// 2 / rate times the integral of |H|^2 from 0 to rate / 2), from |H| every stepHz.
double energyShareDb (double lowHz, double highHz, double stepHz)
{
    double band = 0.0;
    for (double f = lowHz + stepHz / 2.0; f < highHz; f += stepHz)
        band += std::pow (10.0, dsptest::magnitudeDb (h(), rate, f) / 10.0) * stepHz;

    double total = 0.0;
    for (float v : h())
        total += (double) v * v;

    return 10.0 * std::log10 (2.0 * band / rate / total);
}
} // namespace

TEST (SpringImpulse, IsAMonoFloatFileAt44100HzLongEnoughForTheReverb)
{
    const auto& file = response();
    EXPECT_EQ (file.sampleRate, rate);
    EXPECT_EQ (file.channels, 1u);
    EXPECT_EQ (file.bitsPerSample, 32u);
    EXPECT_TRUE (file.isFloat);
    ASSERT_GE (file.samples.size(), (size_t) usedFrames);
    EXPECT_TRUE (
        std::all_of (h().begin(), h().end(), [] (float v) { return std::isfinite (v) && std::abs (v) <= 1.0f; }));
}

TEST (SpringImpulse, EachEchoIsARisingChirpWithTheLowsAheadByMoreThan15Ms)
{
    // Arrival of the first echo in each band: later the higher the band, as a spring disperses.
    const double bands[] = { 300.0, 2000.0, 3000.0 };
    std::vector<double> arrivals;
    for (double hz : bands)
        arrivals.push_back (arrivalMs (hz));

    for (size_t i = 1; i < arrivals.size(); ++i)
        EXPECT_GT (arrivals[i], arrivals[i - 1] + 2.0) << bands[i] << " Hz against " << bands[i - 1] << " Hz";

    EXPECT_GE (arrivals.back() - arrivals.front(), 15.0)
        << "300 Hz at " << arrivals.front() << " ms, 3 kHz at " << arrivals.back() << " ms";
}

TEST (SpringImpulse, FallsBy60dBIn1p5To3Seconds)
{
    // Schroeder's backward integral, and the straight line through it from -5 to -35 dB.
    const auto& x = h();
    std::vector<double> remaining (x.size() + 1, 0.0);
    for (size_t i = x.size(); i-- > 0;)
        remaining[i] = remaining[i + 1] + (double) x[i] * x[i];

    double n = 0.0, sumT = 0.0, sumDb = 0.0, sumTT = 0.0, sumTDb = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double db = 10.0 * std::log10 (remaining[i] / remaining[0]);
        if (db > -5.0 || db < -35.0)
            continue;

        const double t = (double) i / rate;
        n += 1.0;
        sumT += t;
        sumDb += db;
        sumTT += t * t;
        sumTDb += t * db;
    }

    ASSERT_GT (n, 0.0) << "the decay never reaches -35 dB";
    const double slope = (n * sumTDb - sumT * sumDb) / (n * sumTT - sumT * sumT);
    const double t60 = -60.0 / slope;
    EXPECT_GE (t60, 1.5);
    EXPECT_LE (t60, 3.0);
}

TEST (SpringImpulse, BandRunsFromAbout80HzTo5kHz)
{
    // Third-octave band levels against the middle of the band (250 Hz - 2 kHz).
    struct Band
    {
        double hz, atLeastDb, atMostDb;
    };
    const Band bands[] = {
        { 40.0, -100.0, -15.0 },                                                     // an octave below the low edge
        { 100.0, -6.0, 6.0 },      { 4000.0, -6.0, 6.0 }, { 6300.0, -100.0, -20.0 }, // above the high edge
        { 8000.0, -100.0, -35.0 },
    };

    const double middle = meanPowerDb (250.0, 2000.0, 96);
    const double sixth = std::pow (2.0, 1.0 / 6.0);

    for (const auto& b : bands)
    {
        const double level = meanPowerDb (b.hz / sixth, b.hz * sixth, 24) - middle;
        EXPECT_GE (level, b.atLeastDb) << b.hz << " Hz";
        EXPECT_LE (level, b.atMostDb) << b.hz << " Hz";
    }

    // Almost all the energy is inside the band.
    EXPECT_LE (energyShareDb (0.0, 60.0, 1.0), -25.0) << "below 60 Hz";
    EXPECT_LE (energyShareDb (6000.0, rate / 2.0, 20.0), -25.0) << "above 6 kHz";
}

TEST (SpringImpulse, TailIsDenseFrom200MsOn)
{
    // Normalised echo density in 20 ms windows every 10 ms, up to the end of what the reverb reads:
    // the share of samples beyond one standard deviation, over the share noise has (erfc (1/sqrt 2)).
    // A smooth tail gives 1; a train of separate clicks far less.
    const auto& x = h();
    const int window = (int) (0.02 * rate);
    const double noiseShare = std::erfc (1.0 / std::sqrt (2.0));
    double lowest = 10.0, lowestAt = 0.0;

    for (int start = (int) (0.2 * rate) - window / 2; start + window <= usedFrames; start += (int) (0.01 * rate))
    {
        double sum = 0.0, squares = 0.0;
        for (int i = start; i < start + window; ++i)
        {
            sum += x[(size_t) i];
            squares += (double) x[(size_t) i] * x[(size_t) i];
        }

        const double mean = sum / window;
        const double deviation = std::sqrt (std::max (0.0, squares / window - mean * mean));
        int beyond = 0;
        for (int i = start; i < start + window; ++i)
            beyond += std::abs (x[(size_t) i] - mean) > deviation ? 1 : 0;

        const double density = (double) beyond / window / noiseShare;
        if (density < lowest)
        {
            lowest = density;
            lowestAt = (start + window / 2) / rate;
        }
    }

    EXPECT_GT (lowest, 0.8) << "at " << lowestAt << " s";
}
