/*
 * Reads an updates folder on disk, one subfolder per release, and answers which release a client
 * should move to and which files may be served from it. read() turns a folder into a Release only
 * when its release.json parses as an object with a parsable version and a plain file name, and a
 * non-empty signature file sits beside the archive. newestAfter() runs every subfolder through
 * read() and keeps the highest version above the client's. servedFile() re-reads the named folder,
 * so only a release's archive or its signature is ever returned.
 */
#include "updates/releasecatalog.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace tellwave::server {
namespace {

// A 1 MiB cap on any file read as text, whether release.json or a signature.
constexpr std::uintmax_t maxDescriptionBytes = 1 << 20;

// Missing keys and non-string values both read as an empty string. For example, {"version": 2}
// gives "", which then fails parseVersion.
std::string textOf(const nlohmann::json& object, const char* key)
{
    auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Accepts a single path component: no separator of either kind, no NUL, and neither . nor .., so
// joining it to a folder adds exactly one component.
bool plainName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string::npos && name.find('\0') == std::string::npos;
}

std::optional<std::string> readText(const std::filesystem::path& path)
{
    std::error_code ec;
    // A missing path, a non-regular file or a file over the cap gives none. A failed file_size
    // reports the largest uintmax_t, which is also over the cap.
    if (!std::filesystem::is_regular_file(path, ec) ||
        std::filesystem::file_size(path, ec) > maxDescriptionBytes) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // The read gives none if the stream failed without merely reaching its end, for example when
    // the file could not be opened.
    if (!in && !in.eof()) {
        return std::nullopt;
    }
    return text.str();
}

} // namespace

// Strips one leading v or V, then reads dot-separated parts of 1 to 9 digits each, at most 8
// parts. "v1.10.2" gives {1, 10, 2}, while "1..2", "1.2." and "1.-2" give none.
std::optional<std::vector<std::uint64_t>> parseVersion(const std::string& text)
{
    std::string_view rest = text;
    if (!rest.empty() && (rest.front() == 'v' || rest.front() == 'V')) {
        rest.remove_prefix(1);
    }
    std::vector<std::uint64_t> parts;
    while (true) {
        const auto dot = rest.find('.');
        const std::string_view part = rest.substr(0, dot);
        // Nine digits at most keeps every part below 10^9, so the accumulation cannot overflow.
        if (part.empty() || part.size() > 9) {
            return std::nullopt;
        }
        std::uint64_t value = 0;
        for (const char c : part) {
            if (c < '0' || c > '9') {
                return std::nullopt;
            }
            value = value * 10 + static_cast<std::uint64_t>(c - '0');
        }
        parts.push_back(value);
        if (dot == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(dot + 1);
        // The count is checked only when another part follows, so exactly 8 parts pass and a ninth
        // is refused.
        if (parts.size() >= 8) {
            return std::nullopt;
        }
    }
    return parts;
}

// Parts compare as numbers, not text, so {1, 10} beats {1, 9}. Missing trailing parts count as 0,
// so {1, 2} ties {1, 2, 0}.
int compareVersions(const std::vector<std::uint64_t>& a, const std::vector<std::uint64_t>& b)
{
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const std::uint64_t left = i < a.size() ? a[i] : 0;
        const std::uint64_t right = i < b.size() ? b[i] : 0;
        if (left != right) {
            return left < right ? -1 : 1;
        }
    }
    return 0;
}

ReleaseCatalog::ReleaseCatalog(std::filesystem::path folder)
    : m_folder(std::move(folder))
{}

std::optional<Release> ReleaseCatalog::read(const std::filesystem::path& folder) const
{
    const auto text = readText(folder / "release.json");
    if (!text) {
        return std::nullopt;
    }
    const auto json = nlohmann::json::parse(*text, nullptr, false);
    if (!json.is_object()) {
        return std::nullopt;
    }
    Release release;
    // Only the folder's own name is kept, which is the name servedFile later takes back from a
    // request.
    release.folder = folder.filename().string();
    release.version = textOf(json, "version");
    release.notes = textOf(json, "notes");
    release.pubDate = textOf(json, "pub_date");
    release.file = textOf(json, "file");
    release.url = textOf(json, "url");
    release.target = textOf(json, "target");
    release.arch = textOf(json, "arch");
    // The version must parse and the file must be a plain name before the signature beside it is
    // looked for.
    if (!parseVersion(release.version) || !plainName(release.file)) {
        return std::nullopt;
    }
    const auto signature = readText(folder / (release.file + ".minisig"));
    if (!signature || signature->empty()) {
        return std::nullopt;
    }
    release.signature = *signature;
    return release;
}

std::optional<Release> ReleaseCatalog::newestAfter(const std::string& target,
                                                   const std::string& arch,
                                                   const std::vector<std::uint64_t>& current) const
{
    std::optional<Release> best;
    // Starting from current means only strictly newer releases count. Equal versions never replace
    // the best, so among ties the first folder met in iteration order wins.
    std::vector<std::uint64_t> bestVersion = current;
    std::error_code ec;
    // With the error_code form, a missing or unreadable updates folder yields no entries, and so
    // no release, instead of throwing.
    for (const auto& entry : std::filesystem::directory_iterator(m_folder, ec)) {
        if (!entry.is_directory(ec)) {
            continue;
        }
        auto release = read(entry.path());
        if (!release) {
            continue;
        }
        // An empty target or arch in release.json matches any client.
        if ((!release->target.empty() && release->target != target) ||
            (!release->arch.empty() && release->arch != arch)) {
            continue;
        }
        // read() already refused unparsable versions, so this parse always yields a value.
        const auto version = *parseVersion(release->version);
        if (compareVersions(version, bestVersion) > 0) {
            bestVersion = version;
            best = std::move(release);
        }
    }
    return best;
}

std::optional<std::filesystem::path> ReleaseCatalog::servedFile(const std::string& folder,
                                                                const std::string& file) const
{
    // Both names come from the caller, and each must be a single plain component before any path
    // is built from it.
    if (!plainName(folder) || !plainName(file)) {
        return std::nullopt;
    }
    const auto release = read(m_folder / folder);
    // The release is re-read, so a folder without a valid release.json and signature serves
    // nothing, and only the two files the release names are allowed.
    if (!release || (file != release->file && file != release->file + ".minisig")) {
        return std::nullopt;
    }
    return m_folder / folder / file;
}

} // namespace tellwave::server
