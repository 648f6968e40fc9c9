// Writes the built-in spring reverb impulse response (resources/Reverbm7min.wav).
//
// The model is a parametric spring tank. A spring is strongly dispersive: below a transition
// frequency of a few kHz its low frequencies travel faster than its high ones, so every round trip
// comes back as a rising chirp, and the chirps smear further on each trip until the tail is dense.
// Each spring is a feedback loop made of
//   - a long cascade of stretched first-order allpass filters (a + z^-K) / (1 + a z^-K): each delays
//     K (1 - a^2) / (1 + 2a cos K w + a^2) samples at the frequency w, from K (1 - a) / (1 + a) at DC
//     up to K (1 + a) / (1 - a) at the transition, fs / 2K, where the chirp ends in its "drip"; above
//     it the stretch mirrors that curve, and the delay falls again as in a real spring;
//   - a gentle low-pass, which darkens every later trip;
//   - the rest of the round trip, a delay that wanders slowly with smoothed noise, as a real spring is
//     never still: the echoes of successive trips drift apart instead of ringing at fixed pitches.
// Two such springs of different lengths are mixed and band-limited to about 80 Hz - 5 kHz, like the
// transducers of a real tank. (The band above the transition, which a real spring carries with its
// highs first, lies almost wholly above that band; a loop of its own would add only a faint click
// train there.)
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
constexpr double endFadeSeconds = 0.2;
constexpr double outputPeak = 0.5;
constexpr double pi = 3.14159265358979323846; // its own: the generator is built without JUCE

// The dispersive chain, the same in both springs so that their first chirps coincide.
constexpr int chirpStretch = 5;    // K: transition at 44,100 / 10 = 4.41 kHz
constexpr int chirpStages = 300;   // 300 Hz arrives after 11 ms, 3 kHz after 36 ms, 4 kHz after 87 ms
constexpr double chirpCoeff = 0.5; // near the largest spread between 300 Hz and 3 kHz per stage

constexpr double decaySeconds = 2.2;       // time for the low frequencies to fall by 60 dB
constexpr double springDampingHz = 5000.0; // a low-pass of this order met on every trip
constexpr int springDampingOrder = 2;
constexpr double highPassHz = 80.0; // the tank's band, as Butterworth filters of these orders
constexpr int highPassOrder = 4;
constexpr double lowPassHz = 5000.0;
constexpr int lowPassOrder = 8;

struct SpringSettings
{
    double loopDelay;        // samples of the round trip outside the chain
    double wander;           // largest change of that delay, in samples
    double wanderHz;         // how fast it changes
    double level;            // share in the mix
    std::uint32_t noiseSeed; // each spring wanders on its own
};

// Round trips of 45 and 55 ms at low frequencies, 70 and 79 ms at 3 kHz.
constexpr SpringSettings springs[] = {
    { 1489.0, 9.0, 3.0, 1.0, 0x5eed1234u },
    { 1913.0, 11.0, 2.3, 0.9, 0x0badcafeu },
};

// 32-bit linear congruential noise in [-1, 1): the same numbers on every platform.
class Noise
{
public:
    explicit Noise (std::uint32_t seed)
        : state (seed)
    {
    }

    double next() noexcept
    {
        state = state * 1664525u + 1013904223u;
        return (double) (state >> 8) / (double) (1u << 23) - 1.0;
    }

private:
    std::uint32_t state;
};

class Biquad
{
public:
    // One section of a Butterworth filter of the given order (bilinear transform): order / 2 of
    // them, section = 0 .. order / 2 - 1, make the whole filter.
    static Biquad butterworth (int order, int section, double hz, bool high)
    {
        const double q = 1.0 / (2.0 * std::sin ((2 * section + 1) * pi / (2.0 * order)));
        const double w = 2.0 * pi * hz / sampleRate;
        const double alpha = std::sin (w) / (2.0 * q);
        const double cw = std::cos (w);
        const double a0 = 1.0 + alpha;
        Biquad f;
        f.b0 = (high ? (1.0 + cw) / 2.0 : (1.0 - cw) / 2.0) / a0;
        f.b1 = (high ? -(1.0 + cw) : (1.0 - cw)) / a0;
        f.b2 = f.b0;
        f.a1 = -2.0 * cw / a0;
        f.a2 = (1.0 - alpha) / a0;
        return f;
    }

