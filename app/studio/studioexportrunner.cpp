#include "studio/studioexportrunner.h"

#include "media/videowriter.h"
#include "studio/exportfolder.h"
#include "studio/exportinputs.h"
#include "studio/soundexport.h"
#include "studio/studiostorage.h"
#include "studio/videoexport.h"

#include <filesystem>
#include <system_error>
#include <utility>

namespace tellwave {

ExportRunner studioExportRunner(std::shared_ptr<StudioStorage> storage)
{
    return [storage = std::move(storage)](const ExportChoice& choice, ExportControl& control) {
        ExportOutcome outcome;
        const std::filesystem::path folder = exportsFolder(
            storage->submit([](StudioDatabase& database) { return database.folder(); }).get());
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error) {
            outcome.error = "Couldn’t save into " + folder.string() + ": " + error.message() + ".";
            return outcome;
        }
        const auto inputs = loadExportInputs(*storage, choice.editId, choice.video);
        if (!inputs) {
            outcome.error = inputs.error();
            return outcome;
        }
        const auto exported = choice.video
                                  ? exportVideo(inputs.value(), choice.quality, folder, control)
                                  : exportSound(inputs.value(), folder, control);
        if (!exported) {
            outcome.cancelled = exported.error() == kExportCancelled;
            if (!outcome.cancelled) {
                outcome.error = exported.error();
            }
            return outcome;
        }
        outcome.file = exported.value().file;
        outcome.name = exported.value().name;
        outcome.mimeType = exported.value().mimeType;
        outcome.bytes = exported.value().bytes;
        return outcome;
    };
}

bool canMakeExport(bool video)
{
    return !video || canMakeVideo();
}

} // namespace tellwave
