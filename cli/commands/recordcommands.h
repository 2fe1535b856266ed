#pragma once

#include "command.h"

namespace tellwave::cli {

/// Records a take into the studio from the given sources, as the prompter does.
[[nodiscard]] Command recordCommand();

/// `studio add-take`: stores an existing recording as a finished take.
[[nodiscard]] Json addTake(const Arguments& arguments, CliContext& context);

} // namespace tellwave::cli
