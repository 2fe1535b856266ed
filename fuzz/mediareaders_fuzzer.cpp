// Any bytes as a recording: the frame reader and the sound decoder read what decodes, or
// refuse, without a crash, a hang or memory out of proportion to the file.
#include "media/audiodecoder.h"
#include "media/framereader.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

constexpr int kFrames = 12;
constexpr double kFrameStep = 0.25;
// Well beyond what a seed of a few kilobytes holds at this rate.
constexpr std::size_t kMaxDecodedFrames = std::size_t{8000} * 60 * 30;

void fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// FFmpeg reads from a path; the input goes to a file of this process's own.
std::filesystem::path writeInput(const std::uint8_t* data, std::size_t size)
{
    static const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                              ("tellwave-mediareaders-" + std::to_string(getpid()));
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        fail("cannot write the input file");
    }
    if (size > 0 && std::fwrite(data, 1, size, file) != size) {
        fail("cannot write the input file");
    }
    std::fclose(file);
    return path;
}

void readFrames(const std::filesystem::path& path)
{
    std::vector<double> times;
    for (int index = 0; index < kFrames; ++index) {
        times.push_back(index * kFrameStep);
    }
    auto reader = tellwave::FrameReader::open(path, times, 64, 64);
    if (!reader) {
        return;
    }
    for (int index = 0; index < kFrames; ++index) {
        const auto frame = reader->next();
        if (frame &&
            (frame->width < 1 || frame->height < 1 || frame->width > 64 || frame->height > 64 ||
             frame->data() == nullptr ||
             frame->bytes->size() < static_cast<std::size_t>(frame->stride) * frame->height)) {
            fail("a frame's size doesn't match its pixels");
        }
    }
    if (reader->remaining() != 0) {
        fail("the reader kept listed times");
    }
}

void readSound(const std::filesystem::path& path)
{
    const auto decoded = tellwave::decodeAudio(path, 8000, 2);
    if (!decoded) {
        if (decoded.error().empty()) {
            fail("a failure without a message");
        }
        return;
    }
    const tellwave::DecodedAudio& audio = decoded.value();
    if (audio.channels.size() != 2 || audio.channels[0].size() != audio.channels[1].size()) {
        fail("decoded channels of different lengths");
    }
    if (audio.frames() > kMaxDecodedFrames) {
        fail("a small file decoded to a very long sound");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path path = writeInput(data, size);
    readFrames(path);
    readSound(path);
    return 0;
}
