#pragma once

#include "voicepack/voicepacktypes.h"

#include <string>
#include <variant>
#include <vector>

// The recogniser thread's messages. Buffers are moved in and out, never copied.

namespace tellwave {

struct InitMessage {
    std::string engineBase; ///< where the engine may keep its runtime files
    std::vector<PackFile> files;
};
struct AudioMessage {
    int sampleRate = 16000;
    std::vector<float> samples; ///< mono, −1 to 1
};
struct ResetMessage {};
struct PingMessage {};

using SpeechMessage = std::variant<InitMessage, AudioMessage, ResetMessage, PingMessage>;

struct ReadyReply {};
struct WordsReply {
    std::vector<std::string> words;
    std::vector<double> times;
    double audioSeconds = 0; ///< audio fed since the last reset when these were recognised
};
struct PongReply {};
struct ErrorReply {
    std::string message;
};

using SpeechReply = std::variant<ReadyReply, WordsReply, PongReply, ErrorReply>;

/// "init", "audio", "reset", "ping", "ready", "words", "pong" or "error".
[[nodiscard]] const char* messageType(const SpeechMessage& message);
[[nodiscard]] const char* messageType(const SpeechReply& reply);

} // namespace tellwave
