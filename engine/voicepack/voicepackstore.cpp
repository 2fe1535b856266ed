#include "voicepack/voicepackstore.h"

#include "voicepack/voicepackmanifest.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fstream>

namespace tellwave {

namespace fs = std::filesystem;

namespace {

class Sha256 {
public:
    Sha256()
        : m_context(EVP_MD_CTX_new())
    {
        EVP_DigestInit_ex(m_context, EVP_sha256(), nullptr);
    }
    ~Sha256() { EVP_MD_CTX_free(m_context); }
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(const void* data, std::size_t size) { EVP_DigestUpdate(m_context, data, size); }

    std::string hex()
    {
        std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
        unsigned int length = 0;
        EVP_DigestFinal_ex(m_context, digest.data(), &length);
        static constexpr char digits[] = "0123456789abcdef";
        std::string out;
        for (unsigned int i = 0; i < length; ++i) {
            out += digits[digest[i] >> 4];
            out += digits[digest[i] & 15];
        }
        return out;
    }

private:
    EVP_MD_CTX* m_context;
};

// Manifests and markers are a few hundred bytes.
constexpr std::size_t kMaxManifestBytes = 1 << 20;

// What the store reads: in its cache, the entry itself and never what a link points to; in a
// folder the user names, whatever regular file a name leads to. Pipes and devices are refused,
// without waiting for a writer.
enum class Links { Refuse, Follow };

class RegularFile {
public:
    RegularFile(const fs::path& path, Links links)
    {
        const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY |
                          (links == Links::Refuse ? O_NOFOLLOW : 0);
        m_fd = open(path.c_str(), flags);
        struct stat info {};
        if (m_fd >= 0 && (fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode))) {
            close(m_fd);
            m_fd = -1;
        }
    }
    ~RegularFile()
    {
        if (m_fd >= 0) {
            close(m_fd);
        }
    }
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    [[nodiscard]] bool isOpen() const { return m_fd >= 0; }

    // Up to `size` bytes; 0 at the end, negative on an error.
    std::int64_t read(char* into, std::size_t size)
    {
        for (;;) {
            const ssize_t got = ::read(m_fd, into, size);
            if (got >= 0 || errno != EINTR) {
                return got;
            }
        }
    }

private:
    int m_fd = -1;
};

bool isRegularEntry(const fs::path& path)
{
    std::error_code ec;
    return fs::is_regular_file(fs::symlink_status(path, ec));
}

bool readSmallFile(const fs::path& path, Links links, std::string& out)
{
    RegularFile file(path, links);
    if (!file.isOpen()) {
        return false;
    }
    std::array<char, 1 << 16> buffer{};
    out.clear();
    for (;;) {
        const std::int64_t got = file.read(buffer.data(), buffer.size());
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            return true;
        }
        out.append(buffer.data(), static_cast<std::size_t>(got));
        if (out.size() > kMaxManifestBytes) {
            return false;
        }
    }
}

// Written beside the entry and renamed over it, so an entry is either whole or absent. The
// temporary name is unique to this write: two windows of one program may store the same part.
bool writeEntry(const fs::path& path, const void* data, std::size_t size)
{
    static std::atomic<unsigned> writes{0};
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    const fs::path temporary = path.string() + ".tmp-" + std::to_string(getpid()) + "-" +
                               std::to_string(writes.fetch_add(1));
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
        out.flush();
        if (!out) {
            fs::remove(temporary, ec);
            return false;
        }
    }
    fs::rename(temporary, path, ec);
    return !ec;
}

// Joins a file's parts in order into exactly `size` bytes (a short total leaves zeros at the
// end); more bytes than `size` means the parts do not make this file. Calls `sink` per part.
enum class JoinOutcome { Joined, PartMissing, TooLong };

JoinOutcome joinParts(const std::vector<fs::path>& parts, std::int64_t size, Links links,
                      const std::function<void(const char*, std::size_t)>& sink)
{
    std::int64_t joined = 0;
    std::array<char, 1 << 16> buffer{};
    for (const fs::path& part : parts) {
        RegularFile in(part, links);
        if (!in.isOpen()) {
            return JoinOutcome::PartMissing;
        }
        for (;;) {
            const std::int64_t got = in.read(buffer.data(), buffer.size());
            if (got < 0) {
                return JoinOutcome::PartMissing;
            }
            if (got == 0) {
                break;
            }
            if (got > size - joined) {
                return JoinOutcome::TooLong;
            }
            sink(buffer.data(), static_cast<std::size_t>(got));
            joined += got;
        }
    }
    buffer.fill(0);
    while (joined < size) {
        const auto zeros = std::min<std::int64_t>(size - joined, buffer.size());
        sink(buffer.data(), static_cast<std::size_t>(zeros));
        joined += zeros;
    }
    return JoinOutcome::Joined;
}

} // namespace

