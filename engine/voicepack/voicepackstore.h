#pragma once

#include "util/result.h"
#include "voicepack/packfetcher.h"
#include "voicepack/voicepacktypes.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tellwave {

/// The voice pack's file cache, a folder ("tellwave-voice-v1") holding each part under its
/// request path and, written last, the installed marker. Blocking; the app runs it on a worker.
class VoicePackStore {
public:
    using Publish = std::function<void(const VoicePackStatus& status)>;

    /// `fetcher` may be null when only the cache is used (read, remove without a base address).
    VoicePackStore(std::filesystem::path cacheDir, std::unique_ptr<IPackFetcher> fetcher);
    ~VoicePackStore();

    /// "$XDG_CACHE_HOME/app.tellwave.desktop/tellwave-voice-v1" (or ~/.cache/…).
    [[nodiscard]] static std::filesystem::path defaultCacheDir();

    /// "installed" when the marker and all its parts are there, otherwise "missing" (with the
    /// manifest's size when it can be fetched), or "error".
    [[nodiscard]] VoicePackStatus check();

    /// Fetches what the cache lacks part by part, checks each file's SHA-256 and writes the
    /// marker last. Publishes "downloading" per received block, then "installed" or "error".
    [[nodiscard]] Result<VoicePackManifest> download(const Publish& publish);

    /// Deletes everything the cache holds (the folder too, when nothing else is in it), then
    /// checks again. A cache that is not a folder, or whose folders are links, is left as it is
    /// and reported as an error.
    [[nodiscard]] VoicePackStatus remove();

    /// The pack's files joined from their parts, in manifest order; digests are not checked.
    [[nodiscard]] Result<std::vector<PackFile>> read();

    /// Checks a pack folder (its manifest.json and parts) against the manifest's digests: the
    /// names of the files that fail.
    [[nodiscard]] static Result<std::vector<std::string>>
    verifyFolder(const std::filesystem::path& folder);

private:
    [[nodiscard]] std::filesystem::path packFolder() const;
    [[nodiscard]] std::filesystem::path entryPath(const std::string& name) const;
    [[nodiscard]] std::filesystem::path markerPath() const;
    [[nodiscard]] Result<VoicePackManifest> fetchManifest();
    [[nodiscard]] Result<VoicePackManifest> readMarker() const;
    /// Whether the cache is a folder and the folders down to the pack's are real folders of its
    /// own, not links or files; `make` makes the missing ones.
    [[nodiscard]] bool holdsOwnFolders(bool make) const;

    std::filesystem::path m_cacheDir;
    std::unique_ptr<IPackFetcher> m_fetcher;
};

} // namespace tellwave
