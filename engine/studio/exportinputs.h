#pragma once

#include "media/mixrenderer.h"
#include "studio/editplan.h"
#include "studio/studiorecords.h"
#include "studio/studiorules.h"
#include "util/result.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tellwave {

class StudioStorage;

/// The failure an export gives when the user cancelled it.
inline constexpr const char* kExportCancelled = "export cancelled";

namespace exportmessages {
[[nodiscard]] std::string recordingMissing(const std::string& title);
[[nodiscard]] std::string screenRecordingMissing(const std::string& title);
inline constexpr const char* noSuchEdit = "That edit isn’t on this device.";
} // namespace exportmessages

/// A finished export, renamed into place.
struct ExportedFile {
    std::filesystem::path file;
    std::string name;     ///< the name offered to the user, e.g. "My talk.m4a"
    std::string mimeType; ///< "video/mp4", "video/webm", "audio/mp4" or "audio/wav"
    std::int64_t bytes = 0;
};

/// Descriptors of stored files, closed when the last owner goes.
class OpenDescriptors {
public:
    OpenDescriptors() = default;
    ~OpenDescriptors();
    OpenDescriptors(OpenDescriptors&& other) noexcept;
    OpenDescriptors& operator=(OpenDescriptors&& other) noexcept;
    OpenDescriptors(const OpenDescriptors&) = delete;
    OpenDescriptors& operator=(const OpenDescriptors&) = delete;

    /// Takes `fd` over and gives the path FFmpeg opens it by.
    [[nodiscard]] std::filesystem::path adopt(int fd);
    [[nodiscard]] std::size_t size() const { return m_fds.size(); }

private:
    std::vector<int> m_fds;
};

/// Everything an export reads: the edit, its plan and takes, and the stored media opened.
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
    OpenDescriptors descriptors;

    /// What the sound mix reads.
    [[nodiscard]] MixFiles mixFiles() const
    {
        return {mainFiles, screenFiles, voiceOverFiles, musicFile};
    }
};

/// Reads the edit and its takes, plans it and opens its stored media. A take's missing main
/// recording fails with its message, and so, for a video, does a missing screen recording;
/// for sound alone a missing screen recording is left out, as are missing voice-over lines,
/// music, overlays and angles.
[[nodiscard]] Result<ExportInputs> loadExportInputs(StudioStorage& storage,
                                                    const std::string& editId, bool forVideo);
/// The same for an edit given whole (from a file), its takes and media from the storage.
[[nodiscard]] Result<ExportInputs> loadExportInputs(StudioStorage& storage, Project edit,
                                                    bool forVideo);

} // namespace tellwave
