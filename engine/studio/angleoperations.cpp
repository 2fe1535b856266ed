#include "studio/angleoperations.h"

#include "media/filealignment.h"
#include "media/mediafacts.h"
#include "studio/studiorules.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace tellwave {

namespace {

template <typename T> Result<T> failed(const std::string& message)
{
    return Result<T>::failure(message.empty() ? std::string(anglemessages::couldNotAdd) : message);
}

struct Stored {
    StoredFile file;
    int mainFd = -1; ///< the take's main recording, for its sound; -1 when it isn't there
};

double heldToThousandth(double seconds)
{
    return std::floor(seconds * 1000 + 0.5) / 1000;
}

} // namespace

std::string angleAddedMessage(std::size_t number, bool linedUp)
{
    const std::string camera = "Camera " + std::to_string(number);
    return linedUp ? camera + " added and lined up by its sound. Use + Add on the Layout track "
                              "to cut to it."
                   : camera + " added, but its sound didn’t match this take, so it starts at "
                              "the beginning. Select the take to nudge it earlier or later.";
}

Result<AngleAddition> addAngleFromFile(StudioStorage& storage, const std::string& takeId,
                                       const std::filesystem::path& file,
                                       const std::string& angleId)
{
    using R = Result<AngleAddition>;
    const auto facts = readMediaFacts(file);
    if (!facts || !facts.value().picture || !(facts.value().duration > 0) ||
        !std::isfinite(facts.value().duration)) {
        return R::failure(std::string(anglemessages::notVideo));
    }
    const MediaFacts& media = facts.value();
    const std::string fileId = angleFileId(takeId, angleId);

    auto stored =
        storage
            .submit([&](StudioDatabase& db) -> Result<Stored> {
                const auto take = db.getTake(takeId);
                if (!take) {
                    return Result<Stored>::failure(take.error());
                }
                if (!take.value()) {
                    return Result<Stored>::failure(std::string(studiomessages::noSuchTake));
                }
                StoredFile record;
                record.id = fileId;
                record.name = file.filename().string();
                record.type = media.mime;
                auto imported = db.importFile(record, file);
                if (!imported) {
                    return Result<Stored>::failure(imported.error());
                }
                Stored result{std::move(imported).value()};
                if (const auto main = db.getFile(takeId); main && main.value()) {
                    result.mainFd = db.openFile(*main.value());
                }
                return result;
            })
            .get();
    if (!stored) {
        return failed<AngleAddition>(stored.error());
    }
    const int mainFd = stored.value().mainFd;

    // Decoded here rather than on the storage thread, which other windows are waiting on.
    std::optional<SoundAlignment> alignment;
    if (mainFd >= 0) {
        alignment = alignFilesBySound("/proc/self/fd/" + std::to_string(mainFd), file);
        ::close(mainFd);
    }

    Angle angle;
    angle.id = angleId;
    angle.name = file.filename().string();
    angle.mime = media.mime;
    angle.width = media.width > 0 && media.height > 0 ? media.width : 1280;
    angle.height = media.width > 0 && media.height > 0 ? media.height : 720;
    angle.size = stored.value().file.size;
    angle.duration = media.duration;
    angle.offset = alignment ? alignment->offset : 0;
    angle.synced = alignment ? "sound" : "none";

    return attachAngle(storage, takeId, angle, alignment.has_value());
}

Result<AngleAddition> attachAngle(StudioStorage& storage, const std::string& takeId,
                                  const Angle& angle, bool linedUp)
{
    using R = Result<AngleAddition>;
    return storage
        .submit([&](StudioDatabase& db) -> R {
            // The take is read again: it may have changed while the sound was compared.
            const auto current = db.getTake(takeId);
            std::string problem;
            if (!current) {
                problem = current.error();
            } else if (!current.value()) {
                problem = std::string(studiomessages::noSuchTake);
            } else {
                Take take = *current.value();
                const std::size_t number = take.angles.size() + 2;
                take.angles.push_back(angle);
                const auto put = db.putTake(take);
                if (put) {
                    return AngleAddition{std::move(take), angle,
                                         angleAddedMessage(number, linedUp)};
                }
                problem = put.error();
            }
            // Nothing refers to the file now: it is ours to remove.
            (void)db.deleteFile(angleFileId(takeId, angle.id));
            return failed<AngleAddition>(problem);
        })
        .get();
}

Result<Take> nudgeAngle(StudioStorage& storage, const std::string& takeId,
                        const std::string& angleId, double seconds)
{
    if (!std::isfinite(seconds)) {
        return Result<Take>::failure("A nudge is a number of seconds.");
    }
    return storage
        .submit([&](StudioDatabase& db) -> Result<Take> {
            const auto found = db.getTake(takeId);
            if (!found) {
                return Result<Take>::failure(found.error());
            }
            if (!found.value()) {
                return Result<Take>::failure(std::string(studiomessages::noSuchTake));
            }
            Take take = *found.value();
            const auto angle = std::find_if(take.angles.begin(), take.angles.end(),
                                            [&](const Angle& a) { return a.id == angleId; });
            if (angle == take.angles.end()) {
                return Result<Take>::failure(std::string(anglemessages::noSuchAngle));
            }
            angle->offset = heldToThousandth(angle->offset + seconds);
            if (const auto put = db.putTake(take); !put) {
                return Result<Take>::failure(put.error());
            }
            return take;
        })
        .get();
}

Result<AngleRemoval> removeAngle(StudioStorage& storage, const std::string& takeId,
                                 const std::string& angleId,
                                 const std::optional<std::string>& projectId)
{
    using R = Result<AngleRemoval>;
    return storage
        .submit([&](StudioDatabase& db) -> R {
            const auto found = db.getTake(takeId);
            if (!found) {
                return R::failure(found.error());
            }
            if (!found.value()) {
                return R::failure(std::string(studiomessages::noSuchTake));
            }
            Take take = *found.value();
            const auto angle = std::find_if(take.angles.begin(), take.angles.end(),
                                            [&](const Angle& a) { return a.id == angleId; });
            if (angle == take.angles.end()) {
                return R::failure(std::string(anglemessages::noSuchAngle));
            }
            take.angles.erase(angle);
            if (const auto put = db.putTake(take); !put) {
                return R::failure(put.error());
            }
            AngleRemoval removal{std::move(take), std::nullopt};
            std::string problem;
            if (projectId) {
                const auto project = db.getProject(*projectId);
                if (project && project.value()) {
                    Project edit = *project.value();
                    const std::string layout = "angle:" + angleId;
                    bool changed = false;
                    for (Clip& clip : edit.clips) {
                        if (clip.takeId != takeId || !clip.layouts || !clip.layouts->is_array()) {
                            continue;
                        }
                        auto& segments = *clip.layouts;
                        const auto before = segments.size();
                        segments.erase(std::remove_if(segments.begin(), segments.end(),
                                                      [&](const nlohmann::json& segment) {
                                                          const auto named = segment.find("layout");
                                                          return segment.is_object() &&
                                                                 named != segment.end() &&
                                                                 *named == layout;
                                                      }),
                                       segments.end());
                        changed = changed || segments.size() != before;
                    }
                    if (changed) {
                        auto put = db.putProject(edit);
                        if (!put) {
                            problem = put.error();
                        } else {
                            removal.project = std::move(put).value();
                        }
                    } else {
                        removal.project = std::move(edit);
                    }
                }
            }
            // The take no longer names the file, whatever became of the edit.
            (void)db.deleteFile(angleFileId(takeId, angleId));
            if (!problem.empty()) {
                return R::failure(problem);
            }
            return removal;
        })
        .get();
}

} // namespace tellwave
