#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tellwave::server {

/// "1.10.2" as {1, 10, 2}; none for anything but dot-separated numbers (a leading "v" allowed).
[[nodiscard]] std::optional<std::vector<std::uint64_t>> parseVersion(const std::string& text);

/// Numeric, part by part; missing parts count as 0, so 1.2 equals 1.2.0.
[[nodiscard]] int compareVersions(const std::vector<std::uint64_t>& a,
                                  const std::vector<std::uint64_t>& b);

struct Release {
    std::string folder; // the release's folder name under the updates folder
    std::string version;
    std::string notes;
    std::string pubDate;
    std::string file;      // the archive, inside the folder
    std::string signature; // the archive's minisign signature, as text
    std::string url;       // where it is downloaded from; empty: served by us
    std::string target;    // empty: every target
    std::string arch;      // empty: every architecture
};

/// The releases in an updates folder: one folder per release with release.json
/// ({"version", "notes", "pub_date", "file", optional "target", "arch", "url"}), the archive
/// and its signature beside it as <file>.minisig. A release without its signature is never
/// offered. The folder is read at every question, so releases appear without a restart.
class ReleaseCatalog {
public:
    explicit ReleaseCatalog(std::filesystem::path folder);

    /// The newest release for the target and architecture that is newer than current.
    [[nodiscard]] std::optional<Release>
    newestAfter(const std::string& target, const std::string& arch,
                const std::vector<std::uint64_t>& current) const;

    /// The archive or signature path of a release folder, only for files a release names.
    [[nodiscard]] std::optional<std::filesystem::path> servedFile(const std::string& folder,
                                                                  const std::string& file) const;

private:
    [[nodiscard]] std::optional<Release> read(const std::filesystem::path& folder) const;

    std::filesystem::path m_folder;
};

} // namespace tellwave::server
