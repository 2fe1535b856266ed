/*
 * Saves a take's stored files, or one finished file, into a folder the user chose without ever
 * replacing a file there. Both paths first check the folder with downloadFolderProblem, then claim
 * a free numbered name through openFreeName's exclusive create and copy the bytes in. downloadTake
 * streams each stored file through StudioDatabase::copyFile, while moveDownload tries a hard link
 * and falls back to copyStream plus fsync. A failed copy unlinks the partial target, so no
 * half-written file is left under the name.
 */
#include "studio/takedownload.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace tellwave {

namespace fs = std::filesystem;

namespace {

// Caps the name search: attempts run from 1 to 9,999, so a folder that holds every numbered
// variant gets a failure instead of an endless loop.
constexpr int kMostAttempts = 10'000;

struct FreeName {
    int fd = -1;
    fs::path path;
};

// O_EXCL: a file that appears under the name meanwhile is never overwritten either.
Result<FreeName> openFreeName(const fs::path& folder, const std::string& name)
{
    // Attempt 1 goes to numberedDownloadName first, then 2, 3 and so on. Only EEXIST moves on to
    // the next number, and any other error ends the search with its reason.
    for (int attempt = 1; attempt < kMostAttempts; ++attempt) {
        fs::path target = folder / numberedDownloadName(name, attempt);
        const int out =
            ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (out >= 0) {
            return FreeName{out, std::move(target)};
        }
        if (errno != EEXIST) {
            return Result<FreeName>::failure("Couldn’t save " + target.string() + ": " +
                                             std::strerror(errno) + ".");
        }
    }
    return Result<FreeName>::failure("Couldn’t save " + name + ": every name is taken.");
}

// Copies in to out in 1 MiB blocks until end of file and returns true only on a clean end. A short
// write resumes where it stopped, and EINTR on either call is retried.
bool copyStream(int in, int out)
{
    std::vector<char> block(std::size_t{1} << 20);
    for (;;) {
        const ssize_t got = ::read(in, block.data(), block.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return got == 0;
        }
        for (ssize_t written = 0; written < got;) {
            const ssize_t put =
                ::write(out, block.data() + written, static_cast<std::size_t>(got - written));
            if (put < 0 && errno != EINTR) {
                return false;
            }
            written += put > 0 ? put : 0;
        }
    }
}

} // namespace

std::optional<std::string> downloadFolderProblem(const fs::path& folder)
{
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0) {
        return "Couldn’t save into " + folder.string() + ": " + std::strerror(errno) + ".";
    }
    if (!S_ISDIR(info.st_mode)) {
        return "Couldn’t save into " + folder.string() + ": it isn’t a folder.";
    }
    return std::nullopt;
}

Result<std::vector<fs::path>> downloadTake(StudioDatabase& database, const std::string& takeId,
                                           const fs::path& folder)
{
    using R = Result<std::vector<fs::path>>;
    if (const auto problem = downloadFolderProblem(folder)) {
        return R::failure(*problem);
    }
    const auto take = database.getTake(takeId);
    if (!take) {
        return R::failure(take.error());
    }
    if (!take.value()) {
        return R::failure(std::string(studiomessages::noSuchTake));
    }
    std::vector<fs::path> written;
    for (const DownloadItem& item : downloadItems(*take.value())) {
        const auto file = database.getFile(item.fileId);
        if (!file) {
            return R::failure(file.error());
        }
        if (!file.value()) {
            continue; // missing from the studio: skipped without a word
        }
        auto opened = openFreeName(folder, item.name);
        if (!opened) {
            return R::failure(opened.error());
        }
        // The descriptor is closed before the copy's result is checked, so it is released on the
        // failure path as well as on success.
        const auto [out, target] = opened.value();
        const auto copied = database.copyFile(*file.value(), out);
        ::close(out);
        if (!copied) {
            ::unlink(target.c_str());
            return R::failure("Couldn’t save " + target.string() +
                              ". Check this device has space.");
        }
        written.push_back(target);
    }
    return written;
}

Result<fs::path> moveDownload(const fs::path& file, const fs::path& folder, const std::string& name)
{
    using R = Result<fs::path>;
    if (const auto problem = downloadFolderProblem(folder)) {
        return R::failure(*problem);
    }
    // A hard link fails rather than replace a file, which a rename would not.
    for (int attempt = 1; attempt < kMostAttempts; ++attempt) {
        fs::path target = folder / numberedDownloadName(name, attempt);
        // link leaves the source in place, so on success the old name is unlinked and the file
        // remains only at target.
        if (::link(file.c_str(), target.c_str()) == 0) {
            ::unlink(file.c_str());
            return target;
        }
        if (errno == EEXIST) {
            continue;
        }
        // A different volume (EXDEV), a filesystem without hard links, or one at its link limit
        // falls through to copying. Any other error is reported for that name.
        if (errno != EXDEV && errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK) {
            return R::failure("Couldn’t save " + target.string() + ": " + std::strerror(errno) +
                              ".");
        }
        break; // another volume, or one without links: copied instead
    }
    const int in = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        return R::failure("Couldn’t save " + name + ": " + std::strerror(errno) + ".");
    }
    auto opened = openFreeName(folder, name);
    if (!opened) {
        ::close(in);
        return R::failure(opened.error());
    }
    const auto [out, target] = opened.value();
    // fsync runs before close, so a copy reported as saved is on disk before the source is
    // removed. A failed close also counts as a failure.
    const bool copied = copyStream(in, out) && ::fsync(out) == 0;
    ::close(in);
    if (::close(out) != 0 || !copied) {
        ::unlink(target.c_str());
        return R::failure("Couldn’t save " + target.string() + ". Check this device has space.");
    }
    ::unlink(file.c_str());
    return target;
}

} // namespace tellwave
