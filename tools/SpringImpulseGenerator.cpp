// Writes the built-in spring reverb impulse response (resources/Reverbm7min.wav).
//
// A small physical-ish spring tank: two springs, each a feedback loop whose round trip runs through
// a long chain of first-order allpass filters. The chain delays high frequencies more than low ones,
// so every echo comes back as the dispersive chirp springs are known for; a gentle low-pass in the
// loop darkens later echoes, and a little decaying noise stands in for the tank's diffuse wash. The
// sum is band-limited to roughly 80 Hz - 5 kHz, like the transducers of a real tank.
//
// Deterministic: integer noise, double-precision arithmetic in a fixed order, no threads. The test
// next to this file regenerates the WAV and compares it byte for byte with the committed one.
//
// Usage: SpringImpulseGenerator <output.wav>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
constexpr int sampleRate = 44100;
constexpr int frameCount = 2 * sampleRate; // 2 s; the plug-in uses the first 1.6 s
constexpr double decaySeconds = 1.8;       // time to fall by 60 dB
constexpr double highPassHz = 80.0;
constexpr double lowPassHz = 5000.0;
constexpr double endFadeSeconds = 0.2;
constexpr double outputPeak = 0.5;
constexpr double pi = 3.14159265358979323846; // its own: the generator is built without JUCE

struct SpringSettings
{
    int loopDelay;       // samples for one round trip, without the chain
    int allpassCount;    // length of the dispersive chain
    double allpassCoeff; // its coefficient: larger = stronger chirp
    double loopDamping;  // share of the highs lost per round trip
    double level;
};

constexpr SpringSettings springs[] = {
    { 1291, 90, 0.62, 0.25, 1.0 },
    { 1667, 110, 0.58, 0.35, 0.8 },
};

class Allpass
{
public:
    explicit Allpass (double coeff)
        : a (coeff)
    {
    }

    // (a + z^-1) / (1 + a z^-1)
    double process (double x) noexcept
    {
        const double y = a * x + state;
        state = x - a * y;
        return y;
    }

private:
    double a;
    double state = 0.0;
};

class Biquad
{
public:
    static Biquad highPass (double hz) { return make (hz, true); }
    static Biquad lowPass (double hz) { return make (hz, false); }

    double process (double x) noexcept
    {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }

private:
    // Butterworth (Q = 1/sqrt 2) sections from the bilinear transform.
    static Biquad make (double hz, bool high)
    {
        const double w = 2.0 * pi * hz / sampleRate;
        const double alpha = std::sin (w) / (2.0 * std::sqrt (0.5));
        const double cw = std::cos (w);
        const double a0 = 1.0 + alpha;
        Biquad q;
        q.b0 = (high ? (1.0 + cw) / 2.0 : (1.0 - cw) / 2.0) / a0;
        q.b1 = (high ? -(1.0 + cw) : (1.0 - cw)) / a0;
        q.b2 = q.b0;
        q.a1 = -2.0 * cw / a0;
        q.a2 = (1.0 - alpha) / a0;
        return q;
    }

    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double z1 = 0.0, z2 = 0.0;
};

class Spring
{
public:
    explicit Spring (const SpringSettings& s)
        : settings (s),
          delay ((size_t) s.loopDelay, 0.0)
    {
        chain.reserve ((size_t) s.allpassCount);
        for (int i = 0; i < s.allpassCount; ++i)
            chain.emplace_back (s.allpassCoeff);

        // Loop gain for the decay time over one round trip (the chain's own delay is small beside it).
        loopGain = std::pow (10.0, -3.0 * s.loopDelay / (decaySeconds * sampleRate));
    }

    double process (double input) noexcept
    {
        double x = delay[position];

        for (auto& stage : chain)
            x = stage.process (x);

        lows += lowSplit * (x - lows);
        const double returned = lows + (1.0 - settings.loopDamping) * (x - lows);

        delay[position] = input + loopGain * returned;
        position = (position + 1) % delay.size();
        return settings.level * returned;
    }

private:
    SpringSettings settings;
    std::vector<double> delay;
    std::vector<Allpass> chain;
    size_t position = 0;
    double loopGain = 0.0;
    double lows = 0.0;
    static constexpr double lowSplit = 0.5; // one-pole split near 5 kHz
};

