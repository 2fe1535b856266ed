#pragma once

#include "speech/ispeechdecoder.h"
#include "speech/speechmessages.h"
#include "speech/utterancewords.h"

#include <functional>
#include <memory>

namespace tellwave {

/// The recogniser thread's work, one message at a time, without the thread: tests and
/// tellwave-cli drive it directly. The decoder is made at each "init" by `factory`, which
/// throws (a std::exception) with the message to report when it cannot.
class RecognizerWorker {
public:
    using DecoderFactory = std::function<std::unique_ptr<ISpeechDecoder>(InitMessage& init)>;
    using ReplySink = std::function<void(SpeechReply reply)>;

    RecognizerWorker(DecoderFactory factory, ReplySink sink);
    ~RecognizerWorker();

    /// Never throws: a failure becomes an "error" reply.
    void handle(SpeechMessage message);

    [[nodiscard]] bool hasDecoder() const { return m_decoder != nullptr; }

private:
    void audio(AudioMessage& audio);

    DecoderFactory m_factory;
    ReplySink m_sink;
    std::unique_ptr<ISpeechDecoder> m_decoder;
    UtteranceWords m_utterance;
    int m_lastRate = 16000;
};

} // namespace tellwave
