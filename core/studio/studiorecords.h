#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

// The studio's stored records. They are outside data once written (another version of the
// program, another device through the crew): readers take what they can and fall back for the
// rest, and a number that is not finite counts as missing.

namespace tellwave {

/// A further camera of a take, kept inside the take.
struct Angle {
    std::string id;
    std::string name;
    std::string mime;
    int width = 1280;
    int height = 720;
    std::int64_t size = 0; ///< bytes
    double duration = 0;   ///< seconds
    /// t seconds into the main recording are t + offset seconds into the angle's.
    double offset = 0;
    std::string synced = "none"; ///< "sound", "clock" or "none"
    std::optional<std::int64_t> camera;

    bool operator==(const Angle&) const = default;
};

/// A recognised word and when it was spoken, in seconds into the take.
struct TimelineWord {
    std::string w;
    double t = 0;

    bool operator==(const TimelineWord&) const = default;
};

/// The reading position (a token index) from `t` seconds into the take.
struct CursorMark {
    double t = 0;
    std::int64_t index = 0;

    bool operator==(const CursorMark&) const = default;
};

/// What was heard and read during a take, beside its media.
struct TakeTimeline {
    static constexpr double kLevelStep = 0.1;

    double duration = 0; ///< seconds
    std::vector<TimelineWord> words;
    double levelStep = kLevelStep;
    /// Entry k is the microphone's RMS level (linear, full scale 1) at k × levelStep seconds.
    std::vector<double> rms;
    std::vector<CursorMark> cursor;

    bool operator==(const TakeTimeline&) const = default;
};

/// The screen recorded beside a take's main recording.
struct TakeScreen {
    std::string mime;
    int width = 1920;
    int height = 1080;
    std::int64_t size = 0;
    bool sound = false; ///< the recording carries the computer's sound

    bool operator==(const TakeScreen&) const = default;
};

/// One recording made while prompting.
struct Take {
    static constexpr const char* kRecording = "recording";
    static constexpr const char* kReady = "ready";

    std::string id;
    std::string scriptId;
    std::string title;
    std::string scriptBody;
    std::int64_t createdAt = 0;
    double duration = 0; ///< seconds, paused time excluded
    std::string mime;
    int width = 1280;
    int height = 720;
    std::int64_t size = 0;
    std::string status = kRecording;
    TakeTimeline timeline;
    /// A still picture as a data URL or base64 JPEG, as the recorder stored it.
    std::optional<std::string> thumb;
    std::optional<TakeScreen> screen;
    /// With `screen` only: whether the main recording holds the camera's picture.
    std::optional<bool> camera;
    std::vector<Angle> angles;

    [[nodiscard]] bool isRecording() const { return status == kRecording; }
    bool operator==(const Take&) const = default;
};

/// A whole media file of the studio. The bytes live in a file of the studio's media folder,
/// named by `media`, never by the id (ids come from other devices too).
struct StoredFile {
    std::string id;
    std::string name; ///< a file name to offer the user
    std::string type; ///< media type
    std::string media;
    std::int64_t size = 0;
    std::optional<nlohmann::json> profile; ///< the user's voice only

    bool operator==(const StoredFile&) const = default;
};

struct TimeSpan {
    double start = 0;
    double end = 0;
    bool operator==(const TimeSpan&) const = default;
};

/// A take's place in an edit.
struct Clip {
    std::string id;
    std::string takeId;
    std::vector<TimeSpan> manualCuts;
    std::vector<std::string> restored;
    /// Layouts over the take's time and whether they still follow the script's cues; kept as
    /// stored until the editor reads them.
    std::optional<nlohmann::json> layouts;
    std::optional<std::string> cues;

    bool operator==(const Clip&) const = default;
};

struct Overlay {
    std::string id;
    std::string fileId;
    std::string kind = "image"; ///< "image" or "video"
    std::string name;
    double start = 0;
    double length = 0;
    std::string layout = "full"; ///< "full" or "pip"

    bool operator==(const Overlay&) const = default;
};

struct Music {
    std::string fileId;
    std::string name;
    double volume = 1;

    bool operator==(const Music&) const = default;
};

struct Captions {
    bool on = true;
    std::string style = "bar";
    bool operator==(const Captions&) const = default;
};

struct Cleanup {
    bool fillers = true;
    bool pauses = true;
    bool retakes = true;
    bool operator==(const Cleanup&) const = default;
};

/// Defaults are `defaultAudio`.
struct AudioSettings {
    std::string preset = "natural";
    bool denoise = false;
    bool normalize = true;
    bool operator==(const AudioSettings&) const = default;
};

struct VoiceOver {
    std::string id;
    std::string fileId;
    std::string text;
    std::string voice;
    double speed = 1;
    double start = 0;
    double length = 0;
    std::optional<std::string> speaker;

    bool operator==(const VoiceOver&) const = default;
};

/// Defaults are `defaultBubble`.
struct Bubble {
    bool show = true;
    std::string corner = "bl";
    std::string size = "m";
    std::string shape = "circle";
    bool operator==(const Bubble&) const = default;
};

/// Defaults are `defaultScreen`.
struct ScreenFit {
    std::string fit = "fit";
    bool sound = true;
    bool operator==(const ScreenFit&) const = default;
};

/// An edit made from takes.
struct Project {
    std::string id;
    std::string title;
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;
    std::string aspect = "16:9"; ///< "16:9", "9:16" or "1:1"
    std::vector<Clip> clips;
    std::vector<Overlay> overlays;
    std::optional<Music> music;
    Captions captions;
    Cleanup cleanup;
    AudioSettings audio;
    std::vector<VoiceOver> voiceovers;
    /// Present for edits of screen takes; readers take a missing one as its default.
    std::optional<Bubble> bubble;
    std::optional<ScreenFit> screen;

    bool operator==(const Project&) const = default;
};

/// Records are written with their fields in the documented order.
using RecordJson = nlohmann::ordered_json;

/// Nothing unless the value is an object with a non-empty text `id`.
[[nodiscard]] std::optional<Take> takeFromJson(const nlohmann::json& value);
[[nodiscard]] RecordJson takeToJson(const Take& take);
/// The timeline alone; an unusable value reads as an empty timeline.
[[nodiscard]] TakeTimeline timelineFromJson(const nlohmann::json& value);
[[nodiscard]] RecordJson timelineToJson(const TakeTimeline& timeline);

[[nodiscard]] std::optional<StoredFile> storedFileFromJson(const nlohmann::json& value);
[[nodiscard]] RecordJson storedFileToJson(const StoredFile& file);

/// Nothing unless the value is an object with a non-empty text `id`.
[[nodiscard]] std::optional<Project> projectFromJson(const nlohmann::json& value);
[[nodiscard]] RecordJson projectToJson(const Project& project);

} // namespace tellwave
