#pragma once

#include "command.h"

namespace tellwave::cli {

[[nodiscard]] Command importCommand();
[[nodiscard]] Command pasteHtmlCommand();

} // namespace tellwave::cli
