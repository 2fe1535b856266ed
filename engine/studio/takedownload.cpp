#include "studio/takedownload.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tellwave {

namespace fs = std::filesystem;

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
        // O_EXCL: a file that appears under the name meanwhile is never overwritten either.
        fs::path target;
        int out = -1;
        for (int attempt = 1; out < 0 && attempt < 10'000; ++attempt) {
            target = folder / numberedDownloadName(item.name, attempt);
            out =
                ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
            if (out < 0 && errno != EEXIST) {
                return R::failure("Couldn’t save " + target.string() + ": " + std::strerror(errno) +
                                  ".");
            }
        }
        if (out < 0) {
            return R::failure("Couldn’t save " + item.name + ": every name is taken.");
        }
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

} // namespace tellwave
