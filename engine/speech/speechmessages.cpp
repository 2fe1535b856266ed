#include "speech/speechmessages.h"

namespace tellwave {

const char* messageType(const SpeechMessage& message)
{
    static constexpr const char* names[] = {"init", "audio", "reset", "ping"};
    return names[message.index()];
}

const char* messageType(const SpeechReply& reply)
{
    static constexpr const char* names[] = {"ready", "words", "pong", "error"};
    return names[reply.index()];
}

} // namespace tellwave