VoicePackStore::VoicePackStore(fs::path cacheDir, std::unique_ptr<IPackFetcher> fetcher)
    : m_cacheDir(std::move(cacheDir))
    , m_fetcher(std::move(fetcher))
{}

VoicePackStore::~VoicePackStore() = default;

fs::path VoicePackStore::defaultCacheDir()
{
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    const fs::path base = xdg && *xdg ? fs::path(xdg) : fs::path(home ? home : "/tmp") / ".cache";
    return base / "app.tellwave.desktop" / std::string(voicePackCacheName);
}

namespace {

// The pack's folder inside the cache: "voice/packs/<id>".
fs::path packFolderInCache()
{
    return fs::path(voicePackBasePath).relative_path().parent_path();
}

} // namespace

fs::path VoicePackStore::packFolder() const
{
    return m_cacheDir / packFolderInCache();
}

fs::path VoicePackStore::entryPath(const std::string& name) const
{
    return packFolder() / name;
}

fs::path VoicePackStore::markerPath() const
{
    return entryPath("installed");
}

Result<VoicePackManifest> VoicePackStore::fetchManifest()
{
    if (!m_fetcher) {
        return Result<VoicePackManifest>::failure(manifestUnavailableMessage(0));
    }
    std::string body;
    const FetchOutcome outcome = m_fetcher->fetch("manifest.json", [&](auto block) {
        body.append(reinterpret_cast<const char*>(block.data()), block.size());
        return body.size() < (1 << 20); // a manifest is a few hundred bytes
    });
    if (!outcome.ok) {
        return Result<VoicePackManifest>::failure(manifestUnavailableMessage(outcome.status));
    }
    return parseVoicePackManifest(body);
}

Result<VoicePackManifest> VoicePackStore::readMarker() const
{
    std::string text;
    if (!readSmallFile(markerPath(), Links::Refuse, text)) {
        return Result<VoicePackManifest>::failure(voicepackmessages::notDownloaded);
    }
    return parseVoicePackManifest(text);
}

VoicePackStatus VoicePackStore::check()
{
    if (!holdsOwnFolders(false)) {
        return {VoicePackStatus::Kind::Error, {}, 0, 0, voicepackmessages::noCache};
    }
    if (auto marker = readMarker()) {
        bool whole = true;
        for (const VoicePackFile& file : marker.value().files) {
            for (const std::string& part : file.parts) {
                whole = whole && isRegularEntry(entryPath(part));
            }
        }
        if (whole) {
            return {VoicePackStatus::Kind::Installed, marker.value().totalBytes, 0, 0, {}};
        }
    }
    VoicePackStatus missing{VoicePackStatus::Kind::Missing, std::nullopt, 0, 0, {}};
    if (auto manifest = fetchManifest()) {
        missing.totalBytes = manifest.value().totalBytes;
    }
    return missing;
}

Result<VoicePackManifest> VoicePackStore::download(const Publish& publish)
{
    auto fail = [&](const std::string& message) {
        publish({VoicePackStatus::Kind::Error, {}, 0, 0, message});
        return Result<VoicePackManifest>::failure(message);
    };

    auto fetched = fetchManifest();
    if (!fetched) {
        return fail(fetched.error());
    }
    const VoicePackManifest manifest = std::move(fetched).value();
    if (!holdsOwnFolders(true)) {
        return fail(voicepackmessages::noCache);
    }
    std::error_code ec;

    std::int64_t done = 0;
    const std::int64_t total = manifest.totalBytes;
    publish({VoicePackStatus::Kind::Downloading, {}, done, total, {}});

    for (const VoicePackFile& file : manifest.files) {
        std::vector<fs::path> parts;
        const auto removeParts = [&] {
            for (const fs::path& part : parts) {
                fs::remove(part, ec);
            }
        };
        // The file's parts together hold at most its size: an origin that sends more (one
        // streaming without end) is damaged, and no more than that is kept in memory or stored.
        std::int64_t fileBytes = 0;
        for (const std::string& part : file.parts) {
            const fs::path path = entryPath(part);
            parts.push_back(path);
            if (isRegularEntry(path)) {
                const auto stored = static_cast<std::int64_t>(fs::file_size(path, ec));
                fileBytes += ec ? 0 : stored;
                done += ec ? 0 : stored;
                publish({VoicePackStatus::Kind::Downloading, {}, done, total, {}});
                continue;
            }
            std::vector<std::uint8_t> bytes;
            bool tooLong = false;
            const FetchOutcome outcome = m_fetcher->fetch(part, [&](auto block) {
                const auto size = static_cast<std::int64_t>(block.size());
                if (size > file.size - fileBytes) {
                    tooLong = true;
                    return false;
                }
                bytes.insert(bytes.end(), block.begin(), block.end());
                fileBytes += size;
                done += size;
                publish({VoicePackStatus::Kind::Downloading, {}, done, total, {}});
                return true;
            });
            if (tooLong) {
                removeParts();
                return fail(voicepackmessages::damaged);
            }
            if (!outcome.ok) {
                return fail(downloadFailedMessage(outcome.status));
            }
            if (!writeEntry(path, bytes.data(), bytes.size())) {
                return fail(voicepackmessages::noCache);
            }
        }

        Sha256 digest;
        const JoinOutcome joined =
            joinParts(parts, file.size, Links::Refuse,
                      [&](const char* data, std::size_t size) { digest.update(data, size); });
        if (joined != JoinOutcome::Joined || digest.hex() != file.sha256) {
            removeParts();
            return fail(voicepackmessages::damaged);
        }
    }

    const std::string marker = voicePackManifestJson(manifest);
    if (!writeEntry(markerPath(), marker.data(), marker.size())) {
        return fail(voicepackmessages::noCache);
    }
    publish({VoicePackStatus::Kind::Installed, manifest.totalBytes, 0, 0, {}});
    return manifest;
}

