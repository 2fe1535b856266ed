#include "commands/librarycommands.h"

#include "library/demolibrary.h"
#include "system/systemclock.h"
#include "text/scripttext.h"

namespace tellwave::cli {

namespace {

// Moments as far back or ahead as a JavaScript date reaches, so every age stays representable.
constexpr std::int64_t kMaxMoment = 8'640'000'000'000'000;

} // namespace

Command demoCommand()
{
    return {"demo", "demo [--now MS]", [](const auto& args, CliContext&) {
                const Arguments arguments(args, {"now"});
                arguments.expectAtMostPositional(0);
                const std::int64_t now =
                    arguments.integer("now", -kMaxMoment, kMaxMoment).value_or(nowMs());
                Json records = Json::array();
                for (const Script& script : demoLibrary(now, newId)) {
                    const ScriptStats stats = scriptStats(script.body);
                    records.push_back({{"id", script.id},
                                       {"title", script.title},
                                       {"folder", script.folder},
                                       {"tags", script.tags},
                                       {"body", script.body},
                                       {"createdAt", script.createdAt},
                                       {"updatedAt", script.updatedAt},
                                       {"stats",
                                        {{"words", stats.words},
                                         {"directions", stats.directions},
                                         {"paragraphs", stats.paragraphs}}}});
                }
                return records;
            }};
}

} // namespace tellwave::cli
