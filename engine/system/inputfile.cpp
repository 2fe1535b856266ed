/*
 * Reads whole input files and streams into memory under a byte limit, with a user-facing message
 * for each refusal. problemWith holds the shared rules: it rejects folders, anything that isn't a
 * regular file, and sizes above the limit. inputFileProblem applies those rules through stat, and
 * readInputFile applies them again through fstat on the descriptor it opened, so the file that was
 * checked is the one that is read. FileDescriptor closes that descriptor on every return.
 */
#include "system/inputfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <istream>

namespace tellwave {

namespace {

std::string couldNotRead(std::string_view name, std::string_view why)
{
    return "Couldn’t read " + std::string(name) + ": " + std::string(why) + ".";
}

std::string tooLarge(std::string_view name, std::uint64_t maxBytes)
{
    // maxBytes >> 20 gives whole mebibytes, rounded down, so the default 64 << 20 reads as 64 MB.
    return couldNotRead(name, "it’s larger than " + std::to_string(maxBytes >> 20) +
                                  " MB, the most Tellwave reads at once");
}

std::optional<std::string> problemWith(const struct stat& info, std::string_view name,
                                       std::uint64_t maxBytes)
{
    if (S_ISDIR(info.st_mode)) {
        return couldNotRead(name, "it’s a folder, not a file");
    }
    if (!S_ISREG(info.st_mode)) {
        return couldNotRead(name, "it isn’t a regular file");
    }
    if (static_cast<std::uint64_t>(info.st_size) > maxBytes) {
        return tooLarge(name, maxBytes);
    }
    return std::nullopt;
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd)
        : m_fd(fd)
    {}
    ~FileDescriptor()
    {
        if (m_fd >= 0) {
            close(m_fd);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    [[nodiscard]] int get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

std::optional<std::string> inputFileProblem(const std::filesystem::path& path,
                                            std::uint64_t maxBytes)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        return couldNotRead(path.string(), std::strerror(errno));
    }
    return problemWith(info, path.string(), maxBytes);
}

Result<std::string> readInputFile(const std::filesystem::path& path, std::uint64_t maxBytes)
{
    using R = Result<std::string>;
    const std::string name = path.string();
    // Non-blocking, so that opening a pipe nobody writes to returns at once and is refused.
    const FileDescriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0) {
        return R::failure(couldNotRead(name, std::strerror(errno)));
    }
    struct stat info {};
    if (fstat(file.get(), &info) != 0) {
        return R::failure(couldNotRead(name, std::strerror(errno)));
    }
    if (const auto problem = problemWith(info, name, maxBytes)) {
        return R::failure(*problem);
    }
    // The buffer is sized from fstat, so a file that keeps the same size is read straight into it
    // with no extra copy.
    std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t filled = 0;
    std::array<char, 1 << 16> more{};
    for (;;) {
        // A file that grows while it is read is taken up to the limit, and no further.
        char* into = filled < bytes.size() ? bytes.data() + filled : more.data();
        const std::size_t room = filled < bytes.size() ? bytes.size() - filled : more.size();
        const ssize_t got = read(file.get(), into, room);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return R::failure(couldNotRead(name, std::strerror(errno)));
        }
        if (got == 0) {
            break;
        }
        // Once the sized buffer is full, later reads land in more and are appended. A file that
        // grew is then still checked against the limit below, and one that shrank is cut to what
        // was read by the final resize.
        if (into == more.data()) {
            bytes.append(more.data(), static_cast<std::size_t>(got));
        }
        filled += static_cast<std::size_t>(got);
        if (filled > maxBytes) {
            return R::failure(tooLarge(name, maxBytes));
        }
    }
    bytes.resize(filled);
    return bytes;
}

Result<std::string> readInputStream(std::istream& in, std::string_view name, std::uint64_t maxBytes)
{
    std::string bytes;
    std::array<char, 1 << 16> block{};
    // Reads 64 KiB blocks until a read comes up short, and gcount covers the partial last block.
    // The size is checked after each append, so at most one block past the limit is held before
    // the input is refused.
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        bytes.append(block.data(), static_cast<std::size_t>(in.gcount()));
        if (bytes.size() > maxBytes) {
            return Result<std::string>::failure(tooLarge(name, maxBytes));
        }
    }
    // Reaching the end of input sets failbit as well as eofbit, so only badbit marks a real read
    // error.
    if (in.bad()) {
        return Result<std::string>::failure("Couldn’t read " + std::string(name) + ".");
    }
    return bytes;
}

} // namespace tellwave
