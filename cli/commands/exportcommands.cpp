#include "commands/exportcommands.h"

#include "commands/studiocommands.h"
#include "studio/exportinputs.h"
#include "studio/soundexport.h"
#include "studio/studiostorage.h"
#include "studio/takedownload.h"

#ifdef TELLWAVE_CLI_VIDEO
#include "commands/offscreenapplication.h"
#include "studio/videoexport.h"
#endif

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <iostream>
#include <memory>
#include <optional>

namespace tellwave::cli {

namespace {

constexpr const char* kUsage =
    "studio export EDIT_ID [--sound] [--quality 720|1080|1440] [--to DIR] [--progress]";

std::atomic<std::atomic<bool>*> cancelTarget{nullptr};

extern "C" void cancelOnSignal(int /*signal*/)
{
    if (std::atomic<bool>* cancel = cancelTarget.load()) {
        cancel->store(true);
    }
}

// SIGINT and SIGTERM cancel the export while it runs, and do what they did before afterwards.
class CancelOnSignals {
public:
    explicit CancelOnSignals(std::atomic<bool>& cancel)
    {
        cancelTarget.store(&cancel);
        struct sigaction action {};
        action.sa_handler = cancelOnSignal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &m_int);
        sigaction(SIGTERM, &action, &m_term);
    }
    ~CancelOnSignals()
    {
        sigaction(SIGINT, &m_int, nullptr);
        sigaction(SIGTERM, &m_term, nullptr);
        cancelTarget.store(nullptr);
    }
    CancelOnSignals(const CancelOnSignals&) = delete;
    CancelOnSignals& operator=(const CancelOnSignals&) = delete;
    CancelOnSignals(CancelOnSignals&&) = delete;
    CancelOnSignals& operator=(CancelOnSignals&&) = delete;

private:
    struct sigaction m_int {};
    struct sigaction m_term {};
};

int parseQuality(const Arguments& arguments)
{
    const std::string text = arguments.option("quality").value_or("1080");
    for (const int quality : {720, 1080, 1440}) {
        if (text == std::to_string(quality)) {
            return quality;
        }
    }
    throw CliError("--quality is 720, 1080 or 1440.");
}

} // namespace

ExportRequest exportRequest(const Arguments& arguments)
{
    const auto& positional = arguments.positional();
    if (positional.size() != 2) {
        throw CliError(kUsage);
    }
    for (const char* option : {"media", "screen", "script", "timeline", "title", "take", "file"}) {
        if (arguments.has(option)) {
            throw CliError(std::string("--") + option + " doesn’t go with studio export.");
        }
    }
    if (arguments.has("all")) {
        throw CliError("--all goes with studio recover.");
    }
    if (arguments.has("sound") && arguments.has("quality")) {
        throw CliError("--quality goes with a video, not --sound.");
    }
    ExportRequest request;
    request.editId = positional[1];
    request.sound = arguments.has("sound");
    request.quality = parseQuality(arguments);
    request.progress = arguments.has("progress");
    request.folder = arguments.option("to").value_or(std::filesystem::current_path().string());
    return request;
}

namespace {

/// An edit named by id, or given whole in a JSON file (its takes and media from the studio).
struct EditSource {
    std::string id;
    std::optional<Project> edit;
};

Json runExport(const ExportRequest& request, const Arguments& arguments, const EditSource& source)
{
#ifndef TELLWAVE_CLI_VIDEO
    if (!request.sound) {
        throw CliError("This build of tellwave-cli draws no video: add --sound.");
    }
#endif
    // Refused before the studio is opened, so nothing is read or written.
    if (const auto problem = downloadFolderProblem(request.folder)) {
        throw CliError(*problem);
    }
    StudioDatabase::Options options;
    options.folder = studioFolder(arguments);
    StudioStorage storage(std::move(options));
    const auto inputs = source.edit ? loadExportInputs(storage, *source.edit, !request.sound)
                                    : loadExportInputs(storage, source.id, !request.sound);
    if (!inputs) {
        throw CliError(inputs.error());
    }
    ExportControl control;
    if (request.progress || isatty(STDERR_FILENO) != 0) {
        control.progress = [](double fraction) {
            std::cerr << Json{{"progress", fraction}}.dump() << '\n' << std::flush;
        };
    }
    const CancelOnSignals cancelling(control.cancelled);
#ifdef TELLWAVE_CLI_VIDEO
    const auto application = request.sound ? nullptr : offscreenApplication();
    const auto exported =
        request.sound ? exportSound(inputs.value(), request.folder, control)
                      : exportVideo(inputs.value(), request.quality, request.folder, control);
#else
    const auto exported = exportSound(inputs.value(), request.folder, control);
#endif
    if (!exported) {
        throw CliError(exported.error() == kExportCancelled ? "The export was cancelled."
                                                            : exported.error());
    }
    const ExportedFile& file = exported.value();
    return Json{{"file", file.file.string()},
                {"name", file.name},
                {"type", file.mimeType},
                {"bytes", file.bytes},
                {"duration", inputs.value().plan.duration}};
}

constexpr const char* kExportUsage = "export --studio DIR --edit ID|FILE.json "
                                     "[--quality 720|1080|1440] [--sound-only] --out FOLDER";

/// `--edit`: a JSON file when one is there by that name, else an edit's id.
EditSource editSource(const std::string& named, CliContext& context)
{
    std::error_code error;
    if (!named.ends_with(".json") || !std::filesystem::is_regular_file(named, error)) {
        return {named, std::nullopt};
    }
    const std::string text = readInput(&named, context);
    const auto value = nlohmann::json::parse(text, nullptr, false);
    auto edit = value.is_discarded() ? std::nullopt : projectFromJson(value);
    if (!edit) {
        throw CliError(named + " isn’t an edit.");
    }
    return {edit->id, std::move(edit)};
}

} // namespace

Json studioExport(const Arguments& arguments)
{
    const ExportRequest request = exportRequest(arguments);
    return runExport(request, arguments, {request.editId, std::nullopt});
}

Command exportCommand()
{
    return {
        "export", kExportUsage, [](const auto& args, CliContext& context) -> CommandOutput {
            const Arguments arguments(args, {"studio", "edit", "quality", "out"}, {"sound-only"});
            arguments.expectAtMostPositional(0);
            const auto edit = arguments.option("edit");
            const auto out = arguments.option("out");
            if (!edit || !out) {
                throw CliError(kExportUsage);
            }
            if (arguments.has("sound-only") && arguments.has("quality")) {
                throw CliError("--quality goes with a video, not --sound-only.");
            }
            ExportRequest request;
            request.sound = arguments.has("sound-only");
            request.quality = parseQuality(arguments);
            request.progress = true;
            request.folder = *out;
            return runExport(request, arguments, editSource(*edit, context));
        }};
}

} // namespace tellwave::cli
