#pragma once

#include "audio/voicechain.h"
#include "media/audiodecoder.h"
#include "studio/editplan.h"
#include "studio/studiorecords.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tellwave {

/// The recordings an edit's sound is made of, as paths the FFmpeg readers open.
struct MixFiles {
    std::map<std::string, std::filesystem::path> mainFiles;      ///< by take id
    std::map<std::string, std::filesystem::path> screenFiles;    ///< by take id
    std::map<std::string, std::filesystem::path> voiceOverFiles; ///< by line id
    std::optional<std::filesystem::path> musicFile;
};

/// An edit's sound mix, stereo at 48 kHz, rendered a block at a time in edit-time order: each
/// recording is read forward once, skipping what is cut, so memory stays the same however long
/// the edit is. The take's voice passes through the edit's voice chain; screen sound, music and
/// voice-over lines join after it. Sound that cannot be decoded stays silent.
class MixRenderer {
public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kChannels = 2;

    MixRenderer(const Project& edit, const EditPlan& plan, MixFiles files);
    ~MixRenderer();
    MixRenderer(MixRenderer&& other) noexcept;
    MixRenderer& operator=(MixRenderer&& other) noexcept;
    MixRenderer(const MixRenderer&) = delete;
    MixRenderer& operator=(const MixRenderer&) = delete;

    /// The mix's length: the plan's duration in frames, rounded up, at least 1.
    [[nodiscard]] std::int64_t frames() const { return m_frames; }
    [[nodiscard]] std::int64_t position() const { return m_position; }

    /// Fills `planes` (two spans of one size) with the next frames; returns how many it wrote,
    /// 0 at the end of the mix.
    [[nodiscard]] std::size_t read(std::span<const std::span<float>> planes);

    /// Back to the start, every reader and the voice chain fresh.
    void restart();

    /// Whether the edit asks for even loudness, which takes a measuring pass first.
    [[nodiscard]] bool normalises() const { return m_normalise; }
    /// Renders the whole mix once to measure its loudness, then starts again scaled to the
    /// target. `keepGoing` hears the fraction measured and stops the pass by returning false
    /// (the renderer is then back at the start, unscaled).
    [[nodiscard]] bool measureLoudness(const std::function<bool(double)>& keepGoing);
    /// The scale applied to every sample; 1 unless measured.
    [[nodiscard]] float gain() const { return m_gain; }

private:
    struct Stream;
    void startStreams(std::int64_t to);
    void renderBlock(const std::array<float*, kChannels>& out, std::size_t count);
    void mixStream(Stream& stream, std::int64_t from, std::int64_t to, float* const* target);
    void readSource(Stream& stream, std::int64_t sourceFrom, std::size_t count);

    std::int64_t m_frames = 1;
    std::int64_t m_position = 0;
    bool m_normalise = false;
    float m_gain = 1;
    AudioSettings m_voiceSettings;
    std::optional<VoiceChain> m_chain;
    std::vector<Stream> m_streams; ///< in order of their first frame
    std::size_t m_nextStream = 0;
    std::vector<std::size_t> m_active;
    std::array<std::vector<float>, kChannels> m_voice;
    std::array<std::vector<float>, kChannels> m_source;
};

} // namespace tellwave
