/*
 * Keeps one descriptor to the studio's media folder and does every file operation with *at calls
 * relative to it. Each call first checks the name with isOwnName, so the name is a single entry of
 * this folder. create, createFrom and join make new files with O_EXCL, remove them on failure and
 * fdatasync them before success; append writes only at the file's current end. open must succeed
 * first: after close or a failed open m_fd is -1 and the calls relative to it fail.
 */
#include "studio/internal/mediafolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace tellwave {

namespace {

using Done = Result<std::monostate>;

// O_NOFOLLOW makes opening a name that is a link fail instead of writing through it; there is no
// O_TRUNC or O_APPEND because every write gives its offset to pwrite.
constexpr int kWriteFlags = O_WRONLY | O_NOFOLLOW | O_CLOEXEC;

class Descriptor {
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    {}
    ~Descriptor()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    [[nodiscard]] int get() const { return m_fd; }

private:
    int m_fd;
};

// Reads errno as it stands, so callers take it before any cleanup call such as unlinkat can change
// it.
Done failure()
{
    return Done::failure(std::strerror(errno));
}

// pwrite may write less than asked, so the loop advances: of 10 bytes, a write of 4 leaves 6 to
// write at offset+4. EINTR retries; a zero-byte write is reported as ENOSPC so strerror gives a
// reason.
bool writeAll(int fd, const char* data, std::size_t size, off_t offset)
{
    while (size > 0) {
        const ssize_t wrote = pwrite(fd, data, size, offset);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            if (wrote == 0) {
                errno = ENOSPC;
            }
            return false;
        }
        data += wrote;
        size -= static_cast<std::size_t>(wrote);
        offset += wrote;
    }
    return true;
}

} // namespace

MediaFolder::~MediaFolder()
{
    close();
}

