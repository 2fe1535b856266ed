#include "packfolders.h"

#include "packs/packpaths.h"
#include "text/utf8.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace tellwave {

namespace {

namespace fs = std::filesystem;

// The errno text as std::strerror gives it, for example "No such file or directory" for ENOENT.
std::string systemError(int code)
{
    return std::generic_category().message(code);
}

// Creates or replaces the file with read and write for everyone, less the umask. A symbolic
// link in the file's place is refused rather than followed out of the pack folder.
std::string writeFile(const fs::path& target, const std::vector<std::uint8_t>& bytes)
{
    // O_TRUNC replaces an older file's content. O_NOFOLLOW makes open fail with ELOOP when the
    // last name is a symbolic link, and O_CLOEXEC keeps the descriptor out of started processes.
    constexpr int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW;
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): open(2) is the call that takes the mode
    const int fd = ::open(target.c_str(), flags, 0666);
    if (fd < 0) {
        return systemError(errno);
    }
    std::size_t written = 0;
    // write may take fewer bytes than asked, so it is repeated from where it stopped, and an
    // interrupted call is retried. No bytes leave an empty file.
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            // errno is kept before close, which may change it.
            const int code = errno;
            ::close(fd);
            return systemError(code);
        }
        written += static_cast<std::size_t>(n);
    }
    // Errors from earlier writes can surface only at close, so its result counts too.
    if (::close(fd) != 0) {
        return systemError(errno);
    }
    return {};
}

// Creates the folders between the pack folder and the file. A symbolic link among them (one the
// user or another program put there) is refused, so that no write lands outside the pack folder.
std::string makeFolders(const fs::path& packFolder, const std::vector<std::string>& names)
{
    // The last name is the file itself, so only the folders before it are checked: names
    // {"a","b","c.txt"} check pack/a and pack/a/b.
    std::error_code ec;
    fs::path folder = packFolder;
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        folder /= names[i];
        // symlink_status does not follow the link. A folder not made yet reports not-found, which
        // is no link, so the loop goes on.
        if (fs::is_symlink(fs::symlink_status(folder, ec))) {
            return systemError(ELOOP);
        }
    }
    // Makes every missing folder, the pack folder included; folders already there are no error.
    fs::create_directories(folder, ec);
    return ec ? ec.message() : std::string();
}

template <typename T> Result<T> failed(std::string message)
{
    return Result<T>::failure(std::move(message));
}

} // namespace

PackFolders::PackFolders(Services services)
    : m_services(std::move(services))
{}

Result<std::string> PackFolders::packsFolder() const
{
    auto documents = m_services.documentsFolder();
    if (!documents.ok()) {
        return failed<std::string>(std::string(packs::texts::kNoDocumentsFolder) +
                                   documents.error());
    }
    std::error_code ec;
    // Made absolute because the Documents folder may come back relative; lexically_normal then
    // folds "." and "..".
    fs::path folder = fs::absolute(fs::path(documents.value()), ec);
    if (ec) {
        return failed<std::string>(std::string(packs::texts::kNoDocumentsFolder) + ec.message());
    }
    return (folder / packs::kPacksFolderName).lexically_normal().string();
}

Result<std::string> PackFolders::savePack(const std::string& folder,
                                          const std::vector<PackFile>& files) const
{
    auto folderNames = packs::checkRelativePath(folder);
    if (!folderNames.ok()) {
        return failed<std::string>(folderNames.error());
    }
    // The pack folder must be a single name: "a/b" is refused.
    if (folderNames.value().size() != 1) {
        return failed<std::string>(std::string(packs::texts::kBadFolderName));
    }
    auto packsRoot = packsFolder();
    if (!packsRoot.ok()) {
        return packsRoot;
    }
    const fs::path packFolder = fs::path(packsRoot.value()) / folderNames.value().front();
    for (const PackFile& file : files) {
        auto names = packs::checkRelativePath(file.path);
        if (!names.ok()) {
            return failed<std::string>(names.error());
        }
        fs::path target = packFolder;
        for (const std::string& name : names.value()) {
            target /= name;
        }
        // Done for each file, so the links among its folders are checked again every time.
        if (const std::string error = makeFolders(packFolder, names.value()); !error.empty()) {
            return failed<std::string>(std::string(packs::texts::kNoFolderMade) + error);
        }
        if (const std::string error = writeFile(target, file.bytes); !error.empty()) {
            return failed<std::string>(std::string(packs::texts::kCouldNotSave) + file.path + ": " +
                                       error);
        }
    }
    return utf8::repaired(packFolder.string());
}

Result<std::monostate> PackFolders::revealPack(const std::string& path) const
{
    auto packsRoot = packsFolder();
    if (!packsRoot.ok()) {
        return failed<std::monostate>(packsRoot.error());
    }
    // remainderBelow gives the part of `path` below the packs folder, or nothing when `path` lies
    // elsewhere.
    const auto remainder = packs::remainderBelow(packsRoot.value(), path);
    if (!remainder) {
        return failed<std::monostate>(std::string(packs::texts::kNotAPack));
    }
    if (auto names = packs::checkRelativePath(*remainder); !names.ok()) {
        return failed<std::monostate>(names.error());
    }
    std::error_code ec;
    // An error while checking also counts as not existing, so it is reported as moved or deleted.
    if (!fs::exists(fs::path(path), ec)) {
        return failed<std::monostate>(std::string(packs::texts::kMovedOrDeleted));
    }
    if (const std::string error = m_services.reveal(path); !error.empty()) {
        return failed<std::monostate>(error);
    }
    return std::monostate{};
}

} // namespace tellwave
