#include "speech/speechtypes.h"

namespace tellwave {

const char* engineKindName(EngineKind kind)
{
    return kind == EngineKind::System ? "system" : "sherpa";
}

} // namespace tellwave
