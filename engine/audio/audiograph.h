#pragma once

#include <optional>

namespace tellwave {

/// An offline graph's format: the rate and channel count its nodes are made for, and whether
/// it hosts per-sample processors such as the gate.
class AudioGraph {
public:
    AudioGraph(double sampleRate, int channels, bool hostsProcessors = true)
        : m_sampleRate(sampleRate)
        , m_channels(channels)
        , m_hostsProcessors(hostsProcessors)
    {}

    [[nodiscard]] double sampleRate() const { return m_sampleRate; }
    [[nodiscard]] int channels() const { return m_channels; }
    [[nodiscard]] bool hostsProcessors() const { return m_hostsProcessors; }

    /// Whether the gate can run in this graph; worked out once and remembered.
    [[nodiscard]] bool loadGate();

private:
    double m_sampleRate;
    int m_channels;
    bool m_hostsProcessors;
    std::optional<bool> m_gateLoaded;
};

} // namespace tellwave
