#pragma once

#include "studio/studiorecords.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tellwave {

/// The file id of a take's screen recording: the take id and ":screen".
[[nodiscard]] std::string screenFileId(std::string_view takeId);
/// The file id of one of a take's further cameras.
[[nodiscard]] std::string angleFileId(std::string_view takeId, std::string_view angleId);
/// Every file id a take owns: its main recording, its screen and each angle.
[[nodiscard]] std::vector<std::string> takeFileIds(const Take& take);

/// Bytes in decimal units: "1.5 GB", "12 MB", "999 KB"; never less than "1 KB".
[[nodiscard]] std::string formatSize(std::int64_t bytes);

/// A title as a file name: only ASCII letters, digits, '_', '-' and spaces, trimmed; "take"
/// when nothing is left.
[[nodiscard]] std::string downloadBaseName(std::string_view title);
/// An exported file's name before its extension: the title cleaned as for a download, cut to
/// `maxLength` characters, or `fallback` when nothing is left.
[[nodiscard]] std::string exportBaseName(std::string_view title, std::string_view fallback,
                                         std::size_t maxLength = 60);
/// "mp4", "m4a" (MP4 sound) or "webm".
[[nodiscard]] std::string downloadExtension(std::string_view mediaType);

/// One file to hand over on "Download".
struct DownloadItem {
    std::string fileId;
    std::string name;
    bool operator==(const DownloadItem&) const = default;
};

/// The take's files under the names they are downloaded as, in the order they are saved: the
/// main file alone, or the screen first and then the camera (or voice) file.
[[nodiscard]] std::vector<DownloadItem> downloadItems(const Take& take);

/// The `attempt`th name to try for a download, as downloads never overwrite a file: `name`
/// itself first, then " (2)", " (3)"… before its extension.
[[nodiscard]] std::string numberedDownloadName(std::string_view name, int attempt);

/// Ids and the moment a new edit is made; passed in so that the rules need no clock or chance.
struct NewProjectStamp {
    std::string projectId;
    std::string clipId;
    std::int64_t now = 0;
};

/// A new edit holding the take, not stored.
[[nodiscard]] Project newProjectFromTake(const Take& take, const NewProjectStamp& stamp);
/// A new 16:9 edit holding only voice-over lines, not stored.
[[nodiscard]] Project newVoiceProject(std::string title, std::vector<VoiceOver> lines,
                                      const NewProjectStamp& stamp);

/// Whether one of the edit's clips is of this take.
[[nodiscard]] bool projectUsesTake(const Project& project, std::string_view takeId);

} // namespace tellwave
