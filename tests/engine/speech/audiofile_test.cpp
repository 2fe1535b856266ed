#include "speech/audiofile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace tellwave {
namespace {

namespace fs = std::filesystem;

// A 16-bit mono WAV whose header claims `rate`, holding `frames` samples of silence.
void writeWav(const fs::path& path, std::uint32_t rate, std::uint32_t frames)
{
    std::ofstream out(path, std::ios::binary);
    const auto u32 = [&](std::uint32_t v) {
        for (int k = 0; k < 4; ++k) {
            out.put(static_cast<char>((v >> (8 * k)) & 0xFF));
        }
    };
    const auto u16 = [&](std::uint16_t v) {
        out.put(static_cast<char>(v & 0xFF));
        out.put(static_cast<char>(v >> 8));
    };
    out << "RIFF";
    u32(36 + frames * 2);
    out << "WAVEfmt ";
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out << "data";
    u32(frames * 2);
    out << std::string(static_cast<std::size_t>(frames) * 2, '\0');
}

TEST(AudioFile, ReadsRecordingsAtTheRatesDevicesUseAndRefusesOthers)
{
    const fs::path dir = fs::temp_directory_path() / ("tellwave-audio-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "folder.wav");
    ASSERT_EQ(mkfifo((dir / "pipe.wav").c_str(), 0600), 0);
    const std::string readable = "Tellwave reads recordings made at 8,000 to 384,000 Hz.";
    struct Case {
        std::uint32_t rate;
        std::string error; ///< empty: read, at 16 kHz
    };
    const Case cases[] = {
        {1, "says it was recorded at 1 Hz; " + readable},
        {7999, "says it was recorded at 7999 Hz; " + readable},
        {8000, ""},
        {44100, ""},
        {384000, ""},
        {384001, "says it was recorded at 384001 Hz; " + readable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        const fs::path wav = dir / (std::to_string(c.rate) + ".wav");
        writeWav(wav, c.rate, 8000);
        const Result<AudioClip> clip = readAudioFile(wav);
        if (c.error.empty()) {
            ASSERT_TRUE(clip.ok()) << clip.error();
            EXPECT_EQ(clip.value().sampleRate, 16000);
            EXPECT_NEAR(static_cast<double>(clip.value().samples.size()), 8000.0 * 16000 / c.rate,
                        32);
        } else {
            ASSERT_FALSE(clip.ok());
            EXPECT_EQ(clip.error(), "The audio file " + wav.string() + " " + c.error);
        }
    }
    const std::pair<const char*, const char*> notFiles[] = {
        {"folder.wav", ": it’s a folder, not a file."},
        {"pipe.wav", ": it isn’t a regular file."},
    };
    for (const auto& [name, why] : notFiles) {
        SCOPED_TRACE(name);
        const Result<AudioClip> clip = readAudioFile(dir / name);
        ASSERT_FALSE(clip.ok());
        EXPECT_EQ(clip.error(), "Couldn’t read " + (dir / name).string() + why);
    }
    fs::remove_all(dir);
}

} // namespace
} // namespace tellwave
