#pragma once

#include "studio/studiochanges.h"
#include "studio/studiorecords.h"
#include "studio/studiorules.h"
#include "util/result.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;

namespace tellwave {

class MediaFolder;

namespace studiomessages {
inline constexpr std::string_view couldNotOpen = "Couldn’t open Studio storage on this device.";
inline constexpr std::string_view noSpace =
    "The recording couldn’t be saved. Check this device has space.";
inline constexpr std::string_view noSuchTake = "That take isn’t on this device.";
} // namespace studiomessages

/// Everything listed, and how many stored records could not be read.
template <typename T> struct StudioList {
    std::vector<T> items;
    int unreadable = 0;
};

/// Bytes the studio folder uses and the bytes still free on its volume.
struct StudioUsage {
    std::int64_t used = 0;
    std::int64_t available = 0;
};

/// The studio's takes, pieces, files and edits: one SQLite file (write-ahead log)
/// "tellwave-studio.sqlite3" in the studio folder, the media as files in its `media/` folder
/// named by rows. Synchronous and for one thread at a time (StudioStorage runs it on its own);
/// other processes may use the same folder at once.
///
/// Faults: a database that can't be opened, is damaged or can't be written to fails each call
/// with studiomessages::couldNotOpen and the next call tries again; the file is never deleted or
/// replaced, and a damaged one gets a copy beside it before anything else happens to it.
class StudioDatabase {
public:
    using Done = Result<std::monostate>;

    struct Options {
        std::filesystem::path folder;
        /// Free bytes a piece may not eat into, so the take can still be ended and stored.
        std::int64_t reserveBytes = std::int64_t{64} << 20;
        /// Files in media/ that no row names are removed once unchanged this long, so that a
        /// file another process is still writing is left alone.
        std::int64_t orphanGraceSeconds = 600;
        /// Ids and the clock for new edits; the system's by default.
        std::function<std::string()> newId;
        std::function<std::int64_t()> now;
    };

    explicit StudioDatabase(Options options);
    ~StudioDatabase();
    StudioDatabase(const StudioDatabase&) = delete;
    StudioDatabase& operator=(const StudioDatabase&) = delete;

    /// "$XDG_DATA_HOME/app.tellwave.desktop/studio" (or ~/.local/share/…).
    [[nodiscard]] static std::filesystem::path defaultFolder();
    static constexpr const char* kFileName = "tellwave-studio.sqlite3";

    [[nodiscard]] const std::filesystem::path& folder() const { return m_options.folder; }
    [[nodiscard]] StudioChanges& changes() { return m_changes; }

    /// Opens the database once and reuses it; later calls retry after a failure.
    [[nodiscard]] Done open();

    [[nodiscard]] Done putTake(const Take& take);
    [[nodiscard]] Result<std::optional<Take>> getTake(const std::string& id);
    /// Newest first, without their timelines and script bodies (left empty): a list never
    /// reads them.
    [[nodiscard]] Result<StudioList<Take>> listTakes();
    /// The take's row, then its files and pieces (main, screen, every angle, and any stray
    /// piece under those ids). Edits that use it stay.
    [[nodiscard]] Done deleteTake(const std::string& id);
    /// Finishes a take left "recording" from its pieces; nothing when there is no such take.
    [[nodiscard]] Result<std::optional<Take>> recoverTake(const std::string& id);

    /// Stores piece `n` of a file. A piece that can't be written fails at once, and so does one
    /// that would leave less than the reserve free.
    [[nodiscard]] Done putPiece(const std::string& fileId, std::int64_t n, std::string_view bytes);
    /// Joins the file's pieces in order into one stored file and removes them. Without pieces,
    /// a file already stored under the id is kept as it is, else an empty one is stored.
    [[nodiscard]] Result<StoredFile> assembleFile(const std::string& fileId,
                                                  const std::string& type);

    /// Stores `bytes` as the file `record.id` (name and type from the record).
    [[nodiscard]] Result<StoredFile> putFile(StoredFile record, std::string_view bytes);
    /// Streams the regular file at `source` in as the file `record.id`.
    [[nodiscard]] Result<StoredFile> importFile(StoredFile record,
                                                const std::filesystem::path& source);
    [[nodiscard]] Result<std::optional<StoredFile>> getFile(const std::string& id);
    [[nodiscard]] Done deleteFile(const std::string& id);
    /// Streams a stored file's bytes into `out`, a descriptor open for writing.
    [[nodiscard]] Done copyFile(const StoredFile& file, int out);
    /// A read-only descriptor of a stored file's bytes (the caller closes it), or -1.
    [[nodiscard]] int openFile(const StoredFile& file);

    /// Stores the edit with `updatedAt` now.
    [[nodiscard]] Result<Project> putProject(Project project);
    [[nodiscard]] Result<std::optional<Project>> getProject(const std::string& id);
    /// Most recently changed first.
    [[nodiscard]] Result<StudioList<Project>> listProjects();
    /// The edit, then its B-roll, music and voice-over files (failures there ignored).
    [[nodiscard]] Done deleteProject(const std::string& id);

    /// The edit to open for a take: the most recently changed one using it, else a new one,
    /// stored. Nothing when the take isn't there.
    [[nodiscard]] Result<std::optional<std::string>> openTake(const std::string& takeId);

    [[nodiscard]] Result<StudioUsage> estimateStorage();

    /// Removes files of media/ that no row names (left by a delete or a write cut short).
    /// Runs once after each successful open.
    [[nodiscard]] Done removeOrphans();

private:
    /// Open, and for a write not read-only; else the user's message.
    [[nodiscard]] Done ready(bool forWriting);

    struct Impl;
    Options m_options;
    StudioChanges m_changes;
    std::unique_ptr<Impl> m_impl;
};

} // namespace tellwave
