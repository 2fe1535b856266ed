#pragma once

#include "studio/editplan.h"
#include "studio/studiorecords.h"
#include "util/result.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tellwave {

class StudioStorage;

/// The failure an export gives when the user stopped it.
inline constexpr const char* kExportCancelled = "export cancelled";

/// A finished export, renamed into place.
struct ExportedFile {
    std::filesystem::path file;
    std::string name;     ///< to offer the user, e.g. "My talk.mp4"
    std::string mimeType; ///< "video/mp4", "video/webm", "audio/mp4", "audio/wav"
    std::int64_t bytes = 0;
};

/// Stored files held open for the length of an export, so that a take deleted meanwhile still
/// reads to its end.
class OpenedFiles {
public:
    OpenedFiles() = default;
    ~OpenedFiles();
    OpenedFiles(const OpenedFiles&) = delete;
    OpenedFiles& operator=(const OpenedFiles&) = delete;
    OpenedFiles(OpenedFiles&&) = delete;
    OpenedFiles& operator=(OpenedFiles&&) = delete;

    /// Takes the descriptor over; gives a path FFmpeg can open.
    std::filesystem::path adopt(int fd);

private:
    std::vector<int> m_fds;
};

/// What an export reads: the edit, its plan, its takes and their media as openable paths.
struct ExportInputs {
    Project edit;
    EditPlan plan;
    TakesById takes;
    std::map<std::string, std::filesystem::path> mainFiles;      ///< by take id
    std::map<std::string, std::filesystem::path> screenFiles;    ///< by take id
    std::map<std::string, std::filesystem::path> angleFiles;     ///< by angle file id
    std::map<std::string, std::filesystem::path> overlayFiles;   ///< by overlay id
    std::map<std::string, std::filesystem::path> voiceOverFiles; ///< by line id
    std::optional<std::filesystem::path> musicFile;
    std::shared_ptr<OpenedFiles> opened = std::make_shared<OpenedFiles>();
};

/// "The recording for “…” is missing from this device." and its screen twin.
[[nodiscard]] std::string missingRecordingMessage(const Take& take, bool screen);

/// Reads the edit and its takes, plans it and opens its stored media. A missing main recording
/// fails the export; so does a missing screen recording when `forVideo`, where sound alone
/// simply goes without it.
[[nodiscard]] Result<ExportInputs> loadExportInputs(StudioStorage& storage,
                                                    const std::string& editId, bool forVideo);

} // namespace tellwave
