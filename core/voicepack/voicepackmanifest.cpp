#include "voicepack/voicepackmanifest.h"

#include <nlohmann/json.hpp>

namespace tellwave {

namespace {

bool isPlainName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name != "installed" &&
           name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// A single ONNX model can't exceed 2 GiB, and a joined file is held in memory whole: a bigger
// size can only be a bad manifest, which would otherwise have the download hash zeros for ages.
constexpr std::int64_t maxFileBytes = std::int64_t{1} << 31;
// Far beyond any pack, far below where sums and roundings of byte counts overflow.
constexpr std::int64_t maxTotalBytes = maxFileBytes << 10;

bool isDigest(const std::string& text)
{
    return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

} // namespace

std::string manifestUnavailableMessage(int status)
{
    // No answer at all: a code of 0 would read like the origin's own refusal.
    if (status <= 0) {
        return "The voice pack couldn’t be reached. Check your connection and try again.";
    }
    return "Voice pack not available (" + std::to_string(status) + ").";
}

std::string downloadFailedMessage(int status)
{
    return "Download failed (" + std::to_string(status) + "). Check your connection and try again.";
}

Result<VoicePackManifest> parseVoicePackManifest(std::string_view json)
{
    using R = Result<VoicePackManifest>;
    const auto parsed = nlohmann::json::parse(json, nullptr, false);
    if (!parsed.is_object()) {
        return R::failure("The voice pack’s manifest can’t be read.");
    }
    try {
        VoicePackManifest manifest;
        manifest.id = parsed.at("id").get<std::string>();
        manifest.language = parsed.value("language", std::string());
        manifest.label = parsed.value("label", std::string());
        manifest.totalBytes = parsed.at("totalBytes").get<std::int64_t>();
        for (const auto& entry : parsed.at("files")) {
            VoicePackFile file;
            file.name = entry.at("name").get<std::string>();
            file.size = entry.at("size").get<std::int64_t>();
            file.sha256 = entry.at("sha256").get<std::string>();
            file.parts = entry.at("parts").get<std::vector<std::string>>();
            bool plain = isPlainName(file.name) && !file.parts.empty();
            for (const std::string& part : file.parts) {
                plain = plain && isPlainName(part);
            }
            if (!plain || file.size < 0 || file.size > maxFileBytes || !isDigest(file.sha256)) {
                return R::failure("The voice pack’s manifest can’t be read.");
            }
            manifest.files.push_back(std::move(file));
        }
        if (manifest.totalBytes < 0 || manifest.totalBytes > maxTotalBytes) {
            return R::failure("The voice pack’s manifest can’t be read.");
        }
        return manifest;
    } catch (const nlohmann::json::exception&) {
        return R::failure("The voice pack’s manifest can’t be read.");
    }
}

std::string voicePackManifestJson(const VoicePackManifest& manifest)
{
    nlohmann::ordered_json files = nlohmann::ordered_json::array();
    for (const VoicePackFile& file : manifest.files) {
        files.push_back({{"name", file.name},
                         {"size", file.size},
                         {"sha256", file.sha256},
                         {"parts", file.parts}});
    }
    const nlohmann::ordered_json json = {{"id", manifest.id},
                                         {"language", manifest.language},
                                         {"label", manifest.label},
                                         {"totalBytes", manifest.totalBytes},
                                         {"files", files}};
    return json.dump();
}

namespace {

// Whole decimal megabytes (71053214 → 71); file-local, the prompter has its own.
std::int64_t packMegabytes(std::int64_t bytes)
{
    if (bytes <= 0) {
        return 0;
    }
    return bytes / 1000000 + (bytes % 1000000 >= 500000 ? 1 : 0); // no sum that could overflow
}

} // namespace

std::string voicePackStatusLine(const VoicePackStatus& status)
{
    switch (status.status) {
    case VoicePackStatus::Kind::Installed:
        return "INSTALLED · " + std::to_string(packMegabytes(status.totalBytes.value_or(0))) +
               " MB";
    case VoicePackStatus::Kind::Downloading:
        return std::to_string(packMegabytes(status.done)) + " of " +
               std::to_string(packMegabytes(status.total)) + " MB";
    case VoicePackStatus::Kind::Missing:
        return status.totalBytes ? std::to_string(packMegabytes(*status.totalBytes)) + " MB"
                                 : "NOT INSTALLED";
    case VoicePackStatus::Kind::Error:
        return "DOWNLOAD STOPPED";
    case VoicePackStatus::Kind::Unknown:
        break;
    }
    return "…";
}

const char* voicePackStatusName(VoicePackStatus::Kind kind)
{
    static constexpr const char* names[] = {"unknown", "installed", "missing", "downloading",
                                            "error"};
    return names[static_cast<int>(kind)];
}

} // namespace tellwave
