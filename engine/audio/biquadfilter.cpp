#include "audio/biquadfilter.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace tellwave {

std::string biquadTypeName(BiquadType type)
{
    switch (type) {
    case BiquadType::Lowpass:
        return "lowpass";
    case BiquadType::Highpass:
        return "highpass";
    case BiquadType::Peaking:
        return "peaking";
    case BiquadType::Lowshelf:
        return "lowshelf";
    case BiquadType::Highshelf:
        return "highshelf";
    }
    return "peaking";
}

BiquadCoefficients biquadCoefficients(BiquadType type, double sampleRate, double frequency,
                                      double gainDb, double q)
{
    const double nyquist = sampleRate / 2;
    const double f0 = std::clamp(frequency, 0.0, nyquist);
    const double a = std::pow(10.0, gainDb / 40);
    const double w0 = 2 * std::numbers::pi * f0 / sampleRate;
    const double cosW = std::cos(w0);
    const double sinW = std::sin(w0);
    const double alphaQ = sinW / (2 * q);
    const double alphaQdB = sinW / (2 * std::pow(10.0, q / 20));
    // Shelf slope S = 1: alpha = sin(w0) / 2 * sqrt((A + 1/A)(1/S - 1) + 2).
    const double alphaS = sinW / 2 * std::numbers::sqrt2;
    const double sqrtA2 = 2 * std::sqrt(a) * alphaS;

    double b0 = 1;
    double b1 = 0;
    double b2 = 0;
    double a0 = 1;
    double a1 = 0;
    double a2 = 0;
    switch (type) {
    case BiquadType::Lowpass:
        b0 = (1 - cosW) / 2;
        b1 = 1 - cosW;
        b2 = (1 - cosW) / 2;
        a0 = 1 + alphaQdB;
        a1 = -2 * cosW;
        a2 = 1 - alphaQdB;
        break;
    case BiquadType::Highpass:
        b0 = (1 + cosW) / 2;
        b1 = -(1 + cosW);
        b2 = (1 + cosW) / 2;
        a0 = 1 + alphaQdB;
        a1 = -2 * cosW;
        a2 = 1 - alphaQdB;
        break;
    case BiquadType::Peaking:
        b0 = 1 + alphaQ * a;
        b1 = -2 * cosW;
        b2 = 1 - alphaQ * a;
        a0 = 1 + alphaQ / a;
        a1 = -2 * cosW;
        a2 = 1 - alphaQ / a;
        break;
    case BiquadType::Lowshelf:
        b0 = a * ((a + 1) - (a - 1) * cosW + sqrtA2);
        b1 = 2 * a * ((a - 1) - (a + 1) * cosW);
        b2 = a * ((a + 1) - (a - 1) * cosW - sqrtA2);
        a0 = (a + 1) + (a - 1) * cosW + sqrtA2;
        a1 = -2 * ((a - 1) + (a + 1) * cosW);
        a2 = (a + 1) + (a - 1) * cosW - sqrtA2;
        break;
    case BiquadType::Highshelf:
        b0 = a * ((a + 1) + (a - 1) * cosW + sqrtA2);
        b1 = -2 * a * ((a - 1) + (a + 1) * cosW);
        b2 = a * ((a + 1) + (a - 1) * cosW - sqrtA2);
        a0 = (a + 1) - (a - 1) * cosW + sqrtA2;
        a1 = 2 * ((a - 1) - (a + 1) * cosW);
        a2 = (a + 1) - (a - 1) * cosW - sqrtA2;
        break;
    }
    return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

double biquadMagnitude(const BiquadCoefficients& k, double sampleRate, double frequency)
{
    const double w = 2 * std::numbers::pi * frequency / sampleRate;
    const std::complex<double> z1 = std::polar(1.0, -w);
    const std::complex<double> z2 = z1 * z1;
    return std::abs((k.b0 + k.b1 * z1 + k.b2 * z2) / (1.0 + k.a1 * z1 + k.a2 * z2));
}

BiquadFilter::BiquadFilter(double sampleRate, BiquadType type, double frequency,
                           std::optional<double> gainDb, std::optional<double> q)
    : m_type(type)
    , m_frequency(frequency)
    , m_gainDb(gainDb)
    , m_q(q)
    , m_k(biquadCoefficients(type, sampleRate, frequency, gainDb.value_or(0),
                             q.value_or(kDefaultQ)))
{}

void BiquadFilter::process(ConstAudioBus input, AudioBus output)
{
    const BiquadCoefficients k = m_k;
    const std::size_t count = std::min(output.channels.size(), kMaxChannels);
    passThrough(input, output, count);
    for (std::size_t c = count; c-- > 0;) {
        const float* in = inputChannel(input, c);
        float* out = output.channels[c];
        State s = m_state[c];
        // Transposed direct form II: the same difference equation with two state values.
        for (std::size_t i = 0; i < output.frames; ++i) {
            const double x = in[i];
            const double y = k.b0 * x + s.z1;
            s.z1 = k.b1 * x - k.a1 * y + s.z2;
            s.z2 = k.b2 * x - k.a2 * y;
            out[i] = static_cast<float>(y);
        }
        m_state[c] = s;
    }
}

AudioNodeDescription BiquadFilter::describe() const
{
    AudioNodeDescription description{biquadTypeName(m_type), {{"frequency", m_frequency}}};
    if (m_gainDb) {
        description.values.push_back({"gain", *m_gainDb});
    }
    if (m_q) {
        description.values.push_back({"Q", *m_q});
    }
    return description;
}

} // namespace tellwave
