/*
 * Gathers what an export reads and opens every stored media file it needs, returning paths that
 * name descriptors held inside the result. The id overload fetches the edit's Project through the
 * storage and hands it to the second overload. That overload works on the storage thread: it reads
 * each distinct take, builds the edit plan, and opens main and screen recordings, angles and
 * overlays (video only), voice-over lines and music. The returned paths stay readable only while
 * the ExportInputs holding their OpenDescriptors lives, so it must outlast the rendering.
 */
#include "studio/exportinputs.h"

#include "studio/studiorules.h"
#include "studio/studiostorage.h"

#include <unistd.h>

#include <utility>

namespace tellwave {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kLongestName = 60;

} // namespace

std::string exportmessages::recordingMissing(const std::string& title)
{
    return "The recording for “" + title + "” is missing from this device.";
}

std::string exportmessages::screenRecordingMissing(const std::string& title)
{
    return "The screen recording for “" + title + "” is missing from this device.";
}

OpenDescriptors::~OpenDescriptors()
{
    for (const int fd : m_fds) {
        ::close(fd);
    }
}

OpenDescriptors::OpenDescriptors(OpenDescriptors&& other) noexcept
    : m_fds(std::exchange(other.m_fds, {}))
{}

// Closes this object's own descriptors before taking the other's; the self-check keeps a self-move
// from closing the very descriptors it would keep.
OpenDescriptors& OpenDescriptors::operator=(OpenDescriptors&& other) noexcept
{
    if (this != &other) {
        for (const int fd : m_fds) {
            ::close(fd);
        }
        m_fds = std::exchange(other.m_fds, {});
    }
    return *this;
}

fs::path OpenDescriptors::adopt(int fd)
{
    m_fds.push_back(fd);
    // The /proc/self/fd path reaches the descriptor only inside this process and only while m_fds
    // holds it, e.g. fd 17 gives /proc/self/fd/17.
    return "/proc/self/fd/" + std::to_string(fd);
}

Result<ExportInputs> loadExportInputs(StudioStorage& storage, const std::string& editId,
                                      bool forVideo)
{
    auto edit = storage
                    .submit([&](StudioDatabase& db) -> Result<Project> {
                        auto found = db.getProject(editId);
                        if (!found) {
                            return Result<Project>::failure(found.error());
                        }
                        // getProject separates a failed read, whose error is passed on, from an
                        // edit that simply isn't stored, which gives noSuchEdit.
                        if (!found.value()) {
                            return Result<Project>::failure(exportmessages::noSuchEdit);
                        }
                        return *found.value();
                    })
                    .get();
    if (!edit) {
        return Result<ExportInputs>::failure(edit.error());
    }
    return loadExportInputs(storage, std::move(edit).value(), forVideo);
}

Result<ExportInputs> loadExportInputs(StudioStorage& storage, Project edit, bool forVideo)
{
    using R = Result<ExportInputs>;
    // Read and opened on the storage thread; the descriptors outlive it, so a file deleted
    // meanwhile still reads to its end.
    return storage
        .submit([&](StudioDatabase& db) -> R {
            ExportInputs inputs;
            inputs.edit = std::move(edit);
            for (const Clip& clip : inputs.edit.clips) {
                // Clips that share a take read it from the database once.
                if (inputs.takes.contains(clip.takeId)) {
                    continue;
                }
                const auto take = db.getTake(clip.takeId);
                if (!take) {
                    return R::failure(take.error());
                }
                // A take the database doesn't have is left out of takes rather than failing;
                // buildEditPlan works from whatever map results.
                if (take.value()) {
                    inputs.takes.emplace(clip.takeId, std::make_shared<const Take>(*take.value()));
                }
            }
            inputs.plan = buildEditPlan(inputs.edit, inputs.takes);

            // A stored file opened, or nothing when it is not there.
            const auto open = [&](const std::string& fileId) -> Result<std::optional<fs::path>> {
                const auto file = db.getFile(fileId);
                if (!file) {
                    return Result<std::optional<fs::path>>::failure(file.error());
                }
                if (!file.value()) {
                    return std::optional<fs::path>();
                }
                const int fd = db.openFile(*file.value());
                // A negative descriptor is reported like an absent file, so callers treat it as
                // missing rather than as an error.
                if (fd < 0) {
                    return std::optional<fs::path>();
                }
                return std::optional(inputs.descriptors.adopt(fd));
            };
            for (const PlanClip& clip : inputs.plan.clips) {
                const Take& take = *clip.take;
                // Keyed by take id, so a take used by several plan clips is opened once.
                if (inputs.mainFiles.contains(take.id)) {
                    continue;
                }
                // The main recording's file id is the take id itself.
                auto main = open(take.id);
                if (!main) {
                    return R::failure(main.error());
                }
                if (!main.value()) {
                    return R::failure(exportmessages::recordingMissing(take.title));
                }
                inputs.mainFiles.emplace(take.id, *main.value());
                if (take.screen) {
                    auto screen = open(screenFileId(take.id));
                    if (!screen) {
                        return R::failure(screen.error());
                    }
                    if (screen.value()) {
                        inputs.screenFiles.emplace(take.id, *screen.value());
                    } else if (forVideo) {
                        return R::failure(exportmessages::screenRecordingMissing(take.title));
                    }
                }
                // Sound exports iterate an empty vector, so no angles are opened.
                for (const Angle& angle : forVideo ? take.angles : std::vector<Angle>{}) {
                    const std::string id = angleFileId(take.id, angle.id);
                    // Here, and for overlays, voice-overs and music, a database error is dropped
                    // just like a missing file: the item is left out.
                    if (auto file = open(id); file && file.value()) {
                        // Keyed by the angle file id, not the angle id, so the same angle id under
                        // two takes stays apart.
                        inputs.angleFiles.emplace(id, *file.value());
                    }
                }
            }
            if (forVideo) {
                for (const Overlay& overlay : inputs.edit.overlays) {
                    if (auto file = open(overlay.fileId); file && file.value()) {
                        inputs.overlayFiles.emplace(overlay.id, *file.value());
                    }
                }
            }
            for (const VoiceOver& line : inputs.edit.voiceovers) {
                if (auto file = open(line.fileId); file && file.value()) {
                    inputs.voiceOverFiles.emplace(line.id, *file.value());
                }
            }
            if (inputs.edit.music) {
                if (auto file = open(inputs.edit.music->fileId); file && file.value()) {
                    inputs.musicFile = *file.value();
                }
            }
            return inputs;
        })
        .get();
}

} // namespace tellwave