bool MediaFolder::open(const std::filesystem::path& studioDir)
{
    close();
    // Descriptor closes the studio folder on return; only the media folder's descriptor is kept.
    const Descriptor studio(::open(studioDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (studio.get() < 0) {
        return false;
    }
    // EEXIST is accepted whatever the existing entry is; a link or non-folder there then fails at
    // the openat below through O_NOFOLLOW and O_DIRECTORY.
    if (mkdirat(studio.get(), "media", 0700) != 0 && errno != EEXIST) {
        return false;
    }
    // O_NOFOLLOW: a media folder that is a link would lead the writes out of the studio.
    m_fd = openat(studio.get(), "media", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    return m_fd >= 0;
}

void MediaFolder::close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

bool MediaFolder::isOwnName(std::string_view name)
{
    // The leading-dot rule turns away ".", ".." and hidden names, and with '/' not allowed,
    // "take-1.wav" passes while "a/b" and ".x" don't.
    if (name.empty() || name.size() > 200 || name.front() == '.') {
        return false;
    }
    for (const char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
        if (!ok) {
            return false;
        }
    }
    return true;
}

Done MediaFolder::create(const std::string& name, std::string_view bytes)
{
    if (!isOwnName(name)) {
        return Done::failure("not a media file name");
    }
    // O_EXCL makes an existing name fail with EEXIST, so create never overwrites; the new file is
    // readable and writable by its owner only.
    const Descriptor file(openat(m_fd, name.c_str(), kWriteFlags | O_CREAT | O_EXCL, 0600));
    if (file.get() < 0) {
        return failure();
    }
    if (!writeAll(file.get(), bytes.data(), bytes.size(), 0) || fdatasync(file.get()) != 0) {
        const Done failed = failure();
        unlinkat(m_fd, name.c_str(), 0);
        return failed;
    }
    return std::monostate{};
}

Done MediaFolder::append(const std::string& name, std::int64_t offset, std::string_view bytes)
{
    if (!isOwnName(name)) {
        return Done::failure("not a media file name");
    }
    const Descriptor file(openat(m_fd, name.c_str(), kWriteFlags));
    struct stat info {};
    if (file.get() < 0 || fstat(file.get(), &info) != 0) {
        return failure();
    }
    // The size comes from the descriptor just opened, so offset must equal it exactly: an offset
    // of 4096 against a 5000-byte file fails without writing.
    if (!S_ISREG(info.st_mode) || info.st_size != offset) {
        return Done::failure("the piece file changed");
    }
    if (!writeAll(file.get(), bytes.data(), bytes.size(), static_cast<off_t>(offset)) ||
        fdatasync(file.get()) != 0) {
        const Done failed = failure();
        if (ftruncate(file.get(), static_cast<off_t>(offset)) != 0) {
            // The row keeps the piece's length, so a longer file still reads correctly.
        }
        return failed;
    }
    return std::monostate{};
}

std::int64_t MediaFolder::sizeOf(const std::string& name) const
{
    struct stat info {};
    if (!isOwnName(name) || fstatat(m_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode)) {
        return -1;
    }
    return info.st_size;
}

bool MediaFolder::truncateAndSync(const std::string& name, std::int64_t size)
{
    if (!isOwnName(name)) {
        return false;
    }
    const Descriptor file(openat(m_fd, name.c_str(), kWriteFlags));
    // ftruncate also lengthens: a size past the end extends the file with zero bytes.
    return file.get() >= 0 && ftruncate(file.get(), static_cast<off_t>(size)) == 0 &&
           fdatasync(file.get()) == 0;
}

int MediaFolder::openForReading(const std::string& name) const
{
    if (!isOwnName(name)) {
        // errno is set so a caller reporting strerror, as join does through failure(), gets a
        // reason for a refused name.
        errno = EINVAL;
        return -1;
    }
    return openat(m_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
}

namespace {

// Copies `size` bytes from `in` at `offset` to `out` at `at`, a block at a time.
bool copyRange(int in, std::int64_t offset, std::int64_t size, int out, std::int64_t at)
{
    // The block is 1 MiB, so a 3 MiB range takes three reads and writes; pread and writeAll use
    // explicit offsets and leave both descriptors' positions alone.
    std::array<char, 1 << 20> block{};
    while (size > 0) {
        const auto want = static_cast<std::size_t>(
            std::min<std::int64_t>(size, static_cast<std::int64_t>(block.size())));
        const ssize_t got = pread(in, block.data(), want, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            if (got == 0) {
                errno = EIO; // shorter than its row says
            }
            return false;
        }
        if (!writeAll(out, block.data(), static_cast<std::size_t>(got), static_cast<off_t>(at))) {
            return false;
        }
        offset += got;
        at += got;
        size -= got;
    }
    return true;
}

} // namespace

Done MediaFolder::join(const std::string& name, const std::vector<Range>& ranges)
{
    if (!isOwnName(name)) {
        return Done::failure("not a media file name");
    }
    const Descriptor out(openat(m_fd, name.c_str(), kWriteFlags | O_CREAT | O_EXCL, 0600));
    if (out.get() < 0) {
        return failure();
    }
    std::int64_t at = 0;
    // Ranges are laid end to end: (a, 0, 100) then (b, 50, 30) give bytes 0–99 from a and 100–129
    // from b's bytes 50–79; any failing range removes the output.
    for (const Range& range : ranges) {
        const Descriptor in(openForReading(range.name));
        if (in.get() < 0 || !copyRange(in.get(), range.offset, range.size, out.get(), at)) {
            const Done failed = failure();
            unlinkat(m_fd, name.c_str(), 0);
            return failed;
        }
        at += range.size;
    }
    if (fdatasync(out.get()) != 0) {
        const Done failed = failure();
        unlinkat(m_fd, name.c_str(), 0);
        return failed;
    }
    return std::monostate{};
}

Done MediaFolder::createFrom(const std::string& name, int in)
{
    if (!isOwnName(name)) {
        return Done::failure("not a media file name");
    }
    const Descriptor out(openat(m_fd, name.c_str(), kWriteFlags | O_CREAT | O_EXCL, 0600));
    if (out.get() < 0) {
        return failure();
    }
    std::array<char, 1 << 20> block{};
    std::int64_t at = 0;
    for (;;) {
        // read, unlike pread elsewhere, starts at in's current position and moves it, which is why
        // only the rest of the descriptor is copied; a read of 0 ends the copy.
        const ssize_t got = read(in, block.data(), block.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got == 0) {
            break;
        }
        if (got < 0 || !writeAll(out.get(), block.data(), static_cast<std::size_t>(got),
                                 static_cast<off_t>(at))) {
            const Done failed = failure();
            unlinkat(m_fd, name.c_str(), 0);
            return failed;
        }
        at += got;
    }
    if (fdatasync(out.get()) != 0) {
        const Done failed = failure();
        unlinkat(m_fd, name.c_str(), 0);
        return failed;
    }
    return std::monostate{};
}

bool MediaFolder::copyTo(const std::string& name, int out) const
{
    const Descriptor in(openForReading(name));
    struct stat info {};
    // Only a regular file is copied, from its start to offset 0 of out whatever out's position,
    // and out gets a full fsync; errno is left from the failing call.
    if (in.get() < 0 || fstat(in.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    return copyRange(in.get(), 0, info.st_size, out, 0) && fsync(out) == 0;
}

void MediaFolder::remove(const std::string& name)
{
    // Names that fail the check, and unlink errors, are ignored without a word.
    if (isOwnName(name)) {
        unlinkat(m_fd, name.c_str(), 0);
    }
}

namespace {

// Calls `visit(name, info)` for each entry of the folder but "." and "..", without following links.
template <typename Visit> void eachEntry(int folderFd, Visit visit)
{
    // A fresh descriptor of the same folder is opened because closedir closes the one fdopendir
    // took; m_fd stays open.
    const int fd = openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    DIR* dir = fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        struct stat info {};
        // An entry whose stat fails, such as one removed after readdir listed it, is skipped.
        if (fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
            visit(name, info);
        }
    }
    closedir(dir);
}

} // namespace

std::vector<std::string> MediaFolder::settledEntries(std::int64_t graceSeconds) const
{
    std::vector<std::string> names;
    const std::time_t now = std::time(nullptr);
    // Age is now minus the entry's own mtime (a link's, not its target's): with 3600 grace
    // seconds, a file changed 600 seconds ago is left out, as is one with a future mtime.
    eachEntry(m_fd, [&](const std::string& name, const struct stat& info) {
        if ((S_ISREG(info.st_mode) || S_ISLNK(info.st_mode)) &&
            now - info.st_mtime >= graceSeconds) {
            names.push_back(name);
        }
    });
    return names;
}

std::int64_t MediaFolder::bytesUsed() const
{
    std::int64_t used = 0;
    eachEntry(m_fd, [&](const std::string&, const struct stat& info) {
        if (S_ISREG(info.st_mode)) {
            used += info.st_size;
        }
    });
    return used;
}

std::int64_t MediaFolder::bytesFree() const
{
    struct statvfs info {};
    if (fstatvfs(m_fd, &info) != 0) {
        return -1;
    }
    // f_bavail counts blocks an unprivileged user may still use, in f_frsize units: 1000 blocks of
    // 4096 bytes give 4,096,000.
    return static_cast<std::int64_t>(info.f_bavail) * static_cast<std::int64_t>(info.f_frsize);
}

} // namespace tellwave
