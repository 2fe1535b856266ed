#pragma once

#include "speech/speechmessages.h"
#include "speech/utterancewords.h"

#include <span>
#include <vector>

namespace tellwave {

/// One engine's streaming recogniser with its one stream, as the recogniser thread drives it.
class ISpeechDecoder {
public:
    virtual ~ISpeechDecoder() = default;

    /// Takes one block at its own rate and decodes as far as the input allows.
    virtual void accept(int sampleRate, std::span<const float> samples) = 0;
    /// The current utterance so far.
    [[nodiscard]] virtual RecognizerResult result() = 0;
    /// The evidence for each word of `result()`, in order; empty when the engine has none.
    [[nodiscard]] virtual std::vector<WordEvidence> evidence() { return {}; }
    [[nodiscard]] virtual bool isEndpoint() = 0;
    /// A fresh stream (after an endpoint, or a reset).
    virtual void resetStream() = 0;
};

} // namespace tellwave