    double process (double x) noexcept
    {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }

private:
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double z1 = 0.0, z2 = 0.0;
};

// A Butterworth high- or low-pass of even order as a chain of sections.
class Butterworth
{
public:
    Butterworth (int order, double hz, bool high)
    {
        for (int i = 0; i < order / 2; ++i)
            sections.push_back (Biquad::butterworth (order, i, hz, high));
    }

    double process (double x) noexcept
    {
        for (auto& s : sections)
            x = s.process (x);
        return x;
    }

private:
    std::vector<Biquad> sections;
};

// A cascade of identical stretched allpass filters (a + z^-K) / (1 + a z^-K), in the transposed
// form y = a x + s[n - K], s = x - a y: one ring of K states per filter, all at the same position.
class DispersiveChain
{
public:
    DispersiveChain (int count, int stretch, double coeff)
        : states ((size_t) (count * stretch), 0.0),
          count (count),
          stretch (stretch),
          a (coeff)
    {
    }

    double process (double x) noexcept
    {
        for (int i = 0; i < count; ++i)
        {
            double& s = states[(size_t) (i * stretch + position)];
            const double y = a * x + s;
            s = x - a * y;
            x = y;
        }

        position = (position + 1) % stretch;
        return x;
    }

    // Group delay in samples at low frequencies, where a loop's round trip is timed.
    double lowDelay() const noexcept { return count * stretch * (1.0 - a) / (1.0 + a); }

private:
    std::vector<double> states;
    int count, stretch, position = 0;
    double a;
};

// Smoothed noise within [-1, 1]: two one-pole low-passes over white noise (variance 1/3), which
// leave a variance of about c / 12 for a smoothing c, rescaled to an rms of 1/3 and clipped.
class Wander
{
public:
    Wander (double hz, std::uint32_t seed)
        : noise (seed),
          smoothing (1.0 - std::exp (-2.0 * pi * hz / sampleRate)),
          gain (std::sqrt (12.0 / smoothing) / 3.0)
    {
    }

    double next() noexcept
    {
        first += smoothing * (noise.next() - first);
        second += smoothing * (first - second);
        const double v = gain * second;
        return v < -1.0 ? -1.0 : (v > 1.0 ? 1.0 : v);
    }

private:
    Noise noise;
    double smoothing, gain;
    double first = 0.0, second = 0.0;
};

class Spring
{
public:
    explicit Spring (const SpringSettings& s)
        : settings (s),
          chain (chirpStages, chirpStretch, chirpCoeff),
          damping (springDampingOrder, springDampingHz, false),
          wander (s.wanderHz, s.noiseSeed),
          delay ((size_t) (s.loopDelay + s.wander + 4.0), 0.0)
    {
        // Loop gain for the decay time over one round trip at low frequencies.
        const double roundTrip = s.loopDelay + chain.lowDelay();
        loopGain = std::pow (10.0, -3.0 * roundTrip / (decaySeconds * sampleRate));
    }

    double process (double input) noexcept
    {
        // The round trip's delay at its wandering length, linearly interpolated; never below 1 sample
        // nor beyond the buffer.
        const double length = settings.loopDelay + settings.wander * wander.next();
        const double read = (double) position - length + (double) delay.size();
        const int whole = (int) read;
        const double frac = read - whole;
        const double older = delay[(size_t) (whole % (int) delay.size())];
        const double newer = delay[(size_t) ((whole + 1) % (int) delay.size())];
        const double returned = older + frac * (newer - older);

        const double x = damping.process (chain.process (input + loopGain * returned));
        delay[(size_t) position] = x;
        position = (position + 1) % (int) delay.size();
        return settings.level * x;
    }

private:
    SpringSettings settings;
    DispersiveChain chain;
    Butterworth damping;
    Wander wander;
    std::vector<double> delay;
    int position = 0;
    double loopGain = 0.0;
};

std::vector<float> makeResponse()
{
    std::vector<Spring> tank;
    for (const auto& s : springs)
        tank.emplace_back (s);

    Butterworth bandFilters[] = { { highPassOrder, highPassHz, true }, { lowPassOrder, lowPassHz, false } };

    std::vector<double> out ((size_t) frameCount);

    for (int n = 0; n < frameCount; ++n)
    {
        const double input = n == 0 ? 1.0 : 0.0;
        double y = 0.0;

        for (auto& spring : tank)
            y += spring.process (input);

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
