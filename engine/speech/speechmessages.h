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

/// What a decoder knows of how sure it is of a heard word.
struct WordEvidence {
    /// The word's acoustic score per 10 ms frame against the best-scoring state of each frame
    /// (PocketSphinx's log units, 0 at best, more negative is a worse fit).
    double acousticPerFrame = 0;
    /// The word's sound level in dB against the speaker's recent level (0 when as loud).
    double relativeLevelDb = 0;
    bool confident = true;

    bool operator==(const WordEvidence&) const = default;
};

struct WordsReply {
    std::vector<std::string> words;
    std::vector<double> times;
    double audioSeconds = 0; ///< audio fed since the last reset when these were recognised
    /// One per word, or empty when the engine gives none: every word then counts as confident.
    std::vector<WordEvidence> evidence;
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
