#include "commands/exportcommands.h"

#include "commands/studiocommands.h"
#include "studio/exportinputs.h"
#include "studio/studiostorage.h"
#include "studio/takedownload.h"
#include "studio/videoexport.h"

#include <QGuiApplication>

#include <array>
#include <chrono>
#include <csignal>
#include <iostream>
#include <memory>
#include <thread>

namespace tellwave::cli {

namespace {

// Set from the signal handler: a lock-free atomic is safe to store to there.
std::atomic<bool> interrupted{false};

extern "C" void interrupt(int /*signal*/)
{
    interrupted.store(true);
}

/// The signal handlers for as long as an export runs.
class InterruptCatcher {
public:
    InterruptCatcher()
        : m_int(std::signal(SIGINT, interrupt))
        , m_term(std::signal(SIGTERM, interrupt))
    {}
    ~InterruptCatcher()
    {
        (void)std::signal(SIGINT, m_int);
        (void)std::signal(SIGTERM, m_term);
    }
    InterruptCatcher(const InterruptCatcher&) = delete;
    InterruptCatcher& operator=(const InterruptCatcher&) = delete;
    InterruptCatcher(InterruptCatcher&&) = delete;
    InterruptCatcher& operator=(InterruptCatcher&&) = delete;

private:
    void (*m_int)(int) = nullptr;
    void (*m_term)(int) = nullptr;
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

Json exportStoredEdit(const Arguments& arguments, const std::string& editId)
{
    const int quality = parseQuality(arguments);
    const std::filesystem::path folder = arguments.option("to").value_or(".");
    if (const auto problem = downloadFolderProblem(folder)) {
        throw CliError(*problem);
    }
    // Captions need fonts, and fonts a GUI application; the command line never shows a window.
    std::unique_ptr<QGuiApplication> application;
    if (QGuiApplication::instance() == nullptr) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static std::array<char, 13> name{"tellwave-cli"};
        static std::array<char*, 2> argv{name.data(), nullptr};
        application = std::make_unique<QGuiApplication>(argc, argv.data());
    }

    StudioDatabase::Options options;
    options.folder = studioFolder(arguments);
    StudioStorage storage(std::move(options));
    auto inputs = loadExportInputs(storage, editId, true);
    if (!inputs) {
        throw CliError(inputs.error());
    }
    interrupted = false;
    const InterruptCatcher catcher;
    ExportControl control;
    std::thread watcher;
    std::atomic<bool> finished{false};
    // The handler only sets a flag; this passes it on to the export.
    watcher = std::thread([&] {
        while (!finished) {
            if (interrupted) {
                control.cancelled = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    control.progress = [](double fraction) {
        std::cerr << Json{{"progress", fraction}}.dump() << '\n';
    };
    auto exported = exportVideo(inputs.value(), quality, folder, control);
    finished = true;
    watcher.join();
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

} // namespace tellwave::cli
