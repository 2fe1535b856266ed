#include "speech/internal/privatefolder.h"

#include "speech/speechtypes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

namespace tellwave {

namespace fs = std::filesystem;

namespace {

// Folders made before they carried their maker's process id; one left this long is no run's.
constexpr auto kUnnamedFolderAge = std::chrono::hours(1);
constexpr std::size_t kUniqueEndingLength = 6;

bool processIsGone(pid_t pid)
{
    return pid > 0 && kill(pid, 0) != 0 && errno == ESRCH;
}

// Whether `name` is "<prefix><pid>-XXXXXX" of a process that no longer runs, or an old
// "<prefix>XXXXXX" untouched for long.
bool isStale(std::string_view name, const std::string& prefix, const fs::path& path)
{
    if (!name.starts_with(prefix)) {
        return false;
    }
    const std::string_view rest = name.substr(prefix.size());
    if (rest.size() == kUniqueEndingLength) {
        std::error_code ec;
        const auto written = fs::last_write_time(path, ec);
        return !ec && fs::file_time_type::clock::now() - written > kUnnamedFolderAge;
    }
    const std::size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash > 9 ||
        rest.size() != dash + 1 + kUniqueEndingLength ||
        rest.substr(0, dash).find_first_not_of("0123456789") != std::string_view::npos) {
        return false;
    }
    return processIsGone(static_cast<pid_t>(std::atoi(std::string(rest.substr(0, dash)).c_str())));
}

// A run killed while it copied the model leaves its folder behind: remove such folders of ours
// (our user's, real folders, not links) whose maker is gone.
void removeStaleFolders(const fs::path& base, const std::string& prefix)
{
    std::error_code ec;
    for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& path = it->path();
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid() ||
            !isStale(path.filename().string(), prefix, path)) {
            continue;
        }
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
}

} // namespace

PrivateFolder::PrivateFolder(const std::string& engineBase, const std::string& prefix)
{
    const fs::path base = engineBase.empty() ? fs::temp_directory_path() : fs::path(engineBase);
    std::error_code ec;
    fs::create_directories(base, ec);
    removeStaleFolders(base, prefix);
    std::string pattern = (base / (prefix + std::to_string(getpid()) + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error(speechmessages::engineFailedToStart);
    }
    m_path = pattern;
}

PrivateFolder::~PrivateFolder()
{
    std::error_code ec;
    fs::remove_all(m_path, ec);
}

} // namespace tellwave
