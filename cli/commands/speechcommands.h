#pragma once

#include "command.h"
#include "speech/recognizerworker.h"
#include "speech/speechtypes.h"
#include "voicepack/voicepacktypes.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tellwave::cli {

/// A recogniser to run: how to make its decoder and the files its "init" carries.
struct EngineChoice {
    RecognizerWorker::DecoderFactory factory;
    std::vector<PackFile> files;
    EngineKind kind = EngineKind::Sherpa;
};

/// "sherpa" or "system", or without a name the voice pack (`packDir`, else the installed one)
/// when there is one and otherwise the system engine, as voice mode chooses. The system engine
/// needs the script; `command` names the command in messages.
[[nodiscard]] EngineChoice speechEngine(const std::optional<std::string>& engine,
                                        const std::optional<std::string>& packDir,
                                        const std::string* scriptText, std::string_view command);

[[nodiscard]] Command transcribeCommand();
[[nodiscard]] Command followCommand();
[[nodiscard]] Command voicepackCommand();

} // namespace tellwave::cli
