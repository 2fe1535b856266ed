#include "prompter/sessionports.h"

namespace tellwave {

nlohmann::json liveStateToJson(const LiveState& state)
{
    return {{"scriptId", state.scriptId},
            {"title", state.title},
            {"body", state.body},
            {"mirror", state.mirror},
            {"flip", state.flip},
            {"cursor", state.cursor},
            {"totalTokens", state.totalTokens},
            {"paragraph", state.paragraph},
            {"paragraphs", state.paragraphs},
            {"mode", state.mode},
            {"wpm", state.wpm},
            {"fontSize", state.fontSize},
            {"phase", state.phase},
            {"elapsedMs", state.elapsedMs},
            {"readSeconds", state.readSeconds}};
}

} // namespace tellwave
