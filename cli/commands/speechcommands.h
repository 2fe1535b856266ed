#pragma once

#include "command.h"

namespace tellwave::cli {

[[nodiscard]] Command transcribeCommand();
[[nodiscard]] Command followCommand();
[[nodiscard]] Command voicepackCommand();

} // namespace tellwave::cli
