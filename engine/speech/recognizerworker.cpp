#include "speech/recognizerworker.h"

#include "speech/speechtypes.h"

#include <algorithm>
#include <exception>
#include <span>

namespace tellwave {

RecognizerWorker::RecognizerWorker(DecoderFactory factory, ReplySink sink)
    : m_factory(std::move(factory))
    , m_sink(std::move(sink))
{}

RecognizerWorker::~RecognizerWorker() = default;

void RecognizerWorker::handle(SpeechMessage message)
{
    try {
        if (auto* init = std::get_if<InitMessage>(&message)) {
            m_decoder.reset();
            m_decoder = m_factory(*init);
            if (!m_decoder) {
                throw std::runtime_error(speechmessages::engineFailedToStart);
            }
            m_utterance.endpoint();
            m_sink(ReadyReply{});
        } else if (auto* audio = std::get_if<AudioMessage>(&message)) {
            this->audio(*audio);
        } else if (std::holds_alternative<ResetMessage>(message)) {
            if (m_decoder) {
                m_decoder->resetStream();
            }
            m_utterance.reset();
        } else {
            m_sink(PongReply{});
        }
    } catch (const std::exception& e) {
        m_sink(ErrorReply{e.what()});
    } catch (...) {
        m_sink(ErrorReply{speechmessages::engineError});
    }
}

void RecognizerWorker::audio(AudioMessage& audio)
{
    if (!m_decoder || audio.samples.empty() || audio.sampleRate <= 0) {
        return;
    }
    m_lastRate = audio.sampleRate;
    // Endpoints are looked for between blocks, so a long message is taken a tenth of a second
    // at a time: an utterance then never runs far past the longest the decoders allow.
    const std::size_t block =
        std::max<std::size_t>(1, static_cast<std::size_t>(audio.sampleRate) / 10);
    const std::span<const float> samples = audio.samples;
    for (std::size_t at = 0; at < samples.size(); at += block) {
        const std::span<const float> part =
            samples.subspan(at, std::min(block, samples.size() - at));
        m_decoder->accept(audio.sampleRate, part);
        m_utterance.addSamples(static_cast<std::int64_t>(part.size()));

        const std::size_t sent = m_utterance.emitted();
        if (auto heard = m_utterance.take(m_decoder->result(), audio.sampleRate)) {
            WordsReply reply{std::move(heard->words),
                             std::move(heard->times),
                             static_cast<double>(m_utterance.totalSamples()) / audio.sampleRate,
                             {}};
            const std::vector<WordEvidence> evidence = m_decoder->evidence();
            if (evidence.size() == sent + reply.words.size()) {
                reply.evidence.assign(evidence.begin() + static_cast<std::ptrdiff_t>(sent),
                                      evidence.end());
            }
            m_sink(std::move(reply));
        }
        if (m_decoder->isEndpoint()) {
            m_decoder->resetStream();
            m_utterance.endpoint();
        }
    }
}

} // namespace tellwave
