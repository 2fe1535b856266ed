#include "studio/studiorules.h"

#include <algorithm>

namespace tellwave {

std::string screenFileId(std::string_view takeId)
{
    return std::string(takeId) + ":screen";
}

std::string angleFileId(std::string_view takeId, std::string_view angleId)
{
    return std::string(takeId) + ":angle:" + std::string(angleId);
}

std::vector<std::string> takeFileIds(const Take& take)
{
    std::vector<std::string> ids{take.id, screenFileId(take.id)};
    for (const Angle& angle : take.angles) {
        ids.push_back(angleFileId(take.id, angle.id));
    }
    return ids;
}

std::string formatSize(std::int64_t bytes)
{
    // Whole numbers throughout, so that a size exactly between two steps rounds up, always.
    const auto rounded = [bytes](std::int64_t unit) {
        return bytes / unit + (bytes % unit >= unit / 2 ? 1 : 0);
    };
    if (bytes > 1'000'000'000) {
        const std::int64_t tenths = rounded(100'000'000);
        return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " GB";
    }
    if (bytes > 1'000'000) {
        return std::to_string(rounded(1'000'000)) + " MB";
    }
    return std::to_string(std::max<std::int64_t>(1, rounded(1'000))) + " KB";
}

std::string downloadBaseName(std::string_view title)
{
    return exportBaseName(title, "take", std::string::npos);
}

std::string exportBaseName(std::string_view title, std::string_view fallback, std::size_t maxLength)
{
    std::string name;
    for (const char c : title) {
        const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '_' || c == '-' || c == ' ';
        if (kept) {
            name += c;
        }
    }
    const auto first = name.find_first_not_of(' ');
    if (first == std::string::npos) {
        return std::string(fallback);
    }
    return name.substr(first, name.find_last_not_of(' ') - first + 1).substr(0, maxLength);
}

std::string downloadExtension(std::string_view mediaType)
{
    if (mediaType.find("mp4") != std::string_view::npos) {
        return mediaType.starts_with("audio") ? "m4a" : "mp4";
    }
    return "webm";
}

std::vector<DownloadItem> downloadItems(const Take& take)
{
    const std::string base = downloadBaseName(take.title);
    if (!take.screen) {
        return {{take.id, base + "." + downloadExtension(take.mime)}};
    }
    const char* main = take.camera.value_or(true) ? "camera" : "voice";
    return {{screenFileId(take.id), base + " - screen." + downloadExtension(take.screen->mime)},
            {take.id, base + " - " + main + "." + downloadExtension(take.mime)}};
}

std::string numberedDownloadName(std::string_view name, int attempt)
{
    if (attempt <= 1) {
        return std::string(name);
    }
    const auto dot = name.rfind('.');
    const bool hasExtension = dot != std::string_view::npos && dot > 0;
    const std::string_view stem = hasExtension ? name.substr(0, dot) : name;
    const std::string_view extension = hasExtension ? name.substr(dot) : std::string_view();
    return std::string(stem) + " (" + std::to_string(attempt) + ")" + std::string(extension);
}

namespace {

Project emptyProject(std::string title, const NewProjectStamp& stamp)
{
    Project project;
    project.id = stamp.projectId;
    project.title = std::move(title);
    project.createdAt = stamp.now;
    project.updatedAt = stamp.now;
    return project;
}

} // namespace

Project newProjectFromTake(const Take& take, const NewProjectStamp& stamp)
{
    Project project = emptyProject(take.title, stamp);
    const int width = take.screen ? take.screen->width : take.width;
    const int height = take.screen ? take.screen->height : take.height;
    project.aspect = height > width ? "9:16" : "16:9";
    project.clips.push_back(Clip{stamp.clipId, take.id, {}, {}, std::nullopt, std::nullopt});
    if (take.screen) {
        project.bubble = Bubble{};
        project.screen = ScreenFit{};
    }
    return project;
}

Project newVoiceProject(std::string title, std::vector<VoiceOver> lines,
                        const NewProjectStamp& stamp)
{
    Project project = emptyProject(std::move(title), stamp);
    project.voiceovers = std::move(lines);
    return project;
}

bool projectUsesTake(const Project& project, std::string_view takeId)
{
    return std::any_of(project.clips.begin(), project.clips.end(),
                       [&](const Clip& clip) { return clip.takeId == takeId; });
}

} // namespace tellwave
