#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tellwave {

/// The one pack the recogniser uses; every file, the manifest included, is at the base path
/// followed by its name.
inline constexpr std::string_view voicePackId = "en-kroko-2025-08-06";
inline constexpr std::string_view voicePackBasePath = "/voice/packs/en-kroko-2025-08-06/";
/// The file cache that holds the parts and the installed marker.
inline constexpr std::string_view voicePackCacheName = "tellwave-voice-v1";

/// One file the recogniser needs, as listed in the manifest.
struct VoicePackFile {
    std::string name;
    std::int64_t size = 0;
    std::string sha256; ///< 64 lower-case hexadecimal digits
    std::vector<std::string> parts;

    bool operator==(const VoicePackFile&) const = default;
};

/// `manifest.json`, also stored as the installed marker.
struct VoicePackManifest {
    std::string id;
    std::string language;
    std::string label;
    std::int64_t totalBytes = 0;
    std::vector<VoicePackFile> files;

    bool operator==(const VoicePackManifest&) const = default;
};

/// A reassembled file handed to the recogniser thread.
struct PackFile {
    std::string name;
    std::vector<std::uint8_t> data;
};

/// What every screen sees of the pack. Only the fields of the current `status` are meaningful:
/// `totalBytes` for "installed" and "missing" (absent when the manifest could not be fetched),
/// `done` and `total` for "downloading", `message` for "error".
struct VoicePackStatus {
    enum class Kind { Unknown, Installed, Missing, Downloading, Error };

    Kind status = Kind::Unknown;
    std::optional<std::int64_t> totalBytes;
    std::int64_t done = 0;
    std::int64_t total = 0;
    std::string message;

    bool operator==(const VoicePackStatus&) const = default;
};

} // namespace tellwave
