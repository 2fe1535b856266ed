#pragma once

#include "command.h"

namespace tellwave::cli {

/// `studio export EDIT_ID`: the edit as a video file in `--to` (the current folder by
/// default), drawn without a window. SIGINT or SIGTERM cancels it, leaving nothing.
[[nodiscard]] Json exportStoredEdit(const Arguments& arguments, const std::string& editId);

} // namespace tellwave::cli
