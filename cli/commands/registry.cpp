#include "command.h"
#include "commands/exportcommands.h"
#include "commands/framecommands.h"
#include "commands/importcommands.h"
#include "commands/layoutcommands.h"
#include "commands/librarycommands.h"
#include "commands/linkcommands.h"
#include "commands/plancommands.h"
#include "commands/recordcommands.h"
#include "commands/soundcommands.h"
#include "commands/speechcommands.h"
#include "commands/studiocommands.h"
#include "commands/textcommands.h"
#include "commands/trackcommands.h"

#include <array>

namespace tellwave::cli {

std::span<const Command> commands()
{
    static const std::array all = {
        statsCommand(),     tokensCommand(),    excerptCommand(),     plainCommand(),
        formatCommand(),    trackCommand(),     followWordsCommand(), healthCommand(),
        importCommand(),    pasteHtmlCommand(), demoCommand(),        transcribeCommand(),
        followCommand(),    voicepackCommand(), linkSimCommand(),     timelineCommand(),
        studioCommand(),    recordCommand(),    cutsCommand(),        planCommand(),
        layoutsCommand(),   alignCommand(),     voiceCommand(),       exportCommand(),
        drawFrameCommand(),
    };
    return all;
}

} // namespace tellwave::cli
