#include "media/mixrenderer.h"

#include "audio/audiograph.h"
#include "audio/loudness.h"

#include <algorithm>
#include <cmath>

namespace tellwave {

namespace {

constexpr std::size_t kBlockFrames = 4096;
constexpr double kRamp = 0.008;
constexpr double kMusicFade = 1.5;

std::int64_t frameAt(double seconds)
{
    return std::llround(seconds * MixRenderer::kSampleRate);
}

enum class Shape { Ramp, MusicFade, Level };

} // namespace

/// One placement of a recording on the edit's timeline: `frames` frames from `from` of the
/// source at `at` of the mix; `start` and `length` in seconds shape the gain.
struct Piece {
    std::int64_t at = 0;
    std::int64_t from = 0;
    std::int64_t frames = 0;
    double start = 0;
    double length = 0;
};

struct MixRenderer::Stream {
    std::filesystem::path file;
    bool voice = false; ///< into the voice chain rather than straight to the output
    Shape shape = Shape::Level;
    double level = 1;
    std::vector<Piece> pieces; ///< in edit-time and source-time order
    std::size_t next = 0;
    std::optional<AudioReader> reader;
    std::int64_t sourceAt = 0;
    bool broken = false;

    [[nodiscard]] std::int64_t begin() const { return pieces.front().at; }
    [[nodiscard]] std::int64_t end() const { return pieces.back().at + pieces.back().frames; }

