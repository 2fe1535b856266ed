#include "command.h"
#include "commands/textcommands.h"

#include <array>

namespace tellwave::cli {

std::span<const Command> commands()
{
    static const std::array all = {
        statsCommand(), tokensCommand(), excerptCommand(), plainCommand(), formatCommand(),
    };
    return all;
}

} // namespace tellwave::cli
