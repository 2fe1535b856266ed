#include "studio/exportinputs.h"

#include "studio/studiorules.h"
#include "studio/studiostorage.h"

#include <unistd.h>

namespace tellwave {

OpenedFiles::~OpenedFiles()
{
    for (const int fd : m_fds) {
        ::close(fd);
    }
}

std::filesystem::path OpenedFiles::adopt(int fd)
{
    m_fds.push_back(fd);
    return "/proc/self/fd/" + std::to_string(fd);
}

std::string missingRecordingMessage(const Take& take, bool screen)
{
    return std::string(screen ? "The screen recording for “" : "The recording for “") + take.title +
           "” is missing from this device.";
}

Result<ExportInputs> loadExportInputs(StudioStorage& storage, const std::string& editId,
                                      bool forVideo)
{
    using R = Result<ExportInputs>;
    return storage
        .submit([&](StudioDatabase& db) -> R {
            ExportInputs inputs;
            const auto edit = db.getProject(editId);
            if (!edit) {
                return R::failure(edit.error());
            }
            if (!edit.value()) {
                return R::failure("That edit isn’t on this device.");
            }
            inputs.edit = *edit.value();
            for (const Clip& clip : inputs.edit.clips) {
                if (inputs.takes.contains(clip.takeId)) {
                    continue;
                }
                const auto take = db.getTake(clip.takeId);
                if (!take) {
                    return R::failure(take.error());
                }
                if (take.value()) {
                    inputs.takes.emplace(clip.takeId, std::make_shared<const Take>(*take.value()));
                }
            }
            inputs.plan = buildEditPlan(inputs.edit, inputs.takes);

            // A descriptor of the stored file, or nothing when it is not there.
            const auto open =
                [&](const std::string& fileId) -> std::optional<std::filesystem::path> {
                const auto file = db.getFile(fileId);
                if (!file || !file.value()) {
                    return std::nullopt;
                }
                const int fd = db.openFile(*file.value());
                if (fd < 0) {
                    return std::nullopt;
                }
                return inputs.opened->adopt(fd);
            };
            for (const PlanClip& clip : inputs.plan.clips) {
                const Take& take = *clip.take;
                if (inputs.mainFiles.contains(take.id)) {
                    continue;
                }
                const auto main = open(take.id);
                if (!main) {
                    return R::failure(missingRecordingMessage(take, false));
                }
                inputs.mainFiles.emplace(take.id, *main);
                if (take.screen) {
                    if (const auto screen = open(screenFileId(take.id))) {
                        inputs.screenFiles.emplace(take.id, *screen);
                    } else if (forVideo) {
                        return R::failure(missingRecordingMessage(take, true));
                    }
                }
                if (forVideo) {
                    for (const Angle& angle : take.angles) {
                        const std::string id = angleFileId(take.id, angle.id);
                        if (const auto file = open(id)) {
                            inputs.angleFiles.emplace(id, *file);
                        }
                    }
                }
            }
            if (forVideo) {
                for (const Overlay& overlay : inputs.edit.overlays) {
                    if (const auto file = open(overlay.fileId)) {
                        inputs.overlayFiles.emplace(overlay.id, *file);
                    }
                }
            }
            for (const VoiceOver& line : inputs.edit.voiceovers) {
                if (const auto file = open(line.fileId)) {
                    inputs.voiceOverFiles.emplace(line.id, *file);
                }
            }
            if (inputs.edit.music) {
                inputs.musicFile = open(inputs.edit.music->fileId);
            }
            return inputs;
        })
        .get();
}

} // namespace tellwave
