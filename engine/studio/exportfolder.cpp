#include "studio/exportfolder.h"

#include <sys/stat.h>

#include <system_error>

namespace tellwave {

namespace fs = std::filesystem;

namespace {

constexpr std::chrono::hours kStaleAfter{24};

} // namespace

fs::path exportsFolder(const fs::path& studioFolder)
{
    return studioFolder / "exports";
}

void removeStaleExports(const fs::path& folder, std::chrono::system_clock::time_point now)
{
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error) {
        return;
    }
    const auto limit = std::chrono::system_clock::to_time_t(now - kStaleAfter);
    for (const fs::directory_entry& entry : entries) {
        // lstat: a link is judged, and removed, as itself.
        struct stat info {};
        if (::lstat(entry.path().c_str(), &info) != 0 || S_ISDIR(info.st_mode)) {
            continue;
        }
        if (info.st_mtime < limit) {
            fs::remove(entry.path(), error);
        }
    }
}

} // namespace tellwave
