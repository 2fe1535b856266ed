#include "commands/exportcommands.h"

#include "commands/studiocommands.h"
#include "studio/exportinputs.h"
#include "studio/soundexport.h"
#include "studio/studiostorage.h"
#include "studio/takedownload.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <iostream>

namespace tellwave::cli {

namespace {

constexpr const char* kUsage = "studio export EDIT_ID --sound [--to DIR]";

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
    ExportRequest request;
    request.editId = positional[1];
    request.sound = arguments.has("sound");
    request.folder = arguments.option("to").value_or(std::filesystem::current_path().string());
    return request;
}

Json studioExport(const Arguments& arguments)
{
    const ExportRequest request = exportRequest(arguments);
    if (!request.sound) {
        throw CliError("This build of studio export makes sound only: add --sound.");
    }
    // Refused before the studio is opened, so nothing is read or written.
    if (const auto problem = downloadFolderProblem(request.folder)) {
        throw CliError(*problem);
    }
    StudioDatabase::Options options;
    options.folder = studioFolder(arguments);
    StudioStorage storage(std::move(options));
    const auto inputs = loadExportInputs(storage, request.editId, false);
    if (!inputs) {
        throw CliError(inputs.error());
    }
    ExportControl control;
    if (isatty(STDERR_FILENO) != 0) {
        control.progress = [](double fraction) {
            std::cerr << Json{{"progress", fraction}}.dump() << '\n' << std::flush;
        };
    }
    const CancelOnSignals signals(control.cancelled);
    const auto exported = exportSound(inputs.value(), request.folder, control);
    if (!exported) {
        throw CliError(exported.error() == kExportCancelled ? "The export was cancelled."
                                                            : exported.error());
    }
    const ExportedFile& file = exported.value();
    return Json{{"file", file.file.string()},
                {"type", file.mimeType},
                {"bytes", file.bytes},
                {"duration", inputs.value().plan.duration}};
}

} // namespace tellwave::cli
