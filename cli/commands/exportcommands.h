#pragma once

#include "command.h"

#include <filesystem>
#include <string>

namespace tellwave::cli {

/// `studio export EDIT_ID [--sound] [--to DIR]` as the command line says it.
struct ExportRequest {
    std::string editId;
    bool sound = false;
    std::filesystem::path folder; ///< `--to`, else the current folder
};

/// Reads the export's arguments; refuses options that belong to other studio actions.
[[nodiscard]] ExportRequest exportRequest(const Arguments& arguments);

/// Exports the edit into the folder and answers {"file","type","bytes","duration"}. Progress
/// goes to standard error as {"progress":F} lines when that is a terminal; SIGINT or SIGTERM
/// cancels, leaving nothing behind.
[[nodiscard]] Json studioExport(const Arguments& arguments);

} // namespace tellwave::cli
