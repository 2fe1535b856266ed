#pragma once

#include "audio/audionode.h"

#include <array>
#include <optional>
#include <string>

namespace tellwave {

enum class BiquadType { Lowpass, Highpass, Peaking, Lowshelf, Highshelf };

[[nodiscard]] std::string biquadTypeName(BiquadType type);

/// Normalised coefficients (a0 divided out): y = b0 x + b1 x1 + b2 x2 − a1 y1 − a2 y2.
struct BiquadCoefficients {
    double b0 = 1;
    double b1 = 0;
    double b2 = 0;
    double a1 = 0;
    double a2 = 0;
};

/// The Web Audio filter's coefficients (the Audio EQ Cookbook as that standard words it):
/// lowpass and highpass read Q in decibels, shelves ignore Q, and a Q left unset is 1.
[[nodiscard]] BiquadCoefficients biquadCoefficients(BiquadType type, double sampleRate,
                                                    double frequency, double gainDb, double q);

/// |H(e^jω)| of the coefficients at `frequency`.
[[nodiscard]] double biquadMagnitude(const BiquadCoefficients& k, double sampleRate,
                                     double frequency);

/// A second-order filter per channel, state kept in doubles.
class BiquadFilter final : public AudioNode {
public:
    static constexpr std::size_t kMaxChannels = 8;
    static constexpr double kDefaultQ = 1;

    BiquadFilter(double sampleRate, BiquadType type, double frequency,
                 std::optional<double> gainDb = {}, std::optional<double> q = {});

    void process(ConstAudioBus input, AudioBus output) override;
    [[nodiscard]] AudioNodeDescription describe() const override;
    [[nodiscard]] const BiquadCoefficients& coefficients() const { return m_k; }

private:
    struct State {
        double z1 = 0;
        double z2 = 0;
    };
    BiquadType m_type;
    double m_frequency;
    std::optional<double> m_gainDb;
    std::optional<double> m_q;
    BiquadCoefficients m_k;
    std::array<State, kMaxChannels> m_state{};
};

} // namespace tellwave
