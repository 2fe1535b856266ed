#pragma once

#include "studio/studiorecords.h"
#include "studio/studiostorage.h"
#include "util/result.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tellwave {

namespace anglemessages {
inline constexpr std::string_view lining = "Lining the new camera up by its sound…";
inline constexpr std::string_view notVideo = "That file doesn’t play as a video here. Try an MP4.";
inline constexpr std::string_view couldNotAdd = "That camera couldn’t be added.";
inline constexpr std::string_view noSuchAngle = "That camera isn’t on this take any more.";
} // namespace anglemessages

/// "Camera n added and lined up…" or "Camera n added, but its sound didn’t match…".
[[nodiscard]] std::string angleAddedMessage(std::size_t number, bool linedUp);

/// Seconds one press of "← Earlier" adds to an angle's offset ("Later →" takes them off).
inline constexpr double kAngleNudge = 0.04;

struct AngleAddition {
    Take take; ///< as stored, with the new angle last
    Angle angle;
    std::string message;
};

/// Adds a camera recorded elsewhere to a take: stores the file, lines it up by its sound
/// against the take's main recording, appends the angle and stores the take. When anything
/// after storing the file fails, the file is removed again and the take left as it was.
/// Blocks the calling thread while the storage and the decoding work, so a window runs it on a
/// worker; never on the storage thread itself.
[[nodiscard]] Result<AngleAddition> addAngleFromFile(StudioStorage& storage,
                                                     const std::string& takeId,
                                                     const std::filesystem::path& file,
                                                     const std::string& angleId);

/// The last step of adding an angle whose file is stored already: appends it to the take as
/// it is now and stores the take; on failure removes the angle's file.
[[nodiscard]] Result<AngleAddition> attachAngle(StudioStorage& storage, const std::string& takeId,
                                                const Angle& angle, bool linedUp);

/// Moves an angle by `seconds` against the main recording (held to the thousandth) and stores
/// the take.
[[nodiscard]] Result<Take> nudgeAngle(StudioStorage& storage, const std::string& takeId,
                                      const std::string& angleId, double seconds);

struct AngleRemoval {
    Take take;
    std::optional<Project> project; ///< the edit without the angle's layout segments
};

/// Removes the angle from the take and its layout segments from the edit's clips of that take
/// (they stay "auto" or "edited" as they were), then deletes its file. The take is stored
/// first, so a failure later leaves only segments naming a missing angle, which are ignored.
[[nodiscard]] Result<AngleRemoval> removeAngle(StudioStorage& storage, const std::string& takeId,
                                               const std::string& angleId,
                                               const std::optional<std::string>& projectId);

} // namespace tellwave
