#include "commands/layoutcommands.h"

#include "studio/cameracues.h"
#include "studio/layoutrules.h"
#include "util/storedjson.h"

namespace tellwave::cli {

namespace {

constexpr std::size_t kMaxMoments = 1'000'000;

Json shotJson(Shot shot)
{
    return shot == kScreenShot ? Json("screen") : Json(shot);
}

// The clip the layouts are asked of: the one named, else the edit's first clip of the take.
const Clip* clipOf(const Project& edit, const Take& take, const nlohmann::json& input)
{
    const auto named = input.find("clipId");
    if (named != input.end() && !named->is_null()) {
        if (!named->is_string()) {
            throw CliError("layouts: \"clipId\" is a clip's id.");
        }
        for (const Clip& clip : edit.clips) {
            if (clip.id == named->get<std::string>()) {
                return &clip;
            }
        }
        throw CliError("layouts: the edit has no clip " + named->dump() + ".");
    }
    for (const Clip& clip : edit.clips) {
        if (clip.takeId == take.id) {
            return &clip;
        }
    }
    return nullptr;
}

Json layoutsOf(const nlohmann::json& input)
{
    const auto takeValue = input.find("take");
    const std::optional<Take> take =
        takeValue != input.end() ? takeFromJson(*takeValue) : std::nullopt;
    if (!take) {
        throw CliError(R"(layouts needs "take", a take record with an "id".)");
    }
    const auto editValue = input.find("edit");
    const std::optional<Project> edit =
        editValue != input.end() ? projectFromJson(*editValue) : std::nullopt;
    if (!edit) {
        throw CliError(R"(layouts needs "edit", an edit record with an "id".)");
    }
    const Clip* clip = clipOf(*edit, *take, input);

    Json labels = Json::object();
    for (const std::string& option : layoutOptions(*take)) {
        labels[option] = layoutLabel(option, *take);
    }
    const TokenizedScript script = tokenizeScript(take->scriptBody);
    const std::vector<CameraCue> cues = cameraCues(script.tokens);
    Json cueList = Json::array();
    for (const CameraCue& cue : cues) {
        cueList.push_back({{"index", cue.tokenIndex}, {"shot", shotJson(cue.shot)}});
    }
    Json shots = Json::array();
    for (const ShotSegment& shot : shotSegments(cues, take->timeline.cursor, take->duration)) {
        shots.push_back({{"start", shot.start}, {"end", shot.end}, {"shot", shotJson(shot.shot)}});
    }
    Json cueSegments = Json::array();
    for (const LayoutSegment& s : cueLayouts(*take)) {
        cueSegments.push_back(
            {{"id", s.id}, {"start", s.start}, {"end", s.end}, {"layout", s.layout}});
    }
    Json out{{"options", layoutOptions(*take)},  {"default", defaultLayout(*take, *edit)},
             {"labels", std::move(labels)},      {"cues", std::move(cueList)},
             {"shotSegments", std::move(shots)}, {"cueLayouts", std::move(cueSegments)}};

    const auto at = input.find("at");
    if (at != input.end() && !at->is_null()) {
        if (!at->is_array() || at->size() > kMaxMoments) {
            throw CliError("layouts: \"at\" is a list of at most " + std::to_string(kMaxMoments) +
                           " times in seconds.");
        }
        const std::vector<LayoutSegment> segments =
            clip != nullptr ? clipLayouts(*clip) : std::vector<LayoutSegment>{};
        Json moments = Json::array();
        for (const auto& t : *at) {
            if (!t.is_number()) {
                throw CliError("layouts: \"at\" holds times in seconds, and " + t.dump() +
                               " isn’t one.");
            }
            moments.push_back(
                {{"t", t}, {"layout", layoutAt(segments, *take, *edit, t.get<double>())}});
        }
        out["at"] = std::move(moments);
    }
    return out;
}

} // namespace

Command layoutsCommand()
{
    return {"layouts", "layouts [FILE|-]",
            [](const auto& args, CliContext& context) -> CommandOutput {
                const Arguments arguments(args, {});
                arguments.expectAtMostPositional(1);
                const std::string* path =
                    arguments.positional().empty() ? nullptr : arguments.positional().data();
                const auto input = parseStoredJson(readInput(path, context));
                if (!input || !input->is_object()) {
                    throw CliError("layouts needs JSON: {\"take\":…,\"edit\":…}.");
                }
                return layoutsOf(*input);
            }};
}

} // namespace tellwave::cli
