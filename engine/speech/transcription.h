#pragma once

#include "speech/audiofile.h"
#include "speech/microphoneprocessor.h"
#include "speech/recognizerworker.h"
#include "util/result.h"

#include <functional>
#include <string>
#include <vector>

namespace tellwave {

struct TimedWord {
    std::string w;
    double t = 0; ///< start, seconds from the clip's start
    WordEvidence evidence;
    double heardAt = 0; ///< the audio fed, in seconds, when the recogniser handed it on
};

struct Transcript {
    std::vector<TimedWord> words;
    double audioSeconds = 0;  ///< the clip's length, without the added silence
    double decodeSeconds = 0; ///< wall time spent feeding and decoding
    double loadSeconds = 0;   ///< wall time of "init"
};

/// After each block: the words it brought (maybe none) and the audio fed so far, in seconds.
using BlockWords = std::function<void(const std::vector<TimedWord>& words, double audioSeconds)>;

/// Runs a clip through a recogniser as a microphone would feed it: "init" with `files`, then
/// blocks of rate / 10 samples as fast as the engine goes, with 1.5 s of silence after the clip
/// so that its last word is decoded. Each block goes through `microphone` first when given, as
/// the window's capture does, and that time counts as decoding. Fails with the engine's message.
[[nodiscard]] Result<Transcript> transcribeAudio(const RecognizerWorker::DecoderFactory& factory,
                                                 std::vector<PackFile> files, const AudioClip& clip,
                                                 const BlockWords& onBlock = {},
                                                 MicrophoneProcessor* microphone = nullptr);

} // namespace tellwave
