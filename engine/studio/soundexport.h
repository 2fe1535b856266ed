#pragma once

#include "studio/exportcontrol.h"
#include "studio/exportinputs.h"
#include "util/result.h"

#include <filesystem>

namespace tellwave {

/// Writes the edit's sound into `folder`: M4A (AAC) when this build can make it, else WAV,
/// and WAV too when the M4A fails part way. The file grows beside its destination under a
/// hidden name and is renamed into place (never over another file: " (2)" and so on) only
/// once complete and on the disk; a cancelled or failed export leaves nothing behind.
/// Cancelling fails with kExportCancelled.
struct SoundExportOptions {
    bool m4a = true; ///< false writes WAV even where M4A could be made
};

[[nodiscard]] Result<ExportedFile> exportSound(const ExportInputs& inputs,
                                               const std::filesystem::path& folder,
                                               ExportControl& control,
                                               SoundExportOptions options = {});

} // namespace tellwave
