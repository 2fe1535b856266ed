#include "speech/transcription.h"

#include <chrono>
#include <cmath>

namespace tellwave {

Result<Transcript> transcribeAudio(const RecognizerWorker::DecoderFactory& factory,
                                   std::vector<PackFile> files, const AudioClip& clip,
                                   const BlockWords& onBlock, MicrophoneProcessor* microphone)
{
    using Clock = std::chrono::steady_clock;
    std::vector<TimedWord> batch;
    std::string error;
    bool ready = false;
    RecognizerWorker worker(factory, [&](SpeechReply reply) {
        if (auto* words = std::get_if<WordsReply>(&reply)) {
            for (std::size_t i = 0; i < words->words.size(); ++i) {
                batch.push_back({words->words[i], words->times[i],
                                 i < words->evidence.size() ? words->evidence[i] : WordEvidence{}});
            }
        } else if (auto* failure = std::get_if<ErrorReply>(&reply)) {
            error = failure->message;
        } else if (std::holds_alternative<ReadyReply>(reply)) {
            ready = true;
        }
    });

    Transcript transcript;
    transcript.audioSeconds = clip.seconds();
    const auto loadStart = Clock::now();
    worker.handle(InitMessage{{}, std::move(files)});
    transcript.loadSeconds = std::chrono::duration<double>(Clock::now() - loadStart).count();
    if (!ready) {
        return Result<Transcript>::failure(error.empty() ? "The speech engine failed to start."
                                                         : error);
    }

    const auto rate = static_cast<std::size_t>(clip.sampleRate);
    const std::size_t block =
        std::max<std::size_t>(1, static_cast<std::size_t>(std::lround(rate * 0.1)));
    const std::size_t padded =
        clip.samples.size() + static_cast<std::size_t>(std::lround(rate * 1.5));
    const auto decodeStart = Clock::now();
    for (std::size_t at = 0; at < padded; at += block) {
        const std::size_t end = std::min(at + block, padded);
        AudioMessage audio{clip.sampleRate, std::vector<float>(end - at, 0.0F)};
        if (at < clip.samples.size()) {
            const std::size_t real = std::min(end, clip.samples.size());
            std::copy(clip.samples.begin() + static_cast<std::ptrdiff_t>(at),
                      clip.samples.begin() + static_cast<std::ptrdiff_t>(real),
                      audio.samples.begin());
        }
        if (microphone != nullptr) {
            microphone->process(audio.samples, audio.sampleRate);
        }
        worker.handle(std::move(audio));
        if (!error.empty()) {
            return Result<Transcript>::failure(error);
        }
        const double fed = static_cast<double>(end) / clip.sampleRate;
        for (TimedWord& word : batch) {
            word.heardAt = fed;
        }
        if (onBlock) {
            onBlock(batch, fed);
        }
        transcript.words.insert(transcript.words.end(), batch.begin(), batch.end());
        batch.clear();
    }
    transcript.decodeSeconds = std::chrono::duration<double>(Clock::now() - decodeStart).count();
    return transcript;
}

} // namespace tellwave
