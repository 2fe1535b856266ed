#pragma once

#include "voicepack/voicepacktypes.h"

#include <string>
#include <vector>

namespace tellwave {

/// Which engine turns audio into words: the voice pack's streaming transducer (sherpa-onnx) or
/// the operating system's PocketSphinx with a language model made from the script.
enum class EngineKind { Sherpa, System };

/// "sherpa" or "system".
[[nodiscard]] const char* engineKindName(EngineKind kind);

/// Failure texts of the speech engine, in the user's words.
namespace speechmessages {
inline constexpr const char* engineFailedToStart = "The speech engine failed to start.";
inline constexpr const char* engineFailedToLoad = "The speech engine failed to load.";
inline constexpr const char* engineError = "speech engine error";
inline constexpr const char* engineAbortedPrefix = "speech engine aborted: ";
inline constexpr const char* micOpenFailed = "Couldn’t open the microphone.";
} // namespace speechmessages

} // namespace tellwave
