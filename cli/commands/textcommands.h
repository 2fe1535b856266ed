/*
 * Declares the factories for the stats, tokens, excerpt, plain and format commands, each returning
 * a Command.
 */
#pragma once

#include "command.h"

namespace tellwave::cli {

[[nodiscard]] Command statsCommand();
[[nodiscard]] Command tokensCommand();
[[nodiscard]] Command excerptCommand();
[[nodiscard]] Command plainCommand();
[[nodiscard]] Command formatCommand();

} // namespace tellwave::cli
