#pragma once

#include "util/result.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tellwave {

/// The studio's `media/` folder, held open so that every file is reached relative to it:
/// names are our own (never file ids), and no link is followed, in or out.
class MediaFolder {
public:
    MediaFolder() = default;
    ~MediaFolder();
    MediaFolder(const MediaFolder&) = delete;
    MediaFolder& operator=(const MediaFolder&) = delete;

    /// Opens (making it when missing) `studioDir`/media. Fails when it is a link or not a folder.
    [[nodiscard]] bool open(const std::filesystem::path& studioDir);
    void close();
    [[nodiscard]] bool isOpen() const { return m_fd >= 0; }

    /// Whether `name` could be one of ours: letters, digits, '-', '_' and '.', not leading '.'.
    [[nodiscard]] static bool isOwnName(std::string_view name);

    /// Writes `bytes` to a new file and syncs it. Nothing is left behind on failure.
    [[nodiscard]] Result<std::monostate> create(const std::string& name, std::string_view bytes);
    /// Streams the rest of the open descriptor `in` into a new file and syncs it.
    [[nodiscard]] Result<std::monostate> createFrom(const std::string& name, int in);
    /// Appends `bytes` at `offset`, which must be the file's end, and syncs; on failure the file
    /// is cut back to `offset`.
    [[nodiscard]] Result<std::monostate> append(const std::string& name, std::int64_t offset,
                                                std::string_view bytes);
    /// The file's size, or -1 when it can't be looked at.
    [[nodiscard]] std::int64_t sizeOf(const std::string& name) const;
    /// Cuts the file to `size` and syncs it.
    [[nodiscard]] bool truncateAndSync(const std::string& name, std::int64_t size);

    struct Range {
        std::string name;
        std::int64_t offset = 0;
        std::int64_t size = 0;
    };
    /// Streams `ranges`, in order, into the new file `name` and syncs it; on failure the new
    /// file is removed.
    [[nodiscard]] Result<std::monostate> join(const std::string& name,
                                              const std::vector<Range>& ranges);
    /// Streams the bytes of `name` into the open descriptor `out` (a file outside the studio).
    [[nodiscard]] bool copyTo(const std::string& name, int out) const;
    /// A new read-only descriptor of the file, or -1.
    [[nodiscard]] int openForReading(const std::string& name) const;

    void remove(const std::string& name);
    /// Names of files and links directly in the folder (not subfolders) unchanged for at least
    /// `graceSeconds`.
    [[nodiscard]] std::vector<std::string> settledEntries(std::int64_t graceSeconds) const;
    /// Bytes of the files directly in the folder.
    [[nodiscard]] std::int64_t bytesUsed() const;
    /// Bytes free for this user on the folder's volume, or -1.
    [[nodiscard]] std::int64_t bytesFree() const;

private:
    int m_fd = -1;
};

} // namespace tellwave
