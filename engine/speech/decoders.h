#pragma once

#include "speech/recognizerworker.h"
#include "util/result.h"

#include <filesystem>
#include <string>
#include <vector>

namespace tellwave {

/// The voice pack's streaming transducer through sherpa-onnx. "init" writes the pack's files
/// into a private folder under `engineBase` (the system's temporary folder when empty), makes
/// the recogniser with the fixed configuration and removes the folder again: the recogniser
/// has read the files by then. Every "init" therefore carries all four files.
[[nodiscard]] RecognizerWorker::DecoderFactory sherpaDecoderFactory();

/// PocketSphinx with a bigram language model of `scriptText`'s words; "init" needs no files.
[[nodiscard]] RecognizerWorker::DecoderFactory systemDecoderFactory(std::string scriptText);

/// Whether the system engine can run here: PocketSphinx's English acoustic model and
/// pronouncing dictionary are installed. On this desktop it is the platform speech engine.
[[nodiscard]] bool systemEngineAvailable();

/// encoder.onnx, decoder.onnx, joiner.onnx and tokens.txt of a folder, as "init" carries them.
[[nodiscard]] Result<std::vector<PackFile>> readModelFolder(const std::filesystem::path& folder);

/// The sherpa-onnx library's version, such as "1.13.8".
[[nodiscard]] std::string sherpaOnnxVersion();

} // namespace tellwave