VoicePackStatus VoicePackStore::remove()
{
    // Everything the cache holds is in the pack's folder; deleting that, then the folders above
    // it up to the cache only when they are empty folders, keeps a mistyped --cache from taking
    // other files. A folder on the way that is a link or a file is not ours: nothing is touched.
    if (!holdsOwnFolders(false)) {
        return {VoicePackStatus::Kind::Error, {}, 0, 0, voicepackmessages::noCache};
    }
    std::error_code ec;
    fs::remove_all(packFolder(), ec); // removes links inside, never what they point to
    for (fs::path inner = packFolderInCache().parent_path(); !inner.empty();
         inner = inner.parent_path()) {
        rmdir((m_cacheDir / inner).c_str());
    }
    rmdir(m_cacheDir.c_str());
    return check();
}

bool VoicePackStore::holdsOwnFolders(bool make) const
{
    if (m_cacheDir.empty()) {
        return false; // would be the working folder
    }
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(m_cacheDir, ec))) {
        fs::create_directories(m_cacheDir, ec);
    }
    if (!fs::is_directory(m_cacheDir, ec)) {
        return false;
    }
    fs::path folder = m_cacheDir;
    for (const fs::path& name : packFolderInCache()) {
        folder /= name;
        const fs::file_status status = fs::symlink_status(folder, ec);
        if (!fs::exists(status)) {
            if (!make) {
                return true; // nothing below to read or delete
            }
            if (!fs::create_directory(folder, ec) || ec) {
                return false;
            }
        } else if (!fs::is_directory(status)) {
            return false; // a link or a file where the cache keeps a folder
        }
    }
    return true;
}

Result<std::vector<PackFile>> VoicePackStore::read()
{
    using R = Result<std::vector<PackFile>>;
    auto marker = holdsOwnFolders(false)
                      ? readMarker()
                      : Result<VoicePackManifest>::failure(voicepackmessages::notDownloaded);
    if (!marker) {
        return R::failure(voicepackmessages::notDownloaded);
    }
    std::vector<PackFile> files;
    for (const VoicePackFile& file : marker.value().files) {
        std::vector<fs::path> parts;
        for (const std::string& part : file.parts) {
            parts.push_back(entryPath(part));
        }
        PackFile out{file.name, {}};
        out.data.reserve(static_cast<std::size_t>(file.size));
        const JoinOutcome joined =
            joinParts(parts, file.size, Links::Refuse, [&](const char* data, std::size_t size) {
                out.data.insert(out.data.end(), data, data + size);
            });
        if (joined != JoinOutcome::Joined) {
            return R::failure(voicepackmessages::partMissing);
        }
        files.push_back(std::move(out));
    }
    return files;
}

Result<std::vector<std::string>> VoicePackStore::verifyFolder(const fs::path& folder)
{
    using R = Result<std::vector<std::string>>;
    std::string text;
    if (!readSmallFile(folder / "manifest.json", Links::Follow, text)) {
        return R::failure("There is no manifest.json in " + folder.string() + ".");
    }
    auto manifest = parseVoicePackManifest(text);
    if (!manifest) {
        return R::failure(manifest.error());
    }
    std::vector<std::string> failed;
    for (const VoicePackFile& file : manifest.value().files) {
        std::vector<fs::path> parts;
        for (const std::string& part : file.parts) {
            parts.push_back(folder / part);
        }
        Sha256 digest;
        const JoinOutcome joined =
            joinParts(parts, file.size, Links::Follow,
                      [&](const char* data, std::size_t size) { digest.update(data, size); });
        if (joined != JoinOutcome::Joined || digest.hex() != file.sha256) {
            failed.push_back(file.name);
        }
    }
    return failed;
}

} // namespace tellwave
