/*
 * Stores takes, projects and stored files in one SQLite database inside the studio folder, with
 * the media bytes kept as separate files in the MediaFolder beside it. Most calls first go through
 * ready(). It opens the connection on demand, falls back to a read-only connection when writing is
 * refused, and opens afresh after damage or a read-only failure has closed it. Rows name media
 * files by name: a media file is written before its row and removed only after its row is gone,
 * and removeOrphans() deletes leftovers that no row names. Calls that change takes or projects
 * bump m_changes after they succeed.
 */
#include "studio/studiodatabase.h"

#include "media/mediafacts.h"
#include "studio/internal/mediafolder.h"
#include "system/systemclock.h"
#include "util/storedjson.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <set>

namespace tellwave {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

using Done = StudioDatabase::Done;

// Each statement waits up to five seconds for another connection's lock before it fails as busy.
constexpr int kBusyTimeoutMs = 5000;

// A piece or file id's range of angle ids: "<take>:angle:" up to, not including, "<take>:angle;".
std::pair<std::string, std::string> angleIdRange(const std::string& takeId)
{
    // Because ';' sorts right after ':', the pair bounds every id that starts with the prefix. For
    // take "t1", "t1:angle:2" lies in ["t1:angle:", "t1:angle;"), while "t1:anglez" and "t1" do
    // not.
    return {takeId + ":angle:", takeId + ":angle;"};
}

bool isDamage(int code)
{
    // Extended codes carry the primary code in their low byte, so SQLITE_CORRUPT_VTAB, for
    // example, still counts as damage.
    const int primary = code & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

template <typename T> Result<T> openFailure()
{
    // The one user-facing message for any failure to reach the database, whatever its cause.
    return Result<T>::failure(std::string(studiomessages::couldNotOpen));
}

// Owns one prepared statement. When preparing fails, the handle stays null, binds do nothing and
// step() reports the connection's error, so callers need to check only step()'s result.
class Statement {
public:
    Statement(sqlite3* db, const char* sql)
        : m_db(db)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr) != SQLITE_OK) {
            m_statement = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, std::string_view text)
    {
        if (m_statement) {
            // SQLITE_TRANSIENT makes SQLite copy the text, so the view need not outlive the bind.
            sqlite3_bind_text(m_statement, index, text.data(), static_cast<int>(text.size()),
                              SQLITE_TRANSIENT);
        }
        return *this;
    }
    Statement& bind(int index, std::int64_t value)
    {
        if (m_statement) {
            sqlite3_bind_int64(m_statement, index, value);
        }
        return *this;
    }
    /// SQLITE_ROW, SQLITE_DONE or the failure's code.
    int step()
    {
        if (!m_statement) {
            // A prepare failure whose code has since been cleared still yields a failure, never
            // SQLITE_OK.
            return sqlite3_extended_errcode(m_db) == SQLITE_OK ? SQLITE_ERROR
                                                               : sqlite3_extended_errcode(m_db);
        }
        const int rc = sqlite3_step(m_statement);
        // Any other step result is replaced by the extended code, which failed() masks down to its
        // primary part.
        return rc == SQLITE_ROW || rc == SQLITE_DONE ? rc : sqlite3_extended_errcode(m_db);
    }
    [[nodiscard]] std::string text(int column) const
    {
        // Read as a blob so that text with embedded zero bytes keeps its full length; a NULL value
        // gives an empty string.
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(m_statement, column));
        const int size = sqlite3_column_bytes(m_statement, column);
        return bytes ? std::string(bytes, static_cast<std::size_t>(size)) : std::string();
    }
    [[nodiscard]] std::int64_t integer(int column) const
    {
        return sqlite3_column_int64(m_statement, column);
    }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_statement = nullptr;
};

