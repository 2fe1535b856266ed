#pragma once

// Reading recordings back with FFmpeg's own programs, as a player would: whether a file decodes
// to its end without an error, and how long it lasts.

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace tellwave::testing {

struct CommandResult {
    int status = -1;
    std::string output; ///< standard output and error together
};

inline CommandResult runShell(const std::string& command)
{
    CommandResult result;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    std::array<char, 4096> buffer{};
    std::size_t read = 0;
    while ((read = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        result.output.append(buffer.data(), read);
    }
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

inline bool haveFfmpegTools()
{
    return runShell("ffmpeg -version && ffprobe -version").status == 0;
}

inline std::string quoted(const std::filesystem::path& path)
{
    return "'" + path.string() + "'";
}

/// The decoder's complaints while decoding every frame of every stream to the end; empty when
/// the file plays cleanly.
inline std::string decodeProblems(const std::filesystem::path& file)
{
    const CommandResult result =
        runShell("ffprobe -v error -show_frames -of csv=p=0 " + quoted(file) + " >/dev/null");
    return result.status == 0 && result.output.empty()
               ? std::string()
               : "status " + std::to_string(result.status) + ": " + result.output;
}

/// Seconds of one stream ("v:0", "a:0") as its packets say, read to the end.
inline std::optional<double> streamSeconds(const std::filesystem::path& file,
                                           const std::string& stream)
{
    const CommandResult result =
        runShell("ffprobe -v error -select_streams " + stream +
                 " -show_entries packet=pts_time,duration_time -of csv=p=0 " + quoted(file));
    if (result.status != 0) {
        return std::nullopt;
    }
    double end = 0;
    bool any = false;
    std::size_t at = 0;
    while (at < result.output.size()) {
        const std::size_t next = result.output.find('\n', at);
        const std::string line = result.output.substr(at, next - at);
        at = next == std::string::npos ? result.output.size() : next + 1;
        double pts = 0;
        double duration = 0;
        if (std::sscanf(line.c_str(), "%lf,%lf", &pts, &duration) >= 1) {
            end = std::max(end, pts + duration);
            any = true;
        }
    }
    return any ? std::optional<double>(end) : std::nullopt;
}

/// How many pictures the file's first video stream holds.
inline int pictureCount(const std::filesystem::path& file)
{
    const CommandResult result = runShell("ffprobe -v error -select_streams v:0 -count_packets "
                                          "-show_entries stream=nb_read_packets -of csv=p=0 " +
                                          quoted(file));
    return result.status == 0 ? std::atoi(result.output.c_str()) : -1;
}

} // namespace tellwave::testing
