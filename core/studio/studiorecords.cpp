#include "studio/studiorecords.h"

#include "studio/internal/jsonfields.h"

#include <algorithm>
#include <climits>

namespace tellwave {

namespace sj = studiojson;
using nlohmann::json;

namespace {

bool hasId(const json& value)
{
    return value.is_object() && !sj::text(value, "id").value_or("").empty();
}

Angle angleFromJson(const json& value)
{
    Angle angle;
    angle.id = sj::text(value, "id").value_or("");
    angle.name = sj::text(value, "name").value_or("");
    angle.mime = sj::text(value, "mime").value_or("");
    angle.width = sj::pixels(value, "width").value_or(1280);
    angle.height = sj::pixels(value, "height").value_or(720);
    angle.size = std::max<std::int64_t>(0, sj::integer(value, "size").value_or(0));
    angle.duration = std::max(0.0, sj::number(value, "duration").value_or(0));
    angle.offset = sj::number(value, "offset").value_or(0);
    angle.synced = sj::choice(value, "synced", {"sound", "clock", "none"}).value_or("none");
    angle.camera = sj::integer(value, "camera");
    return angle;
}

RecordJson angleToJson(const Angle& angle)
{
    RecordJson out = {{"id", angle.id},
                      {"name", angle.name},
                      {"mime", angle.mime},
                      {"width", angle.width},
                      {"height", angle.height},
                      {"size", angle.size},
                      {"duration", angle.duration},
                      {"offset", angle.offset},
                      {"synced", angle.synced}};
    if (angle.camera) {
        out["camera"] = *angle.camera;
    }
    return out;
}

std::optional<TakeScreen> screenFromJson(const json& value)
{
    if (!value.is_object()) {
        return std::nullopt;
    }
    TakeScreen screen;
    screen.mime = sj::text(value, "mime").value_or("");
    screen.width = sj::pixels(value, "width").value_or(1920);
    screen.height = sj::pixels(value, "height").value_or(1080);
    screen.size = std::max<std::int64_t>(0, sj::integer(value, "size").value_or(0));
    screen.sound = sj::boolean(value, "sound").value_or(false);
    return screen;
}

std::vector<TimeSpan> spansFromJson(const json& list)
{
    std::vector<TimeSpan> spans;
    for (const json& entry : list) {
        if (!entry.is_object()) {
            continue;
        }
        const auto start = sj::number(entry, "start");
        const auto end = sj::number(entry, "end");
        if (start && end) {
            spans.push_back({*start, *end});
        }
    }
    return spans;
}

std::vector<std::string> textsFromJson(const json& list)
{
    std::vector<std::string> texts;
    for (const json& entry : list) {
        if (entry.is_string()) {
            texts.push_back(entry.get<std::string>());
        }
    }
    return texts;
}

Clip clipFromJson(const json& value)
{
    Clip clip;
    clip.id = sj::text(value, "id").value_or("");
    clip.takeId = sj::text(value, "takeId").value_or("");
    clip.manualCuts = spansFromJson(sj::array(value, "manualCuts"));
    clip.restored = textsFromJson(sj::array(value, "restored"));
    if (const auto layouts = value.find("layouts"); layouts != value.end() && layouts->is_array()) {
        clip.layouts = *layouts;
    }
    clip.cues = sj::choice(value, "cues", {"auto", "edited"});
    return clip;
}

RecordJson clipToJson(const Clip& clip)
{
    RecordJson cuts = RecordJson::array();
    for (const TimeSpan& span : clip.manualCuts) {
        cuts.push_back({{"start", span.start}, {"end", span.end}});
    }
    RecordJson out = {{"id", clip.id},
                      {"takeId", clip.takeId},
                      {"manualCuts", std::move(cuts)},
                      {"restored", clip.restored}};
    if (clip.layouts) {
        out["layouts"] = *clip.layouts;
    }
    if (clip.cues) {
        out["cues"] = *clip.cues;
    }
    return out;
}

Overlay overlayFromJson(const json& value)
{
    Overlay overlay;
    overlay.id = sj::text(value, "id").value_or("");
    overlay.fileId = sj::text(value, "fileId").value_or("");
    overlay.kind = sj::choice(value, "kind", {"image", "video"}).value_or("image");
    overlay.name = sj::text(value, "name").value_or("");
    overlay.start = std::max(0.0, sj::number(value, "start").value_or(0));
    overlay.length = std::max(0.0, sj::number(value, "length").value_or(0));
    overlay.layout = sj::choice(value, "layout", {"full", "pip"}).value_or("full");
    return overlay;
}

RecordJson overlayToJson(const Overlay& o)
{
    return {{"id", o.id},       {"fileId", o.fileId}, {"kind", o.kind},    {"name", o.name},
            {"start", o.start}, {"length", o.length}, {"layout", o.layout}};
}

VoiceOver voiceOverFromJson(const json& value)
{
    VoiceOver line;
    line.id = sj::text(value, "id").value_or("");
    line.fileId = sj::text(value, "fileId").value_or("");
    line.text = sj::text(value, "text").value_or("");
    line.voice = sj::text(value, "voice").value_or("");
    line.speed = sj::number(value, "speed").value_or(1);
    line.start = std::max(0.0, sj::number(value, "start").value_or(0));
    line.length = std::max(0.0, sj::number(value, "length").value_or(0));
    line.speaker = sj::text(value, "speaker");
    return line;
}

RecordJson voiceOverToJson(const VoiceOver& v)
{
    RecordJson out = {{"id", v.id},        {"fileId", v.fileId}, {"text", v.text},
                      {"voice", v.voice},  {"speed", v.speed},   {"start", v.start},
                      {"length", v.length}};
    if (v.speaker) {
        out["speaker"] = *v.speaker;
    }
    return out;
}

} // namespace

TakeTimeline timelineFromJson(const json& value)
{
    TakeTimeline timeline;
    if (!value.is_object()) {
        return timeline;
    }
    timeline.duration = std::max(0.0, sj::number(value, "duration").value_or(0));
    for (const json& word : sj::array(value, "words")) {
        if (!word.is_object()) {
            continue;
        }
        const auto w = sj::text(word, "w");
        const auto t = sj::number(word, "t");
        if (w && t) {
            timeline.words.push_back({*w, std::max(0.0, *t)});
        }
    }
    if (const json* levels = sj::object(value, "levels")) {
        if (const auto step = sj::number(*levels, "step"); step && *step > 0) {
            timeline.levelStep = *step;
        }
        // A level that can't be read keeps its slot, so the later ones stay at their times.
        for (const json& level : sj::array(*levels, "rms")) {
            const double rms = level.is_number() ? level.get<double>() : 0.0;
            timeline.rms.push_back(std::isfinite(rms) ? rms : 0.0);
        }
    }
    for (const json& pair : sj::array(value, "cursor")) {
        if (!pair.is_array() || pair.size() != 2 || !pair[0].is_number() ||
            !pair[1].is_number_integer() ||
            (pair[1].is_number_unsigned() && pair[1].get<std::uint64_t>() > INT64_MAX)) {
            continue;
        }
        const double t = pair[0].get<double>();
        if (std::isfinite(t)) {
            timeline.cursor.push_back({std::max(0.0, t), pair[1].get<std::int64_t>()});
        }
    }
    return timeline;
}

RecordJson timelineToJson(const TakeTimeline& timeline)
{
    RecordJson words = RecordJson::array();
    for (const TimelineWord& word : timeline.words) {
        words.push_back({{"w", word.w}, {"t", word.t}});
    }
    RecordJson cursor = RecordJson::array();
    for (const CursorMark& mark : timeline.cursor) {
        cursor.push_back(RecordJson::array({mark.t, mark.index}));
    }
    return {{"duration", timeline.duration},
            {"words", std::move(words)},
            {"levels", {{"step", timeline.levelStep}, {"rms", timeline.rms}}},
            {"cursor", std::move(cursor)}};
}

std::optional<Take> takeFromJson(const json& value)
{
    if (!hasId(value)) {
        return std::nullopt;
    }
    Take take;
    take.id = *sj::text(value, "id");
    take.scriptId = sj::text(value, "scriptId").value_or("");
    take.title = sj::text(value, "title").value_or("");
    take.scriptBody = sj::text(value, "scriptBody").value_or("");
    take.createdAt = sj::integer(value, "createdAt").value_or(0);
    take.duration = std::max(0.0, sj::number(value, "duration").value_or(0));
    take.mime = sj::text(value, "mime").value_or("");
    take.width = sj::pixels(value, "width").value_or(1280);
    take.height = sj::pixels(value, "height").value_or(720);
    take.size = std::max<std::int64_t>(0, sj::integer(value, "size").value_or(0));
    take.status =
        sj::choice(value, "status", {Take::kRecording, Take::kReady}).value_or(Take::kReady);
    if (const auto timeline = value.find("timeline"); timeline != value.end()) {
        take.timeline = timelineFromJson(*timeline);
    }
    take.thumb = sj::text(value, "thumb");
    if (const auto screen = value.find("screen"); screen != value.end()) {
        take.screen = screenFromJson(*screen);
    }
    if (take.screen) {
        take.camera = sj::boolean(value, "camera").value_or(true);
    }
    for (const json& angle : sj::array(value, "angles")) {
        if (hasId(angle)) {
            take.angles.push_back(angleFromJson(angle));
        }
    }
    return take;
}

RecordJson takeToJson(const Take& take)
{
    RecordJson out = {{"id", take.id},
                      {"scriptId", take.scriptId},
                      {"title", take.title},
                      {"scriptBody", take.scriptBody},
                      {"createdAt", take.createdAt},
                      {"duration", take.duration},
                      {"mime", take.mime},
                      {"width", take.width},
                      {"height", take.height},
                      {"size", take.size},
                      {"status", take.status},
                      {"timeline", timelineToJson(take.timeline)}};
    if (take.thumb) {
        out["thumb"] = *take.thumb;
    }
    if (take.screen) {
        out["screen"] = {{"mime", take.screen->mime},
                         {"width", take.screen->width},
                         {"height", take.screen->height},
                         {"size", take.screen->size},
                         {"sound", take.screen->sound}};
        out["camera"] = take.camera.value_or(true);
    }
    if (!take.angles.empty()) {
        RecordJson angles = RecordJson::array();
        for (const Angle& angle : take.angles) {
            angles.push_back(angleToJson(angle));
        }
        out["angles"] = std::move(angles);
    }
    return out;
}

std::optional<StoredFile> storedFileFromJson(const json& value)
{
    if (!hasId(value)) {
        return std::nullopt;
    }
    StoredFile file;
    file.id = *sj::text(value, "id");
    file.name = sj::text(value, "name").value_or("");
    file.type = sj::text(value, "type").value_or("");
    file.media = sj::text(value, "media").value_or("");
    file.size = std::max<std::int64_t>(0, sj::integer(value, "size").value_or(0));
    if (const json* profile = sj::object(value, "profile")) {
        file.profile = *profile;
    }
    return file;
}

RecordJson storedFileToJson(const StoredFile& file)
{
    RecordJson out = {{"id", file.id},
                      {"name", file.name},
                      {"type", file.type},
                      {"media", file.media},
                      {"size", file.size}};
    if (file.profile) {
        out["profile"] = *file.profile;
    }
    return out;
}

std::optional<Project> projectFromJson(const json& value)
{
    if (!hasId(value)) {
        return std::nullopt;
    }
    Project project;
    project.id = *sj::text(value, "id");
    project.title = sj::text(value, "title").value_or("");
    project.createdAt = sj::integer(value, "createdAt").value_or(0);
    project.updatedAt = sj::integer(value, "updatedAt").value_or(project.createdAt);
    project.aspect = sj::choice(value, "aspect", {"16:9", "9:16", "1:1"}).value_or("16:9");
    for (const json& clip : sj::array(value, "clips")) {
        if (clip.is_object()) {
            project.clips.push_back(clipFromJson(clip));
        }
    }
    for (const json& overlay : sj::array(value, "overlays")) {
        if (overlay.is_object()) {
            project.overlays.push_back(overlayFromJson(overlay));
        }
    }
    if (const json* music = sj::object(value, "music")) {
        const double volume = sj::number(*music, "volume").value_or(1);
        project.music = Music{sj::text(*music, "fileId").value_or(""),
                              sj::text(*music, "name").value_or(""), std::clamp(volume, 0.0, 1.0)};
    }
    if (const json* captions = sj::object(value, "captions")) {
        project.captions.on = sj::boolean(*captions, "on").value_or(true);
        project.captions.style = sj::choice(*captions, "style", {"bar", "bold"}).value_or("bar");
    }
    if (const json* cleanup = sj::object(value, "cleanup")) {
        project.cleanup.fillers = sj::boolean(*cleanup, "fillers").value_or(true);
        project.cleanup.pauses = sj::boolean(*cleanup, "pauses").value_or(true);
        project.cleanup.retakes = sj::boolean(*cleanup, "retakes").value_or(true);
    }
    if (const json* audio = sj::object(value, "audio")) {
        project.audio.preset = sj::choice(*audio, "preset", {"off", "natural", "broadcast", "warm"})
                                   .value_or("natural");
        project.audio.denoise = sj::boolean(*audio, "denoise").value_or(false);
        project.audio.normalize = sj::boolean(*audio, "normalize").value_or(true);
    }
    for (const json& line : sj::array(value, "voiceovers")) {
        if (line.is_object()) {
            project.voiceovers.push_back(voiceOverFromJson(line));
        }
    }
    if (const json* bubble = sj::object(value, "bubble")) {
        Bubble b;
        b.show = sj::boolean(*bubble, "show").value_or(true);
        b.corner = sj::choice(*bubble, "corner", {"tl", "tr", "bl", "br"}).value_or("bl");
        b.size = sj::choice(*bubble, "size", {"s", "m", "l"}).value_or("m");
        b.shape = sj::choice(*bubble, "shape", {"circle", "rounded"}).value_or("circle");
        project.bubble = b;
    }
    if (const json* screen = sj::object(value, "screen")) {
        ScreenFit s;
        s.fit = sj::choice(*screen, "fit", {"fit", "fill"}).value_or("fit");
        s.sound = sj::boolean(*screen, "sound").value_or(true);
        project.screen = s;
    }
    return project;
}

RecordJson projectToJson(const Project& p)
{
    RecordJson clips = RecordJson::array();
    for (const Clip& clip : p.clips) {
        clips.push_back(clipToJson(clip));
    }
    RecordJson overlays = RecordJson::array();
    for (const Overlay& overlay : p.overlays) {
        overlays.push_back(overlayToJson(overlay));
    }
    RecordJson voiceovers = RecordJson::array();
    for (const VoiceOver& line : p.voiceovers) {
        voiceovers.push_back(voiceOverToJson(line));
    }
    RecordJson out = {
        {"id", p.id},
        {"title", p.title},
        {"createdAt", p.createdAt},
        {"updatedAt", p.updatedAt},
        {"aspect", p.aspect},
        {"clips", std::move(clips)},
        {"overlays", std::move(overlays)},
        {"music", p.music ? RecordJson{{"fileId", p.music->fileId},
                                       {"name", p.music->name},
                                       {"volume", p.music->volume}}
                          : RecordJson(nullptr)},
        {"captions", {{"on", p.captions.on}, {"style", p.captions.style}}},
        {"cleanup",
         {{"fillers", p.cleanup.fillers},
          {"pauses", p.cleanup.pauses},
          {"retakes", p.cleanup.retakes}}},
        {"audio",
         {{"preset", p.audio.preset},
          {"denoise", p.audio.denoise},
          {"normalize", p.audio.normalize}}},
        {"voiceovers", std::move(voiceovers)},
    };
    if (p.bubble) {
        out["bubble"] = {{"show", p.bubble->show},
                         {"corner", p.bubble->corner},
                         {"size", p.bubble->size},
                         {"shape", p.bubble->shape}};
    }
    if (p.screen) {
        out["screen"] = {{"fit", p.screen->fit}, {"sound", p.screen->sound}};
    }
    return out;
}

} // namespace tellwave
