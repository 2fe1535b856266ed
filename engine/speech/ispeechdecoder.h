#pragma once

#include "speech/utterancewords.h"

#include <span>

namespace tellwave {

/// One engine's streaming recogniser with its one stream, as the recogniser thread drives it.
class ISpeechDecoder {
public:
    virtual ~ISpeechDecoder() = default;

    /// Takes one block at its own rate and decodes as far as the input allows.
    virtual void accept(int sampleRate, std::span<const float> samples) = 0;
    /// The current utterance so far.
    [[nodiscard]] virtual RecognizerResult result() = 0;
    [[nodiscard]] virtual bool isEndpoint() = 0;
    /// A fresh stream (after an endpoint, or a reset).
    virtual void resetStream() = 0;
};

} // namespace tellwave
