/*
 * Declares the factories for the track, follow-words and health commands.
 */
#pragma once

#include "command.h"

namespace tellwave::cli {

[[nodiscard]] Command trackCommand();
[[nodiscard]] Command followWordsCommand();
[[nodiscard]] Command healthCommand();

} // namespace tellwave::cli
