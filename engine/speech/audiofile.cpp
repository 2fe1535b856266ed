/*
 * Loads any file libsndfile reads into a mono float clip, resamples it with libsamplerate when a
 * rate is asked for, and writes mono 16-bit WAV. `readAudioFile` first lets `inputFileProblem` vet
 * the file against a 1 GiB limit and refuses header rates outside 8–384 kHz. It then reads every
 * interleaved frame, averages each frame's channels into one sample, and passes the result to
 * `resample`.
 */
#include "speech/audiofile.h"

#include "system/inputfile.h"

#include <samplerate.h>
#include <sndfile.h>

namespace tellwave {

namespace {

// The rates sound cards and recorders use; far outside them a header is wrong, and resampling
// to the recogniser's rate would multiply the samples thousands of times.
constexpr int kLowestSampleRate = 8000;
constexpr int kHighestSampleRate = 384000;
// An hour of 48 kHz stereo 24-bit audio, with room to spare.
constexpr std::uint64_t kMaxAudioFileBytes = std::uint64_t{1} << 30;

} // namespace

// A `sampleRate` of 0 or less keeps the file's own rate.
Result<AudioClip> readAudioFile(const std::filesystem::path& path, int sampleRate)
{
    if (const auto problem = inputFileProblem(path, kMaxAudioFileBytes)) {
        return Result<AudioClip>::failure(*problem);
    }
    SF_INFO info{};
    // Passing null to `sf_strerror` reports why the last open failed.
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        return Result<AudioClip>::failure("Couldn’t read the audio file " + path.string() + ": " +
                                          sf_strerror(nullptr));
    }
    if (info.samplerate < kLowestSampleRate || info.samplerate > kHighestSampleRate) {
        sf_close(file);
        return Result<AudioClip>::failure(
            "The audio file " + path.string() + " says it was recorded at " +
            std::to_string(info.samplerate) +
            " Hz; Tellwave reads recordings made at 8,000 to 384,000 Hz.");
    }
    // Sizing uses at least one channel so that a zero-channel header still gets a buffer. The
    // channel check comes after the read, and `read` may be fewer frames than the header promised.
    std::vector<float> interleaved(static_cast<std::size_t>(info.frames) *
                                   static_cast<std::size_t>(std::max(info.channels, 1)));
    const sf_count_t read = sf_readf_float(file, interleaved.data(), info.frames);
    sf_close(file);
    if (info.channels <= 0 || info.samplerate <= 0 || read < 0) {
        return Result<AudioClip>::failure("The audio file " + path.string() + " has no audio.");
    }

    AudioClip clip;
    clip.sampleRate = info.samplerate;
    clip.samples.resize(static_cast<std::size_t>(read));
    // A stereo frame of 0.4 and −0.2 becomes 0.1. Averaging rather than summing keeps the sample
    // within −1 to 1 whenever the inputs are.
    for (std::size_t frame = 0; frame < clip.samples.size(); ++frame) {
        float sum = 0;
        for (int c = 0; c < info.channels; ++c) {
            sum += interleaved[frame * static_cast<std::size_t>(info.channels) +
                               static_cast<std::size_t>(c)];
        }
        clip.samples[frame] = sum / static_cast<float>(info.channels);
    }
    if (sampleRate > 0 && sampleRate != clip.sampleRate) {
        std::vector<float> resampled = resample(clip.samples, clip.sampleRate, sampleRate);
        // `resample` only returns empty for non-empty input when the converter failed.
        if (resampled.empty() && !clip.samples.empty()) {
            return Result<AudioClip>::failure("Couldn’t convert the audio file " + path.string() +
                                              " to the rate the recogniser hears at.");
        }
        clip.samples = std::move(resampled);
        clip.sampleRate = sampleRate;
    }
    return clip;
}

// The output is sized at input × ratio plus 16 frames of headroom, then trimmed to what the
// converter produced. 48000 samples from 48 kHz to 16 kHz get a buffer of 16016 and keep about
// 16000.
std::vector<float> resample(const std::vector<float>& samples, int fromRate, int toRate)
{
    if (fromRate == toRate || samples.empty()) {
        return samples;
    }
    const double ratio = static_cast<double>(toRate) / fromRate;
    std::vector<float> out(static_cast<std::size_t>(static_cast<double>(samples.size()) * ratio) +
                           16);
    SRC_DATA data{};
    data.data_in = samples.data();
    data.input_frames = static_cast<long>(samples.size());
    data.data_out = out.data();
    data.output_frames = static_cast<long>(out.size());
    data.src_ratio = ratio;
    if (src_simple(&data, SRC_SINC_MEDIUM_QUALITY, 1) != 0) {
        return {};
    }
    out.resize(static_cast<std::size_t>(data.output_frames_gen));
    return out;
}

// The header takes the clip's rate and one channel, and libsndfile converts the floats to 16 bits.
// The file is closed in every case, and the result is true only when every sample was written; a
// short write leaves the partial file in place.
bool writeWavFile(const std::filesystem::path& path, const AudioClip& clip)
{
    SF_INFO info{};
    info.samplerate = clip.sampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        return false;
    }
    const sf_count_t written =
        sf_writef_float(file, clip.samples.data(), static_cast<sf_count_t>(clip.samples.size()));
    sf_close(file);
    return written == static_cast<sf_count_t>(clip.samples.size());
}

} // namespace tellwave