// Anything that fails to parse, or parses to something other than an object, becomes nullopt,
// which callers treat as an unreadable row.
std::optional<json> parsedObject(const std::string& text)
{
    auto value = parseStoredJson(text);
    if (!value || !value->is_object()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

// Connection state shared by all calls. db is null whenever the connection is closed, which makes
// the next ready() open it again.
struct StudioDatabase::Impl {
    sqlite3* db = nullptr;
    // True only while the connection came from the read-only fallback; writers reopen when they
    // see it.
    bool readOnly = false;
    // Set once the damaged file has been copied, so repeated failures on the same Impl copy it
    // only once.
    bool copiedAside = false;
    MediaFolder media;
    fs::path path;

    ~Impl() { close(); }

    void close()
    {
        // sqlite3_close_v2 accepts a null handle, so close() may run on an Impl that is already
        // closed.
        sqlite3_close_v2(db);
        db = nullptr;
        readOnly = false;
        media.close();
    }

    // The damaged file stays as it is; the copy is what anyone repairing it starts from.
    void keepCopyAside()
    {
        if (copiedAside) {
            return;
        }
        copiedAside = true;
        std::error_code ec;
        fs::path aside;
        // Picks the first name that no entry uses, counting even a dangling link:
        // "<path>.damaged", then "<path>.damaged-2", and so on.
        for (int n = 1; n < 1000; ++n) {
            aside = path.string() + ".damaged" + (n == 1 ? "" : "-" + std::to_string(n));
            if (!fs::exists(fs::symlink_status(aside, ec))) {
                break;
            }
        }
        // Errors go to ec and are ignored, since a failed copy does not change the result the
        // caller sees.
        fs::copy_file(path, aside, ec);
        // In WAL mode recent commits may live only in the -wal file, so it travels with the copy
        // under the matching name.
        if (fs::exists(path.string() + "-wal", ec)) {
            fs::copy_file(path.string() + "-wal", aside.string() + "-wal", ec);
        }
    }

    /// A failed statement: damage closes the connection (after the copy), so the next call
    /// opens afresh; the message is the user's.
    template <typename T = std::monostate> Result<T> failed(int code)
    {
        // Damage and read-only failures drop the connection so that the next ready() opens from
        // scratch; other failures keep it open.
        if (isDamage(code)) {
            keepCopyAside();
            close();
        }
        // A full disk is the one failure with its own message; every other code, damage included,
        // reads as couldNotOpen.
        if ((code & 0xFF) == SQLITE_FULL) {
            return Result<T>::failure(std::string(studiomessages::noSpace));
        }
        if ((code & 0xFF) == SQLITE_READONLY) {
            close();
        }
        return openFailure<T>();
    }

    Done exec(const char* sql)
    {
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
            return failed(sqlite3_extended_errcode(db));
        }
        return std::monostate{};
    }
};

namespace {

// Rolls back unless committed, so a failed step leaves the database as it was.
class Transaction {
public:
    // BEGIN IMMEDIATE takes the write lock at once, so a busy database fails here, where begun()
    // reports it, rather than at the first write.
    explicit Transaction(sqlite3* db)
        : m_db(db)
    {
        m_begun = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~Transaction()
    {
        // Also rolls back after a failed COMMIT, since m_done stays false in that case.
        if (m_begun && !m_done) {
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    [[nodiscard]] bool begun() const { return m_begun; }
    [[nodiscard]] bool commit()
    {
        m_done = sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        return m_done;
    }

private:
    sqlite3* m_db;
    bool m_begun = false;
    bool m_done = false;
};

// Because only what is missing is created, this runs at every open without touching stored rows.
// Pieces are keyed by file id and piece number, so each number holds one row per file.
const char* const kSchema = "CREATE TABLE IF NOT EXISTS takes (id TEXT PRIMARY KEY NOT NULL,"
                            " createdAt INTEGER NOT NULL, record TEXT NOT NULL,"
                            " scriptBody TEXT NOT NULL, timeline TEXT NOT NULL);"
                            "CREATE INDEX IF NOT EXISTS takesByCreated ON takes (createdAt);"
                            "CREATE TABLE IF NOT EXISTS chunks (fileId TEXT NOT NULL,"
                            " n INTEGER NOT NULL, media TEXT NOT NULL, offset INTEGER NOT NULL,"
                            " size INTEGER NOT NULL, PRIMARY KEY (fileId, n)) WITHOUT ROWID;"
                            "CREATE TABLE IF NOT EXISTS files (id TEXT PRIMARY KEY NOT NULL,"
                            " media TEXT NOT NULL, record TEXT NOT NULL) WITHOUT ROWID;"
                            "CREATE TABLE IF NOT EXISTS projects (id TEXT PRIMARY KEY NOT NULL,"
                            " updatedAt INTEGER NOT NULL, record TEXT NOT NULL) WITHOUT ROWID;"
                            "CREATE INDEX IF NOT EXISTS projectsByUpdated ON projects (updatedAt);"
                            "PRAGMA user_version = 1;";

// A read-only address of the file, so that a folder that can't be written still lists.
std::string readOnlyUri(const fs::path& path)
{
    // Only '?', '#' and '%' are escaped, since in a URI they would start the query, start a
    // fragment or begin an escape: "/a?b" becomes "file:/a%3Fb?mode=ro".
    std::string uri = "file:";
    for (const char c : path.string()) {
        if (c == '?' || c == '#' || c == '%') {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
            uri += escaped;
        } else {
            uri += c;
        }
    }
    return uri + "?mode=ro";
}

} // namespace

StudioDatabase::StudioDatabase(Options options)
    : m_options(std::move(options))
    , m_impl(std::make_unique<Impl>())
{
    // The options may supply their own id and clock functions; empty ones fall back to the real
    // ones.
    if (!m_options.newId) {
        m_options.newId = [] { return newId(); };
    }
    if (!m_options.now) {
        m_options.now = [] { return nowMs(); };
    }
    // The database path is fixed here, so open() and keepCopyAside() always work on the same file.
    m_impl->path = m_options.folder / kFileName;
}

StudioDatabase::~StudioDatabase() = default;

fs::path StudioDatabase::defaultFolder()
{
    // A non-empty XDG_DATA_HOME wins; otherwise the base is HOME/.local/share, or
    // /tmp/.local/share when HOME is unset.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    const fs::path base =
        xdg && *xdg ? fs::path(xdg) : fs::path(home ? home : "/tmp") / ".local" / "share";
    return base / "app.tellwave.desktop" / "studio";
}

Done StudioDatabase::open()
{
    Impl& d = *m_impl;
    // An open connection is reused whether it is read-only or not; ready() closes a read-only one
    // first when it needs to write.
    if (d.db) {
        return std::monostate{};
    }
    std::error_code ec;
    // No amount of directory creation can get past a file standing where the folder should be, so
    // this fails at once.
    if (fs::exists(m_options.folder, ec) && !fs::is_directory(m_options.folder, ec)) {
        return openFailure<std::monostate>();
    }
    // Errors are ignored here, because a folder that can't be created shows up as a failed open
    // below.
    fs::create_directories(m_options.folder, ec);

    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    int code = sqlite3_open_v2(d.path.c_str(), &d.db, flags, nullptr);
    if (code == SQLITE_OK) {
        sqlite3_busy_timeout(d.db, kBusyTimeoutMs);
        // NORMAL survives a crash of the program in WAL mode; the media files sync themselves.
        const std::string setup =
            std::string("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;") + kSchema;
        // The setup also runs against an existing file, so a damaged or unwritable file fails here
        // rather than at the first statement.
        if (sqlite3_exec(d.db, setup.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            code = sqlite3_extended_errcode(d.db);
        }
    }
    if (code != SQLITE_OK) {
        // The handle is closed even when sqlite3_open_v2 itself failed, because SQLite usually
        // returns a handle in that case too.
        sqlite3_close_v2(d.db);
        d.db = nullptr;
        // Damage gets no read-only fallback: the file is copied aside and the open fails.
        if (isDamage(code)) {
            d.keepCopyAside();
            return openFailure<std::monostate>();
        }
        // Perhaps only writing is refused: what is stored can still be shown.
        if (!fs::is_regular_file(d.path, ec) ||
            sqlite3_open_v2(readOnlyUri(d.path).c_str(), &d.db,
                            SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK ||
            sqlite3_exec(d.db, "SELECT count(*) FROM takes", nullptr, nullptr, nullptr) !=
                SQLITE_OK) {
            // With no handle at all, the failure counts as CANTOPEN, which is not damage, so
            // nothing is copied.
            const int readCode = d.db ? sqlite3_extended_errcode(d.db) : SQLITE_CANTOPEN;
            d.close();
            if (isDamage(readCode)) {
                d.keepCopyAside();
            }
            return openFailure<std::monostate>();
        }
        // Only a connection that passed the test query on takes gets here; a missing file never
        // does.
        d.readOnly = true;
    }
    // The media folder must open too, because rows can't be served without their media.
    if (!d.media.open(m_options.folder)) {
        d.close();
        return openFailure<std::monostate>();
    }
    // Orphan clean-up deletes files, so it runs only on a writable connection, and its failure
    // does not fail the open.
    if (!d.readOnly) {
        (void)removeOrphans();
    }
    return std::monostate{};
}

Done StudioDatabase::ready(bool forWriting)
{
    // A read-only connection is opened again for a write: the folder may be writable by now.
    if (forWriting && m_impl->readOnly) {
        // Closing first makes open() try read-write again instead of reusing the read-only
        // connection.
        m_impl->close();
    }
    if (Done opened = open(); !opened) {
        return opened;
    }
    // Still read-only after the retry, so the write fails with the open message.
    if (forWriting && m_impl->readOnly) {
        return openFailure<std::monostate>();
    }
    return std::monostate{};
}

Done StudioDatabase::putTake(const Take& take)
{
    if (Done usable = ready(true); !usable) {
        return usable;
    }
    // The list reads only `record`: the script and the timeline, which grow with the take, are
    // kept in columns of their own.
    RecordJson record = takeToJson(take);
    // The two large fields are dropped from the JSON record so that listTakes() parses only the
    // small part.
    record.erase("timeline");
    record.erase("scriptBody");
    // This is an upsert: saving a take again replaces every stored column of the row with that id.
    Statement put(m_impl->db, "INSERT INTO takes (id, createdAt, record, scriptBody, timeline)"
                              " VALUES (?1, ?2, ?3, ?5, ?4) ON CONFLICT(id) DO UPDATE SET"
                              " createdAt = excluded.createdAt, record = excluded.record,"
                              " scriptBody = excluded.scriptBody, timeline = excluded.timeline");
    put.bind(5, take.scriptBody);
    put.bind(1, take.id)
        .bind(2, take.createdAt)
        .bind(3, record.dump(-1, ' ', false, json::error_handler_t::replace));
    put.bind(
        4,
        timelineToJson(take.timeline).dump(-1, ' ', false, RecordJson::error_handler_t::replace));
    if (const int rc = put.step(); rc != SQLITE_DONE) {
        return m_impl->failed(rc);
    }
    // Observers hear of the change only after the row is written.
    m_changes.bump();
    return std::monostate{};
}

Result<std::optional<Take>> StudioDatabase::getTake(const std::string& id)
{
    using R = Result<std::optional<Take>>;
    if (const Done usable = ready(false); !usable) {
        return Result<std::optional<Take>>::failure(usable.error());
    }
    Statement get(m_impl->db, "SELECT record, timeline, scriptBody FROM takes WHERE id = ?1");
    get.bind(1, id);
    const int rc = get.step();
    // A missing row is not a failure; the caller gets nullopt.
    if (rc == SQLITE_DONE) {
        return R(std::nullopt);
    }
    if (rc != SQLITE_ROW) {
        return m_impl->failed<std::optional<Take>>(rc);
    }
    // A record that no longer parses reads as a missing take, not as an error.
    auto record = parsedObject(get.text(0));
    if (!record) {
        return R(std::nullopt);
    }
    (*record)["timeline"] = parseStoredJson(get.text(1)).value_or(json());
    (*record)["scriptBody"] = get.text(2);
    return R(takeFromJson(*record));
}

Result<StudioList<Take>> StudioDatabase::listTakes()
{
    if (const Done usable = ready(false); !usable) {
        return Result<StudioList<Take>>::failure(usable.error());
    }
    // Newest first; id breaks ties between takes with the same createdAt, so their order stays
    // stable.
    Statement list(m_impl->db, "SELECT record FROM takes ORDER BY createdAt DESC, id");
    StudioList<Take> takes;
    for (;;) {
        const int rc = list.step();
        if (rc == SQLITE_DONE) {
            break;
        }
        if (rc != SQLITE_ROW) {
            return m_impl->failed<StudioList<Take>>(rc);
        }
        const auto record = parsedObject(list.text(0));
        // An unreadable row is counted instead of failing the whole list, so one bad record hides
        // only itself.
        auto take = record ? takeFromJson(*record) : std::nullopt;
        if (take) {
            takes.items.push_back(std::move(*take));
        } else {
            ++takes.unreadable;
        }
    }
    return takes;
}

Done StudioDatabase::deleteTake(const std::string& id)
{
    if (Done usable = ready(true); !usable) {
        return usable;
    }
    // Read only to bring out a database failure before anything is deleted. The take need not
    // exist, and its record is not used further.
    const auto take = getTake(id);
    if (!take) {
        return Done::failure(take.error());
    }
    {
        Statement remove(m_impl->db, "DELETE FROM takes WHERE id = ?1");
        // The take row goes in its own statement, before the transaction; the file and piece rows
        // follow together.
        if (const int rc = remove.bind(1, id).step(); rc != SQLITE_DONE) {
            return m_impl->failed(rc);
        }
    }
    // Every file of the take by its ids, and its angles by their id range, so that an angle the
    // record no longer lists goes too. A crash before the files are unlinked leaves files that no
    // row names: removeOrphans() takes them at the next start.
    const auto [angleFrom, angleTo] = angleIdRange(id);
    // The screen recording's file id, which is one of the exact ids matched besides the take's
    // own.
    const std::string screen = screenFileId(id);
    std::vector<std::string> media;
    {
        // Selecting and deleting inside one transaction means the names collected are exactly
        // those of the rows removed.
        Transaction transaction(m_impl->db);
        if (!transaction.begun()) {
            return m_impl->failed(sqlite3_extended_errcode(m_impl->db));
        }
        const char* const selects[] = {
            "SELECT media FROM files WHERE id = ?1 OR id = ?2 OR (id >= ?3 AND id < ?4)",
            "SELECT media FROM chunks WHERE fileId = ?1 OR fileId = ?2 OR"
            " (fileId >= ?3 AND fileId < ?4)"};
        const char* const deletes[] = {
            "DELETE FROM files WHERE id = ?1 OR id = ?2 OR (id >= ?3 AND id < ?4)",
            "DELETE FROM chunks WHERE fileId = ?1 OR fileId = ?2 OR"
            " (fileId >= ?3 AND fileId < ?4)"};
        // k = 0 handles files and k = 1 pieces; both bind the same four values: take id, screen id
        // and the two ends of the angle range.
        for (int k = 0; k < 2; ++k) {
            Statement select(m_impl->db, selects[k]);
            select.bind(1, id).bind(2, screen).bind(3, angleFrom).bind(4, angleTo);
            int rc = SQLITE_ROW;
            while ((rc = select.step()) == SQLITE_ROW) {
                media.push_back(select.text(0));
            }
            if (rc != SQLITE_DONE) {
                return m_impl->failed(rc);
            }
            Statement remove(m_impl->db, deletes[k]);
            remove.bind(1, id).bind(2, screen).bind(3, angleFrom).bind(4, angleTo);
            if (rc = remove.step(); rc != SQLITE_DONE) {
                return m_impl->failed(rc);
            }
        }
        if (!transaction.commit()) {
            return m_impl->failed(sqlite3_extended_errcode(m_impl->db));
        }
    }
    // Pieces often share one run file, and an assembled file can keep that same name, so the list
    // is made unique and each name is removed once.
    std::sort(media.begin(), media.end());
    media.erase(std::unique(media.begin(), media.end()), media.end());
    for (const std::string& name : media) {
        m_impl->media.remove(name);
    }
    m_changes.bump();
    return std::monostate{};
}

Result<std::optional<Take>> StudioDatabase::recoverTake(const std::string& id)
{
    using R = Result<std::optional<Take>>;
    auto found = getTake(id);
    // A failure, a missing take or a take that is not recording is returned as found, untouched.
    if (!found || !found.value() || !found.value()->isRecording()) {
        return found;
    }
    Take take = *std::move(found).value();
    // Joins whatever pieces are stored; a file assembled before a crash comes back as it was.
    const auto main = assembleFile(take.id, take.mime);
    if (!main) {
        return R::failure(main.error());
    }
    if (take.screen) {
        const auto screen = assembleFile(screenFileId(take.id), take.screen->mime);
        if (!screen) {
            return R::failure(screen.error());
        }
        // The screen size comes from its assembled file, not from the record.
        take.screen->size = screen.value().size;
    }
    // The record was last saved up to five seconds before the end: the media knows better.
    if (const int fd = openFile(main.value()); fd >= 0) {
        // Reading through /proc/self/fd gives the tools a path to the file that is already open.
        const std::string path = "/proc/self/fd/" + std::to_string(fd);
        // Duration only grows: a shorter measured value leaves the record's as it is, and the
        // timeline is stretched to cover the new length.
        if (const auto facts = readMediaFacts(path);
            facts && facts.value().duration > take.duration) {
            take.duration = facts.value().duration;
            take.timeline.duration = std::max(take.timeline.duration, take.duration);
        }
        // Levels are replaced only when the measurement has more entries than the record.
        if (const auto levels = measureLevels(path, take.timeline.levelStep);
            levels && levels.value().size() > take.timeline.rms.size()) {
            take.timeline.rms = levels.value();
        }
        ::close(fd);
    }
    // The take is sized from the assembled main file and given a title that tells the user it was
    // recovered.
    take.status = Take::kReady;
    take.size = main.value().size;
    take.title += " (recovered)";
    // putTake() also bumps the change counter.
    if (const Done stored = putTake(take); !stored) {
        return R::failure(stored.error());
    }
    return R(std::move(take));
}

namespace {

// The newest piece row of a file; the defaults stand when the file has no piece rows yet.
struct PieceRow {
    std::int64_t n = -1;
    std::string media;
    std::int64_t offset = 0;
    std::int64_t size = 0;
};

} // namespace

Done StudioDatabase::putPiece(const std::string& fileId, std::int64_t n, std::string_view bytes)
{
    if (Done usable = ready(true); !usable) {
        return usable;
    }
    const Done noSpace = Done::failure(std::string(studiomessages::noSpace));
    // Piece numbers start at 0, and a negative one is refused before anything is written.
    if (n < 0) {
        return Done::failure("A piece number starts at 0.");
    }
    // Keep room for the take's last record: a disk filled by pieces would lose the whole take.
    const std::int64_t free = m_impl->media.bytesFree();
    // A negative free count skips the check. Example: 1000 bytes free, a 300-byte piece and an
    // 800-byte reserve leave 700, below the reserve, so the piece is refused.
    if (free >= 0 && free - static_cast<std::int64_t>(bytes.size()) < m_options.reserveBytes) {
        return noSpace;
    }
    PieceRow last;
    {
        // Only the highest-numbered piece matters, because it decides whether the new piece can be
        // appended.
        Statement select(m_impl->db, "SELECT n, media, offset, size FROM chunks WHERE fileId = ?1"
                                     " ORDER BY n DESC LIMIT 1");
        const int rc = select.bind(1, fileId).step();
        if (rc == SQLITE_ROW) {
            last = {select.integer(0), select.text(1), select.integer(2), select.integer(3)};
        } else if (rc != SQLITE_DONE) {
            return m_impl->failed(rc);
        }
    }
    // Pieces that come in order go one after another into one file, so that joining them is
    // only a rename of rows, not a second copy of the recording.
    PieceRow piece{n, "", 0, static_cast<std::int64_t>(bytes.size())};
    bool appended = false;
    // Appends only when the new piece directly follows the last one and the run file ends exactly
    // where that piece ends. Example: piece 2 sits at offset 100 with 50 bytes in a 150-byte file,
    // so piece 3 goes in at offset 150.
    if (last.n == n - 1 && m_impl->media.sizeOf(last.media) == last.offset + last.size) {
        piece.media = last.media;
        piece.offset = last.offset + last.size;
        appended = m_impl->media.append(piece.media, piece.offset, bytes).ok();
        if (!appended) {
            return noSpace;
        }
    } else {
        // Otherwise a new run file starts, holding this piece at offset 0.
        piece.media = "p-" + m_options.newId() + ".part";
        if (!m_impl->media.create(piece.media, bytes)) {
            return noSpace;
        }
    }
    // Sending the same piece number again replaces its row.
    Statement put(m_impl->db, "INSERT OR REPLACE INTO chunks (fileId, n, media, offset, size)"
                              " VALUES (?1, ?2, ?3, ?4, ?5)");
    put.bind(1, fileId).bind(2, n).bind(3, piece.media).bind(4, piece.offset).bind(5, piece.size);
    if (const int rc = put.step(); rc != SQLITE_DONE) {
        // Undo the bytes so that the media matches the rows: cut the run back to where this piece
        // began, or drop the new file.
        if (appended) {
            (void)m_impl->media.truncateAndSync(piece.media, piece.offset);
        } else {
            m_impl->media.remove(piece.media);
        }
        return m_impl->failed(rc);
    }
    return std::monostate{};
}

Result<StoredFile> StudioDatabase::assembleFile(const std::string& fileId, const std::string& type)
{
    using R = Result<StoredFile>;
    // Writing is needed even when the file is already assembled, because the pieces' rows get
    // deleted.
    if (const Done usable = ready(true); !usable) {
        return Result<StoredFile>::failure(usable.error());
    }
    // The existing row is looked up first so that its media can be kept or replaced.
    const auto existing = getFile(fileId);
    if (!existing) {
        return R::failure(existing.error());
    }
    std::vector<MediaFolder::Range> ranges;
    {
        Statement select(m_impl->db,
                         "SELECT media, offset, size FROM chunks WHERE fileId = ?1 ORDER BY n");
        select.bind(1, fileId);
        int rc = SQLITE_ROW;
        while ((rc = select.step()) == SQLITE_ROW) {
            ranges.push_back({select.text(0), select.integer(1), select.integer(2)});
        }
        if (rc != SQLITE_DONE) {
            return m_impl->failed<StoredFile>(rc);
        }
    }
    // A file already assembled (a take whose record was not finished before a crash) is kept:
    // joining no pieces over it would empty a whole recording.
    if (ranges.empty() && existing.value()) {
        return *existing.value();
    }
    // With no pieces and no existing row, the code goes on to write an empty file of size 0.
    std::int64_t total = 0;
    // oneRun holds when every piece lies back to back in one file from offset 0. (a,0,100),
    // (a,100,50) gives total 150 and one run; (a,0,100), (b,0,50) does not.
    bool oneRun = !ranges.empty();
    for (const auto& range : ranges) {
        oneRun = oneRun && range.name == ranges.front().name && range.offset == total;
        total += range.size;
    }
    StoredFile file{fileId, "take", type, "", total, std::nullopt};
    // The run file's actual size decides below whether it can become the file as it stands.
    const std::int64_t runSize = oneRun ? m_impl->media.sizeOf(ranges.front().name) : -1;
    // A run file shorter than its rows say goes the long way, where the copy reports it.
    oneRun = oneRun && runSize >= total;
    if (oneRun) {
        // Drop what a write cut short may have left past the last piece.
        file.media = ranges.front().name;
        // Example: the rows total 150 but the file holds 160 bytes, so it is cut to 150 and
        // synced.
        if (runSize != total && !m_impl->media.truncateAndSync(file.media, total)) {
            return R::failure(std::string(studiomessages::noSpace));
        }
    } else {
        // A fresh name stands for the rename into place: no row names it until the commit.
        file.media = "f-" + m_options.newId() + ".media";
        if (!m_impl->media.join(file.media, ranges)) {
            return R::failure(std::string(studiomessages::noSpace));
        }
    }
    {
        // The file row and the removal of its pieces commit together, so after a crash the rows
        // name either the pieces or the assembled file.
        Transaction transaction(m_impl->db);
        Statement put(m_impl->db,
                      "INSERT OR REPLACE INTO files (id, media, record) VALUES (?1, ?2, ?3)");
        put.bind(1, fileId).bind(2, file.media).bind(3, storedFileToJson(file).dump());
        Statement remove(m_impl->db, "DELETE FROM chunks WHERE fileId = ?1");
        remove.bind(1, fileId);
        // A transaction that did not begin skips both statements and fails with the connection's
        // code.
        int rc = transaction.begun() ? put.step() : sqlite3_extended_errcode(m_impl->db);
        if (rc == SQLITE_DONE) {
            rc = remove.step();
        }
        if (rc != SQLITE_DONE || !transaction.commit()) {
            // A run file is still the pieces' own file, so only a freshly joined file is removed.
            if (!oneRun) {
                m_impl->media.remove(file.media);
            }
            // When both statements succeeded, it was the commit that failed, so its code comes
            // from the connection.
            return m_impl->failed<StoredFile>(
                rc == SQLITE_DONE ? sqlite3_extended_errcode(m_impl->db) : rc);
        }
    }
    // Piece files are removed only after the commit; in the one-run case the surviving name is
    // skipped.
    for (const auto& range : ranges) {
        if (range.name != file.media) {
            m_impl->media.remove(range.name);
        }
    }
    // A file assembled earlier under another name loses its old media now that the row names the
    // new one.
    if (existing.value() && existing.value()->media != file.media) {
        m_impl->media.remove(existing.value()->media);
    }
    return file;
}

namespace {

// Writes a file row and passes back, through replaced, the media name the row held before; it
// stays empty for a new id. The caller removes that media once the new row stands.
Result<StoredFile> storeFileRow(sqlite3* db, const StoredFile& file, std::string& replaced)
{
    Statement old(db, "SELECT media FROM files WHERE id = ?1");
    if (old.bind(1, file.id).step() == SQLITE_ROW) {
        replaced = old.text(0);
    }
    Statement put(db, "INSERT OR REPLACE INTO files (id, media, record) VALUES (?1, ?2, ?3)");
    put.bind(1, file.id).bind(2, file.media).bind(3, storedFileToJson(file).dump());
    if (const int rc = put.step(); rc != SQLITE_DONE) {
        // The message is only the code number; callers use the connection's code instead.
        return Result<StoredFile>::failure(std::to_string(rc));
    }
    return file;
}

} // namespace

Result<StoredFile> StudioDatabase::putFile(StoredFile record, std::string_view bytes)
{
    using R = Result<StoredFile>;
    if (const Done usable = ready(true); !usable) {
        return Result<StoredFile>::failure(usable.error());
    }
    // Every stored upload gets a fresh media name, so the existing file's media stays until its
    // row is replaced.
    record.media = "f-" + m_options.newId() + ".media";
    record.size = static_cast<std::int64_t>(bytes.size());
    if (!m_impl->media.create(record.media, bytes)) {
        return R::failure(std::string(studiomessages::noSpace));
    }
    std::string replaced;
    if (!storeFileRow(m_impl->db, record, replaced)) {
        m_impl->media.remove(record.media);
        return m_impl->failed<StoredFile>(sqlite3_extended_errcode(m_impl->db));
    }
    // The old media is removed only after the new row is in place.
    if (!replaced.empty() && replaced != record.media) {
        m_impl->media.remove(replaced);
    }
    return record;
}

Result<StoredFile> StudioDatabase::importFile(StoredFile record, const fs::path& source)
{
    using R = Result<StoredFile>;
    if (const Done usable = ready(true); !usable) {
        return Result<StoredFile>::failure(usable.error());
    }
    // O_NONBLOCK keeps a FIFO at the path from blocking the open, and fstat then rejects anything
    // that isn't a regular file.
    const int in = ::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat info {};
    if (in < 0 || fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (in >= 0) {
            ::close(in);
        }
        return R::failure("Couldn’t read " + source.string() + ": it isn’t a regular file.");
    }
    record.media = "f-" + m_options.newId() + ".media";
    const bool copied = m_impl->media.createFrom(record.media, in).ok();
    ::close(in);
    if (!copied) {
        return R::failure(std::string(studiomessages::noSpace));
    }
    // The size is taken from what was actually copied, not from the source's stat.
    record.size = m_impl->media.sizeOf(record.media);
    std::string replaced;
    if (!storeFileRow(m_impl->db, record, replaced)) {
        m_impl->media.remove(record.media);
        return m_impl->failed<StoredFile>(sqlite3_extended_errcode(m_impl->db));
    }
    if (!replaced.empty() && replaced != record.media) {
        m_impl->media.remove(replaced);
    }
    return record;
}

Result<std::optional<StoredFile>> StudioDatabase::getFile(const std::string& id)
{
    using R = Result<std::optional<StoredFile>>;
    if (const Done usable = ready(false); !usable) {
        return Result<std::optional<StoredFile>>::failure(usable.error());
    }
    Statement get(m_impl->db, "SELECT media, record FROM files WHERE id = ?1");
    const int rc = get.bind(1, id).step();
    if (rc == SQLITE_DONE) {
        return R(std::nullopt);
    }
    if (rc != SQLITE_ROW) {
        return m_impl->failed<std::optional<StoredFile>>(rc);
    }
    const auto record = parsedObject(get.text(1));
    auto file = record ? storedFileFromJson(*record) : std::nullopt;
    if (file) {
        // The row's own column is what the clean-up keeps; it is the one to trust.
        file->media = get.text(0);
    }
    return R(std::move(file));
}

Done StudioDatabase::deleteFile(const std::string& id)
{
    if (Done usable = ready(true); !usable) {
        return usable;
    }
    Statement select(m_impl->db, "SELECT media FROM files WHERE id = ?1");
    int rc = select.bind(1, id).step();
    // Deleting an id that has no row succeeds without doing anything.
    if (rc == SQLITE_DONE) {
        return std::monostate{};
    }
    if (rc != SQLITE_ROW) {
        return m_impl->failed(rc);
    }
    const std::string media = select.text(0);
    Statement remove(m_impl->db, "DELETE FROM files WHERE id = ?1");
    if (rc = remove.bind(1, id).step(); rc != SQLITE_DONE) {
        return m_impl->failed(rc);
    }
    // The media goes only after its row, so a failure in between leaves an orphan rather than a
    // row without media.
    m_impl->media.remove(media);
    return std::monostate{};
}

Done StudioDatabase::copyFile(const StoredFile& file, int out)
{
    // Copying needs only reading, so a read-only connection will do.
    if (Done usable = ready(false); !usable) {
        return usable;
    }
    if (!m_impl->media.copyTo(file.media, out)) {
        return Done::failure("Couldn’t copy the recording.");
    }
    return std::monostate{};
}

int StudioDatabase::openFile(const StoredFile& file)
{
    // Returns -1 when the database can't be opened; otherwise it returns what the media folder's
    // open gives.
    if (!open()) {
        return -1;
    }
    return m_impl->media.openForReading(file.media);
}

Result<Project> StudioDatabase::putProject(Project project)
{
    if (const Done usable = ready(true); !usable) {
        return Result<Project>::failure(usable.error());
    }
    // Each save stamps the current time, which puts the project first in listProjects().
    project.updatedAt = m_options.now();
    Statement put(m_impl->db,
                  "INSERT OR REPLACE INTO projects (id, updatedAt, record) VALUES (?1, ?2, ?3)");
    put.bind(1, project.id).bind(2, project.updatedAt);
    put.bind(3, projectToJson(project).dump(-1, ' ', false, RecordJson::error_handler_t::replace));
    if (const int rc = put.step(); rc != SQLITE_DONE) {
        return m_impl->failed<Project>(rc);
    }
    m_changes.bump();
    return project;
}

Result<std::optional<Project>> StudioDatabase::getProject(const std::string& id)
{
    using R = Result<std::optional<Project>>;
    if (const Done usable = ready(false); !usable) {
        return Result<std::optional<Project>>::failure(usable.error());
    }
    Statement get(m_impl->db, "SELECT record FROM projects WHERE id = ?1");
    const int rc = get.bind(1, id).step();
    if (rc == SQLITE_DONE) {
        return R(std::nullopt);
    }
    if (rc != SQLITE_ROW) {
        return m_impl->failed<std::optional<Project>>(rc);
    }
    const auto record = parsedObject(get.text(0));
    return R(record ? projectFromJson(*record) : std::nullopt);
}

Result<StudioList<Project>> StudioDatabase::listProjects()
{
    if (const Done usable = ready(false); !usable) {
        return Result<StudioList<Project>>::failure(usable.error());
    }
    Statement list(m_impl->db, "SELECT record FROM projects ORDER BY updatedAt DESC, id");
    StudioList<Project> projects;
    for (;;) {
        const int rc = list.step();
        if (rc == SQLITE_DONE) {
            break;
        }
        if (rc != SQLITE_ROW) {
            return m_impl->failed<StudioList<Project>>(rc);
        }
        const auto record = parsedObject(list.text(0));
        auto project = record ? projectFromJson(*record) : std::nullopt;
        if (project) {
            projects.items.push_back(std::move(*project));
        } else {
            ++projects.unreadable;
        }
    }
    return projects;
}

Done StudioDatabase::deleteProject(const std::string& id)
{
    if (Done usable = ready(true); !usable) {
        return usable;
    }
    const auto project = getProject(id);
    if (!project) {
        return Done::failure(project.error());
    }
    Statement remove(m_impl->db, "DELETE FROM projects WHERE id = ?1");
    if (const int rc = remove.bind(1, id).step(); rc != SQLITE_DONE) {
        return m_impl->failed(rc);
    }
    // The file ids of overlays, music and voice-overs come from the record read before the row was
    // deleted.
    if (const auto& found = project.value()) {
        std::vector<std::string> files;
        for (const Overlay& overlay : found->overlays) {
            files.push_back(overlay.fileId);
        }
        if (found->music) {
            files.push_back(found->music->fileId);
        }
        for (const VoiceOver& line : found->voiceovers) {
            files.push_back(line.fileId);
        }
        // Empty ids are skipped, and any one file's failure is ignored.
        for (const std::string& file : files) {
            if (!file.empty()) {
                (void)deleteFile(file); // the edit is gone either way
            }
        }
    }
    m_changes.bump();
    return std::monostate{};
}

Result<std::optional<std::string>> StudioDatabase::openTake(const std::string& takeId)
{
    using R = Result<std::optional<std::string>>;
    // A take already used by a project opens that project; the first match in list order, most
    // recently updated first, wins.
    const auto projects = listProjects();
    if (!projects) {
        return R::failure(projects.error());
    }
    for (const Project& project : projects.value().items) {
        if (projectUsesTake(project, takeId)) {
            return R(project.id);
        }
    }
    const auto take = getTake(takeId);
    if (!take) {
        return R::failure(take.error());
    }
    if (!take.value()) {
        return R(std::nullopt);
    }
    // Otherwise a new project is made from the take with two fresh ids and the current time, then
    // stored. A missing take gives nullopt.
    const auto stored = putProject(
        newProjectFromTake(*take.value(), {m_options.newId(), m_options.newId(), m_options.now()}));
    if (!stored) {
        return R::failure(stored.error());
    }
    return R(stored.value().id);
}

Result<StudioUsage> StudioDatabase::estimateStorage()
{
    if (const Done usable = ready(false); !usable) {
        return Result<StudioUsage>::failure(usable.error());
    }
    StudioUsage usage;
    // Used space is the media plus the database file and its -wal and -shm companions; a companion
    // that doesn't exist adds nothing.
    usage.used = m_impl->media.bytesUsed();
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::error_code ec;
        const auto size = fs::file_size(m_impl->path.string() + suffix, ec);
        if (!ec) {
            usage.used += static_cast<std::int64_t>(size);
        }
    }
    // A negative free count is reported as 0.
    usage.available = std::max<std::int64_t>(0, m_impl->media.bytesFree());
    return usage;
}

Done StudioDatabase::removeOrphans()
{
    if (Done usable = ready(true); !usable) {
        return usable;
    }
    std::set<std::string> named;
    {
        // UNION merges the names from pieces and files into one set, so a media file named by
        // either kind of row is kept.
        Statement select(m_impl->db, "SELECT media FROM chunks UNION SELECT media FROM files");
        int rc = SQLITE_ROW;
        while ((rc = select.step()) == SQLITE_ROW) {
            named.insert(select.text(0));
        }
        if (rc != SQLITE_DONE) {
            return m_impl->failed(rc);
        }
    }
    // Only entries that settledEntries returns for the grace setting are candidates; anything else
    // in the folder is left alone this time.
    for (const std::string& name : m_impl->media.settledEntries(m_options.orphanGraceSeconds)) {
        if (!named.contains(name)) {
            m_impl->media.remove(name);
        }
    }
    return std::monostate{};
}

} // namespace tellwave
