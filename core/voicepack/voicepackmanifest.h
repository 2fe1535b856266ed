#pragma once

#include "util/result.h"
#include "voicepack/voicepacktypes.h"

#include <string>
#include <string_view>

namespace tellwave {

/// The voice pack's failure texts, in the user's words.
namespace voicepackmessages {
inline constexpr const char* noCache = "This browser can’t store a voice pack.";
inline constexpr const char* damaged = "The download was damaged. Please try again.";
inline constexpr const char* notDownloaded = "The voice pack isn’t downloaded.";
inline constexpr const char* partMissing =
    "Part of the voice pack is missing. Download it again in Settings.";
} // namespace voicepackmessages

/// "Voice pack not available (404)."
[[nodiscard]] std::string manifestUnavailableMessage(int status);
/// "Download failed (503). Check your connection and try again."
[[nodiscard]] std::string downloadFailedMessage(int status);

/// Reads `manifest.json`. File and part names must be plain names (no folders), sizes from 0 to
/// 2 GiB and digests 64 hexadecimal digits, so that a bad manifest cannot reach outside the cache
/// or have the download join an endless file.
[[nodiscard]] Result<VoicePackManifest> parseVoicePackManifest(std::string_view json);
[[nodiscard]] std::string voicePackManifestJson(const VoicePackManifest& manifest);

/// The voice pack card's status line: "INSTALLED · 71 MB", "0 of 71 MB", "71 MB",
/// "NOT INSTALLED", "DOWNLOAD STOPPED" or "…".
[[nodiscard]] std::string voicePackStatusLine(const VoicePackStatus& status);

/// "unknown", "installed", "missing", "downloading" or "error".
[[nodiscard]] const char* voicePackStatusName(VoicePackStatus::Kind kind);

} // namespace tellwave