    // Seconds of edit time to gain, the clip's 8 ms in and out or the music's fade. A piece
    // shorter than both ramps rises and falls without reaching 1.
    [[nodiscard]] float gainAt(const Piece& piece, double t) const
    {
        switch (shape) {
        case Shape::Ramp: {
            const double rise = (t - piece.start) / kRamp;
            const double fall = (piece.start + piece.length - t) / kRamp;
            return static_cast<float>(std::clamp(std::min(rise, fall), 0.0, 1.0));
        }
        case Shape::MusicFade: {
            const double d = piece.length;
            const double fadeFrom = std::max(0.0, d - kMusicFade);
            const double scale = t < fadeFrom ? 1.0 : std::max(0.0, (d - t) / (d - fadeFrom));
            return static_cast<float>(level * scale);
        }
        case Shape::Level:
            break;
        }
        return static_cast<float>(level);
    }
};

namespace {

// Decoded frames of the music up to `limit`, so that its fade ends where it ends; nothing when
// it does not decode.
std::optional<std::int64_t> musicFrames(const std::filesystem::path& file, std::int64_t limit)
{
    std::int64_t counted = 0;
    const auto decoded =
        decodeAudioBlocks(file, MixRenderer::kSampleRate, MixRenderer::kChannels, kBlockFrames,
                          [&](std::span<const float* const>, std::size_t frames) {
                              counted += static_cast<std::int64_t>(frames);
                              return counted < limit;
                          });
    if (!decoded) {
        return std::nullopt;
    }
    return std::min(counted, limit);
}

} // namespace

MixRenderer::MixRenderer(const Project& edit, const EditPlan& plan, MixFiles files)
    : m_frames(std::isfinite(plan.duration) && plan.duration > 0
                   ? std::max<std::int64_t>(
                         1, static_cast<std::int64_t>(std::ceil(plan.duration * kSampleRate)))
                   : 1)
    , m_normalise(edit.audio.normalize)
    , m_voiceSettings(edit.audio)
{
    const bool screenSound = edit.screen ? edit.screen->sound : ScreenFit{}.sound;
    std::vector<Stream> streams;
    const auto placeClip = [&](const PlanClip& clip, const std::filesystem::path& file,
                               bool voice) {
        Stream stream;
        stream.file = file;
        stream.voice = voice;
        stream.shape = Shape::Ramp;
        double f = clip.offset;
        for (const TimeSpan& seg : clip.segs()) {
            const double length = seg.end - seg.start;
            const std::int64_t from = frameAt(seg.start);
            const std::int64_t frames = frameAt(seg.end) - from;
            if (frames > 0 && from >= 0) {
                stream.pieces.push_back({frameAt(f), from, frames, f, length});
            }
            f += length;
        }
        if (!stream.pieces.empty()) {
            streams.push_back(std::move(stream));
        }
    };
    for (const PlanClip& clip : plan.clips) {
        const std::string& takeId = clip.clip.takeId;
        if (const auto main = files.mainFiles.find(takeId); main != files.mainFiles.end()) {
            placeClip(clip, main->second, true);
        }
        const bool screenHasSound = clip.take && clip.take->screen && clip.take->screen->sound;
        if (const auto screen = files.screenFiles.find(takeId);
            screenSound && screenHasSound && screen != files.screenFiles.end()) {
            placeClip(clip, screen->second, false);
        }
    }
    if (edit.music && files.musicFile) {
        if (const auto length = musicFrames(*files.musicFile, m_frames); length && *length > 0) {
            const double d = std::min(plan.duration, static_cast<double>(*length) / kSampleRate);
            Stream music;
            music.file = *files.musicFile;
            music.shape = Shape::MusicFade;
            music.level = edit.music->volume;
            music.pieces.push_back({0, 0, *length, 0, d});
            streams.push_back(std::move(music));
        }
    }
    for (const VoiceOver& line : edit.voiceovers) {
        const auto file = files.voiceOverFiles.find(line.id);
        const std::int64_t at = frameAt(line.start);
        if (file == files.voiceOverFiles.end() || !std::isfinite(line.start) || line.start < 0 ||
            line.start >= plan.duration || at >= m_frames) {
            continue;
        }
        Stream stream;
        stream.file = file->second;
        stream.pieces.push_back({at, 0, m_frames - at, line.start, plan.duration - line.start});
        streams.push_back(std::move(stream));
    }
    std::stable_sort(streams.begin(), streams.end(),
                     [](const Stream& a, const Stream& b) { return a.begin() < b.begin(); });
    m_streams = std::move(streams);
    for (auto& channel : m_voice) {
        channel.resize(kBlockFrames);
    }
    for (auto& channel : m_source) {
        channel.resize(kBlockFrames);
    }
    restart();
}

MixRenderer::~MixRenderer() = default;
MixRenderer::MixRenderer(MixRenderer&& other) noexcept = default;
MixRenderer& MixRenderer::operator=(MixRenderer&& other) noexcept = default;

void MixRenderer::restart()
{
    m_position = 0;
    m_nextStream = 0;
    m_active.clear();
    for (Stream& stream : m_streams) {
        stream.next = 0;
        stream.reader.reset();
        stream.sourceAt = 0;
        stream.broken = false;
    }
    // A fresh chain: filters and the compressor carry state from the previous pass.
    AudioGraph graph(kSampleRate, kChannels);
    const bool gate = m_voiceSettings.denoise && graph.loadGate();
    m_chain.emplace(buildVoiceChain(graph, m_voiceSettings, gate));
}

bool MixRenderer::measureLoudness(const std::function<bool(double)>& keepGoing)
{
    restart();
    m_gain = 1;
    LoudnessFigures figures;
    std::array<std::vector<float>, kChannels> block;
    for (auto& channel : block) {
        channel.resize(kBlockFrames);
    }
    const std::array<std::span<float>, kChannels> planes{block[0], block[1]};
    while (const std::size_t n = read(planes)) {
        const std::array<const float*, kChannels> channels{block[0].data(), block[1].data()};
        figures.add({channels, n});
        if (keepGoing &&
            !keepGoing(static_cast<double>(m_position) / static_cast<double>(m_frames))) {
            restart();
            return false;
        }
    }
    restart();
    m_gain = static_cast<float>(loudnessGain(figures).value_or(1.0));
    return true;
}

std::size_t MixRenderer::read(std::span<const std::span<float>> planes)
{
    if (planes.size() < kChannels) {
        return 0;
    }
    const std::size_t wanted = std::min(planes[0].size(), planes[1].size());
    std::size_t written = 0;
    while (written < wanted && m_position < m_frames) {
        const auto count = static_cast<std::size_t>(std::min<std::int64_t>(
            {static_cast<std::int64_t>(std::min(wanted - written, kBlockFrames)),
             m_frames - m_position}));
        renderBlock({planes[0].data() + written, planes[1].data() + written}, count);
        written += count;
        m_position += static_cast<std::int64_t>(count);
    }
    return written;
}

void MixRenderer::startStreams(std::int64_t to)
{
    while (m_nextStream < m_streams.size() && m_streams[m_nextStream].begin() < to) {
        m_active.push_back(m_nextStream++);
    }
}

void MixRenderer::renderBlock(const std::array<float*, kChannels>& out, std::size_t count)
{
    const std::int64_t from = m_position;
    const std::int64_t to = from + static_cast<std::int64_t>(count);
    startStreams(to);
    std::array<float*, kChannels> voice{m_voice[0].data(), m_voice[1].data()};
    for (float* channel : voice) {
        std::fill_n(channel, count, 0.0F);
    }
    for (const std::size_t index : m_active) {
        if (m_streams[index].voice) {
            mixStream(m_streams[index], from, to, voice.data());
        }
    }
    m_chain->process({{voice.data(), voice.size()}, count}, {{out.data(), out.size()}, count});
    for (const std::size_t index : m_active) {
        if (!m_streams[index].voice) {
            mixStream(m_streams[index], from, to, out.data());
        }
    }
    if (m_gain != 1) {
        for (float* channel : out) {
            for (std::size_t i = 0; i < count; ++i) {
                channel[i] *= m_gain;
            }
        }
    }
    // Readers are opened for what plays now only and closed once it has played.
    std::erase_if(m_active, [&](std::size_t index) {
        Stream& stream = m_streams[index];
        if (stream.end() <= to) {
            stream.reader.reset();
            return true;
        }
        return false;
    });
}

void MixRenderer::mixStream(Stream& stream, std::int64_t from, std::int64_t to,
                            float* const* target)
{
    if (stream.broken) {
        return;
    }
    if (!stream.reader) {
        auto opened = AudioReader::open(stream.file, kSampleRate, kChannels);
        if (!opened) {
            stream.broken = true;
            return;
        }
        stream.reader.emplace(std::move(opened).value());
        stream.sourceAt = 0;
    }
    while (stream.next < stream.pieces.size()) {
        const Piece& piece = stream.pieces[stream.next];
        const std::int64_t first = std::max(from, piece.at);
        const std::int64_t last = std::min({to, piece.at + piece.frames, m_frames});
        if (piece.at >= to) {
            break;
        }
        if (first < last) {
            const auto count = static_cast<std::size_t>(last - first);
            readSource(stream, piece.from + (first - piece.at), count);
            for (std::size_t i = 0; i < count; ++i) {
                const std::int64_t frame = first + static_cast<std::int64_t>(i);
                const float g = stream.gainAt(piece, static_cast<double>(frame) / kSampleRate);
                const auto o = static_cast<std::size_t>(frame - from);
                for (std::size_t c = 0; c < kChannels; ++c) {
                    target[c][o] += g * m_source[c][i];
                }
            }
        }
        if (piece.at + piece.frames > to) {
            break;
        }
        ++stream.next;
    }
}

void MixRenderer::readSource(Stream& stream, std::int64_t sourceFrom, std::size_t count)
{
    if (sourceFrom < stream.sourceAt) {
        // Stored segments out of order: read the file again from its start.
        auto opened = AudioReader::open(stream.file, kSampleRate, kChannels);
        stream.broken = !opened;
        if (opened) {
            stream.reader.emplace(std::move(opened).value());
        }
        stream.sourceAt = 0;
    }
    if (stream.broken) {
        for (auto& channel : m_source) {
            std::fill_n(channel.begin(), count, 0.0F);
        }
        return;
    }
    // What is cut is read and dropped: decoding forward costs less than seeking and keeps
    // each segment sample-exact.
    while (stream.sourceAt < sourceFrom) {
        const auto skip = static_cast<std::size_t>(
            std::min<std::int64_t>(sourceFrom - stream.sourceAt, kBlockFrames));
        const std::array<std::span<float>, kChannels> planes{std::span(m_source[0].data(), skip),
                                                             std::span(m_source[1].data(), skip)};
        const std::size_t got = stream.reader->read(planes);
        if (got == 0) {
            stream.sourceAt = sourceFrom; // past the end: silence from here on
            break;
        }
        stream.sourceAt += static_cast<std::int64_t>(got);
    }
    std::size_t filled = 0;
    while (filled < count) {
        const std::array<std::span<float>, kChannels> planes{
            std::span(m_source[0].data() + filled, count - filled),
            std::span(m_source[1].data() + filled, count - filled)};
        const std::size_t got = stream.reader->read(planes);
        if (got == 0) {
            break;
        }
        filled += got;
    }
    for (auto& channel : m_source) {
        std::fill(channel.begin() + static_cast<std::ptrdiff_t>(filled),
                  channel.begin() + static_cast<std::ptrdiff_t>(count), 0.0F);
        // A damaged file's infinities or NaN would stay in the voice chain's filters for good
        // and make every encoder refuse the mix: they are silence.
        std::replace_if(
            channel.begin(), channel.begin() + static_cast<std::ptrdiff_t>(filled),
            [](float sample) { return !std::isfinite(sample); }, 0.0F);
    }
    stream.sourceAt = sourceFrom + static_cast<std::int64_t>(count);
}

} // namespace tellwave
