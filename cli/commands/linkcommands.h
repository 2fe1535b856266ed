#pragma once

#include "command.h"

namespace tellwave::cli {

[[nodiscard]] Command linkSimCommand();

} // namespace tellwave::cli
