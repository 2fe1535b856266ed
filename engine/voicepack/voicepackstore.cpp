#include "voicepack/voicepackstore.h"

#include "voicepack/voicepackmanifest.h"

#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>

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

bool readWhole(const fs::path& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    out = text.str();
    return true;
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

JoinOutcome joinParts(const std::vector<fs::path>& parts, std::int64_t size,
                      const std::function<void(const char*, std::size_t)>& sink)
{
    std::int64_t joined = 0;
    std::array<char, 1 << 16> buffer{};
    for (const fs::path& part : parts) {
        std::ifstream in(part, std::ios::binary);
        if (!in) {
            return JoinOutcome::PartMissing;
        }
        while (in) {
            in.read(buffer.data(), buffer.size());
            const auto got = in.gcount();
            if (got <= 0) {
                break;
            }
            if (joined + got > size) {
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
    if (!readWhole(markerPath(), text)) {
        return Result<VoicePackManifest>::failure(voicepackmessages::notDownloaded);
    }
    return parseVoicePackManifest(text);
}

VoicePackStatus VoicePackStore::check()
{
    std::error_code ec;
    fs::create_directories(m_cacheDir, ec);
    if (ec || !fs::is_directory(m_cacheDir)) {
        return {VoicePackStatus::Kind::Error, {}, 0, 0, voicepackmessages::noCache};
    }
    if (auto marker = readMarker()) {
        bool whole = true;
        for (const VoicePackFile& file : marker.value().files) {
            for (const std::string& part : file.parts) {
                whole = whole && fs::is_regular_file(entryPath(part), ec);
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
    std::error_code ec;
    fs::create_directories(packFolder(), ec);
    if (ec) {
        return fail(voicepackmessages::noCache);
    }

    std::int64_t done = 0;
    const std::int64_t total = manifest.totalBytes;
    publish({VoicePackStatus::Kind::Downloading, {}, done, total, {}});

    for (const VoicePackFile& file : manifest.files) {
        std::vector<fs::path> parts;
        for (const std::string& part : file.parts) {
            const fs::path path = entryPath(part);
            parts.push_back(path);
            if (fs::is_regular_file(path, ec)) {
                done += static_cast<std::int64_t>(fs::file_size(path, ec));
                publish({VoicePackStatus::Kind::Downloading, {}, done, total, {}});
                continue;
            }
            std::vector<std::uint8_t> bytes;
            const FetchOutcome outcome = m_fetcher->fetch(part, [&](auto block) {
                bytes.insert(bytes.end(), block.begin(), block.end());
                done += static_cast<std::int64_t>(block.size());
                publish({VoicePackStatus::Kind::Downloading, {}, done, total, {}});
                return true;
            });
            if (!outcome.ok) {
                return fail(downloadFailedMessage(outcome.status));
            }
            if (!writeEntry(path, bytes.data(), bytes.size())) {
                return fail(voicepackmessages::noCache);
            }
        }

        Sha256 digest;
        const JoinOutcome joined =
            joinParts(parts, file.size,
                      [&](const char* data, std::size_t size) { digest.update(data, size); });
        if (joined != JoinOutcome::Joined || digest.hex() != file.sha256) {
            for (const fs::path& part : parts) {
                fs::remove(part, ec);
            }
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
    // it up to the cache only when empty, keeps a mistyped --cache from taking other files.
    std::error_code ec;
    fs::remove_all(packFolder(), ec);
    for (fs::path inner = packFolderInCache().parent_path(); !inner.empty();
         inner = inner.parent_path()) {
        fs::remove(m_cacheDir / inner, ec); // only when empty
    }
    fs::remove(m_cacheDir, ec);
    return check();
}

Result<std::vector<PackFile>> VoicePackStore::read()
{
    using R = Result<std::vector<PackFile>>;
    auto marker = readMarker();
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
            joinParts(parts, file.size, [&](const char* data, std::size_t size) {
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
    if (!readWhole(folder / "manifest.json", text)) {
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
            joinParts(parts, file.size,
                      [&](const char* data, std::size_t size) { digest.update(data, size); });
        if (joined != JoinOutcome::Joined || digest.hex() != file.sha256) {
            failed.push_back(file.name);
        }
    }
    return failed;
}

} // namespace tellwave
