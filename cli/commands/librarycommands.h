#pragma once

#include "command.h"

namespace tellwave::cli {

/// `demo [--now MS]`: the demo library's six records with their counts.
Command demoCommand();

} // namespace tellwave::cli
