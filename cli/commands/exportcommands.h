#pragma once

#include "command.h"

#include <filesystem>
#include <string>

namespace tellwave::cli {

/// `studio export EDIT_ID [--sound] [--quality Q] [--to DIR] [--progress]` as the command line
/// says it.
struct ExportRequest {
    std::string editId;
    bool sound = false;
    int quality = 1080;
    bool progress = false;        ///< progress lines even when standard error is no terminal
    std::filesystem::path folder; ///< `--to`, else the current folder
};

/// Reads the export's arguments; refuses options that belong to other studio actions.
[[nodiscard]] ExportRequest exportRequest(const Arguments& arguments);

/// Exports the edit into the folder, its sound alone (`--sound`) or as a video drawn without a
/// window, and answers {"file","name","type","bytes","duration"}. Progress goes to standard
/// error as {"progress":F} lines when that is a terminal or `--progress` asks; SIGINT or
/// SIGTERM cancels, leaving nothing behind.
[[nodiscard]] Json studioExport(const Arguments& arguments);

/// `export --studio DIR --edit ID|FILE.json [--quality Q] [--sound-only] --out FOLDER`: the
/// same, with progress lines always on standard error.
[[nodiscard]] Command exportCommand();

} // namespace tellwave::cli