// 32-bit linear congruential noise in [-1, 1): the same numbers on every platform.
class Noise
{
public:
    double next() noexcept
    {
        state = state * 1664525u + 1013904223u;
        return (double) (state >> 8) / (double) (1u << 23) - 1.0;
    }

private:
    std::uint32_t state = 0x5eed1234u;
};

std::vector<float> makeResponse()
{
    std::vector<Spring> tank;
    for (const auto& s : springs)
        tank.emplace_back (s);

    Noise noise;
    Biquad washFilter = Biquad::lowPass (2500.0);
    Biquad bandFilters[] = { Biquad::highPass (highPassHz), Biquad::highPass (highPassHz), Biquad::lowPass (lowPassHz),
                             Biquad::lowPass (lowPassHz) };

    const double washLevel = 0.02;
    const double washDecay = std::pow (10.0, -3.0 / (decaySeconds * 0.8 * sampleRate));
    const int washStart = springs[0].loopDelay;
    double washEnvelope = 1.0;

    std::vector<double> out ((size_t) frameCount);

    for (int n = 0; n < frameCount; ++n)
    {
        const double input = n == 0 ? 1.0 : 0.0;
        double y = 0.0;

        for (auto& spring : tank)
            y += spring.process (input);

        const double wash = washFilter.process (noise.next());
        if (n >= washStart)
        {
            y += washLevel * washEnvelope * wash;
            washEnvelope *= washDecay;
        }

        for (auto& f : bandFilters)
            y = f.process (y);

        out[(size_t) n] = y;
    }

    const int fadeLength = (int) (endFadeSeconds * sampleRate);
    for (int i = 0; i < fadeLength; ++i)
        out[(size_t) (frameCount - fadeLength + i)] *= 1.0 - (double) i / (double) (fadeLength - 1);

    double peak = 0.0;
    for (double v : out)
        peak = std::fmax (peak, std::fabs (v));

    std::vector<float> samples ((size_t) frameCount);
    const double gain = peak > 0.0 ? outputPeak / peak : 0.0;
    for (int i = 0; i < frameCount; ++i)
        samples[(size_t) i] = (float) (out[(size_t) i] * gain);

    return samples;
}

void putU32 (std::vector<unsigned char>& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back ((unsigned char) (v >> (8 * i)));
}

void putU16 (std::vector<unsigned char>& b, std::uint16_t v)
{
    b.push_back ((unsigned char) v);
    b.push_back ((unsigned char) (v >> 8));
}

void putTag (std::vector<unsigned char>& b, const char* tag)
{
    b.insert (b.end(), tag, tag + 4);
}

// Mono IEEE-float WAV, little-endian whatever the host: "fmt ", "fact", "data".
std::vector<unsigned char> makeWav (const std::vector<float>& samples)
{
    const auto dataBytes = (std::uint32_t) (samples.size() * 4);
    std::vector<unsigned char> b;
    putTag (b, "RIFF");
    putU32 (b, 4 + (8 + 16) + (8 + 4) + (8 + dataBytes));
    putTag (b, "WAVE");
    putTag (b, "fmt ");
    putU32 (b, 16);
    putU16 (b, 3); // IEEE float
    putU16 (b, 1); // mono
    putU32 (b, sampleRate);
    putU32 (b, sampleRate * 4);
    putU16 (b, 4);
    putU16 (b, 32);
    putTag (b, "fact");
    putU32 (b, 4);
    putU32 (b, (std::uint32_t) samples.size());
    putTag (b, "data");
    putU32 (b, dataBytes);

    for (float s : samples)
    {
        std::uint32_t bits = 0;
        std::memcpy (&bits, &s, 4);
        putU32 (b, bits);
    }

    return b;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <output.wav>\n", argv[0]);
        return 2;
    }

    const auto wav = makeWav (makeResponse());
    std::FILE* file = std::fopen (argv[1], "wb");

    if (file == nullptr)
    {
        std::perror (argv[1]);
        return 1;
    }

    const bool written = std::fwrite (wav.data(), 1, wav.size(), file) == wav.size();
    const bool closed = std::fclose (file) == 0;

    if (! written || ! closed)
    {
        std::fprintf (stderr, "could not write %s\n", argv[1]);
        return 1;
    }

    return 0;
}
