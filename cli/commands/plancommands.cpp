#include "commands/plancommands.h"

#include "util/storedjson.h"

namespace tellwave::cli {

namespace {

// The most moments one `plan` answers for, so that a hostile list can't hold the machine.
constexpr std::size_t kMaxMoments = 1'000'000;

Json cutJson(const Cut& cut)
{
    return Json{{"start", cut.start},
                {"end", cut.end},
                {"kind", cut.kind},
                {"label", cut.label},
                {"key", cutKey(cut)}};
}

Json cutsList(const std::vector<Cut>& cuts)
{
    Json list = Json::array();
    for (const Cut& cut : cuts) {
        list.push_back(cutJson(cut));
    }
    return list;
}

Json captionsJson(const std::vector<Caption>& captions)
{
    Json list = Json::array();
    for (const Caption& caption : captions) {
        list.push_back({{"start", caption.start}, {"end", caption.end}, {"text", caption.text}});
    }
    return list;
}

Json clipJson(const PlanClip& clip)
{
    Json found = Json::array();
    for (const FoundCut& cut : clip.found) {
        Json entry = cutJson(cut.cut);
        entry["on"] = cut.on;
        found.push_back(std::move(entry));
    }
    Json segs = Json::array();
    for (const TimeSpan& seg : clip.segs()) {
        segs.push_back({{"start", seg.start}, {"end", seg.end}});
    }
    return Json{{"clipId", clip.clip.id},    {"takeId", clip.clip.takeId},
                {"found", std::move(found)}, {"cuts", cutsList(clip.cuts)},
                {"segs", std::move(segs)},   {"offset", clip.offset},
                {"length", clip.length},     {"captions", captionsJson(clip.captions)}};
}

Json momentJson(const EditPlan& plan, double t)
{
    Json entry{{"t", t}, {"clip", nullptr}, {"source", nullptr}, {"segment", nullptr}};
    if (const std::optional<PlanMoment> moment = locateInPlan(plan, t)) {
        entry["clip"] = moment->clip;
        entry["source"] = moment->source;
        if (moment->segment) {
            entry["segment"] = *moment->segment;
        }
    }
    const Caption* caption = captionAt(plan, t);
    entry["caption"] = caption != nullptr ? Json(caption->text) : Json(nullptr);
    return entry;
}

nlohmann::json readJsonInput(const Arguments& arguments, CliContext& context, const char* what)
{
    arguments.expectAtMostPositional(1);
    const std::string* path =
        arguments.positional().empty() ? nullptr : arguments.positional().data();
    const auto input = parseStoredJson(readInput(path, context));
    if (!input || !input->is_object()) {
        throw CliError(std::string(what));
    }
    return *input;
}

std::vector<double> momentsOf(const nlohmann::json& input)
{
    std::vector<double> at;
    const auto list = input.find("at");
    if (list == input.end() || list->is_null()) {
        return at;
    }
    if (!list->is_array() || list->size() > kMaxMoments) {
        throw CliError("plan: \"at\" is a list of at most " + std::to_string(kMaxMoments) +
                       " times in seconds.");
    }
    for (const auto& t : *list) {
        if (!t.is_number()) {
            throw CliError("plan: \"at\" holds times in seconds, and " + t.dump() + " isn’t one.");
        }
        at.push_back(t.get<double>());
    }
    return at;
}

} // namespace

Json cutsJson(const Take& take)
{
    const DetectedCuts cuts = detectCuts(take);
    return Json{{"fillers", cutsList(cuts.fillers)},
                {"pauses", cutsList(cuts.pauses)},
                {"retakes", cutsList(cuts.retakes)}};
}

Json planJson(const EditPlan& plan, std::span<const double> at)
{
    Json clips = Json::array();
    for (const PlanClip& clip : plan.clips) {
        clips.push_back(clipJson(clip));
    }
    Json out{{"clips", std::move(clips)},
             {"duration", plan.duration},
             {"captions", captionsJson(plan.captions)},
             {"removed", plan.removed}};
    if (!at.empty()) {
        Json moments = Json::array();
        for (const double t : at) {
            moments.push_back(momentJson(plan, t));
        }
        out["at"] = std::move(moments);
    }
    return out;
}

Command cutsCommand()
{
    return {"cuts", "cuts [FILE|-]", [](const auto& args, CliContext& context) -> CommandOutput {
                const Arguments arguments(args, {});
                const nlohmann::json input =
                    readJsonInput(arguments, context, "cuts needs a take record as JSON.");
                const std::optional<Take> take = takeFromJson(input);
                if (!take) {
                    throw CliError("cuts needs a take record with an \"id\".");
                }
                return cutsJson(*take);
            }};
}

Command planCommand()
{
    return {"plan", "plan [FILE|-]", [](const auto& args, CliContext& context) -> CommandOutput {
                const Arguments arguments(args, {});
                const nlohmann::json input = readJsonInput(
                    arguments, context, "plan needs JSON: {\"edit\":…,\"takes\":[…]}.");
                const auto editValue = input.find("edit");
                const std::optional<Project> edit =
                    editValue != input.end() ? projectFromJson(*editValue) : std::nullopt;
                if (!edit) {
                    throw CliError(R"(plan needs "edit", an edit record with an "id".)");
                }
                const auto takesValue = input.find("takes");
                if (takesValue != input.end() && !takesValue->is_array()) {
                    throw CliError("plan: \"takes\" is a list of take records.");
                }
                TakesById takes;
                if (takesValue != input.end()) {
                    // A take that can't be read is as good as missing: its clips are left out.
                    for (const auto& value : *takesValue) {
                        if (std::optional<Take> take = takeFromJson(value)) {
                            const std::string id = take->id;
                            takes[id] = std::make_shared<const Take>(std::move(*take));
                        }
                    }
                }
                const std::vector<double> at = momentsOf(input);
                return planJson(buildEditPlan(*edit, takes), at);
            }};
}

} // namespace tellwave::cli
