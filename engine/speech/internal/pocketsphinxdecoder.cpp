#include "speech/decoders.h"
#include "speech/hypothesisdelivery.h"
#include "speech/internal/privatefolder.h"
#include "speech/internal/pronunciations.h"
#include "speech/internal/sphinxvoiceactivity.h"
#include "speech/scriptlanguagemodel.h"
#include "speech/speechtypes.h"

#include <pocketsphinx.h>
#include <samplerate.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace tellwave {

namespace {

namespace fs = std::filesystem;

constexpr int decoderRate = 16000;
constexpr double frameSeconds = 0.01;
// PocketSphinx's voice activity detector says "not in speech" this long after speech ends.
constexpr double vadPostSpeechSeconds = 0.5;
constexpr double endAfterWordsSeconds = 0.8;
constexpr double endWithoutWordsSeconds = 2.4;
constexpr double longestUtteranceSeconds = 20.0;
// The script's own language model weighed well above the decoder's default (6.5): on flite
// readings of the demo scripts this halves the 95th-percentile lag of the cursor without it
// ever passing a word not yet begun (bench/speech_follow_bench.sh); much higher weights force
// script words onto fillers and lose words again.
constexpr const char* languageWeight = "14";
// PocketSphinx 5 aborts the process (an assertion in ngram_search_find_exit) when a result is
// asked for just as its backpointer table is exactly full and the last frame added no entry. It
// starts at 5000 entries, which a 20 s utterance can fill. Utterances end at 20 s (the worker
// hands over at most 0.1 s at a time), and the fullest seen took 16,000 entries: three voices
// at once against a 3,000-word script. Clean readings take 6,000-8,000.
constexpr const char* backpointerTableSize = "65536";

const char* modelFolder()
{
    const char* overridden = std::getenv("TELLWAVE_POCKETSPHINX_MODEL");
    return overridden ? overridden : "/usr/share/pocketsphinx/model/en-us";
}

class PocketSphinxDecoder final : public ISpeechDecoder {
public:
    PocketSphinxDecoder(const fs::path& folder, std::shared_ptr<const ScriptWordPairs> wordPairs)
        : m_delivery(std::move(wordPairs))
    {
        const std::string hmm = std::string(modelFolder()) + "/en-us";
        const std::string lm = (folder / "script.lm").string();
        const std::string dict = (folder / "script.dict").string();
        m_config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.c_str(), "-lm", lm.c_str(),
                               "-dict", dict.c_str(), "-logfn", "/dev/null", "-lw", languageWeight,
                               "-latsize", backpointerTableSize,
                               // Word times stay true only when every frame is decoded; speech
                               // is told from silence by a front end of its own.
                               "-remove_silence", "no", nullptr);
        if (!m_config) {
            throw std::runtime_error(speechmessages::engineFailedToStart);
        }
        m_decoder = ps_init(m_config);
        if (!m_decoder) {
            cmd_ln_free_r(m_config);
            throw std::runtime_error(speechmessages::engineFailedToStart);
        }
        m_voice = std::make_unique<SphinxVoiceActivity>(m_config);
        if (!m_voice->valid()) {
            ps_free(m_decoder);
            cmd_ln_free_r(m_config);
            throw std::runtime_error(speechmessages::engineFailedToStart);
        }
        startUtterance();
    }

    ~PocketSphinxDecoder() override
    {
        m_voice.reset();
        if (m_inUtterance) {
            ps_end_utt(m_decoder);
        }
        ps_free(m_decoder);
        cmd_ln_free_r(m_config);
        if (m_resampler) {
            src_delete(m_resampler);
        }
    }

    PocketSphinxDecoder(const PocketSphinxDecoder&) = delete;
    PocketSphinxDecoder& operator=(const PocketSphinxDecoder&) = delete;

    void accept(int sampleRate, std::span<const float> samples) override
    {
        if (m_endpoint) {
            return; // the worker resets the stream before the next block
        }
        const std::vector<std::int16_t> pcm = toDecoderRate(sampleRate, samples);
        ps_process_raw(m_decoder, pcm.data(), pcm.size(), FALSE, FALSE);
        m_samples += static_cast<std::int64_t>(pcm.size());
        m_decoderSamples += static_cast<std::int64_t>(pcm.size());
        if (m_voice->inSpeech(pcm)) {
            m_heardSpeech = true;
            m_quietSamples = 0;
        } else {
            m_quietSamples += static_cast<std::int64_t>(pcm.size());
        }

        std::vector<GuessedWord> guess = hypothesis();
        const double quiet = static_cast<double>(m_quietSamples) / decoderRate +
                             (m_heardSpeech ? vadPostSpeechSeconds : 0);
        const double length = static_cast<double>(m_samples) / decoderRate;
        const bool hasWords = !guess.empty();
        if ((hasWords && quiet >= endAfterWordsSeconds) || quiet >= endWithoutWordsSeconds ||
            length >= longestUtteranceSeconds) {
            ps_end_utt(m_decoder);
            m_inUtterance = false;
            m_delivery.finish(hypothesis());
            m_endpoint = true;
            return;
        }
        m_delivery.update(std::move(guess), length);
    }

    RecognizerResult result() override
    {
        RecognizerResult out;
        for (const GuessedWord& word : m_delivery.delivered()) {
            out.text += (out.text.empty() ? "" : " ") + word.word;
            out.tokens.push_back("\xE2\x96\x81" + word.word);
            out.timestamps.push_back(static_cast<float>(word.start));
        }
        return out;
    }

    bool isEndpoint() override { return m_endpoint; }

    void resetStream() override
    {
        if (m_inUtterance) {
            ps_end_utt(m_decoder);
        }
        startUtterance();
    }

private:
    void startUtterance()
    {
        if (ps_start_utt(m_decoder) < 0) {
            throw std::runtime_error(speechmessages::engineError);
        }
        m_inUtterance = true;
        m_voice->startUtterance();
        m_utteranceOffsetSeconds = static_cast<double>(m_decoderSamples) / decoderRate;
        m_endpoint = false;
        m_heardSpeech = false;
        m_samples = 0;
        m_quietSamples = 0;
        m_delivery.startUtterance();
    }

    std::vector<GuessedWord> hypothesis()
    {
        std::vector<GuessedWord> words;
        for (ps_seg_t* seg = ps_seg_iter(m_decoder); seg; seg = ps_seg_next(seg)) {
            std::string word = ps_seg_word(seg);
            if (word.empty() || word.front() == '<' || word.front() == '[' || word == "(NULL)") {
                continue;
            }
            if (const auto alternate = word.find('('); alternate != std::string::npos) {
                word.erase(alternate);
            }
            int startFrame = 0;
            int endFrame = 0;
            ps_seg_frames(seg, &startFrame, &endFrame);
            // The decoder numbers frames from its creation, not from the utterance's start.
            const auto seconds = [this](int frame) {
                return std::max(0.0, frame * frameSeconds - m_utteranceOffsetSeconds);
            };
            words.push_back({std::move(word), seconds(startFrame), seconds(endFrame + 1)});
        }
        return words;
    }

    std::vector<std::int16_t> toDecoderRate(int sampleRate, std::span<const float> samples)
    {
        std::vector<float> resampled;
        std::span<const float> input = samples;
        if (sampleRate != decoderRate) {
            if (!m_resampler || m_resamplerRate != sampleRate) {
                if (m_resampler) {
                    src_delete(m_resampler);
                }
                int error = 0;
                m_resampler = src_new(SRC_SINC_FASTEST, 1, &error);
                m_resamplerRate = sampleRate;
            }
            const double ratio = static_cast<double>(decoderRate) / sampleRate;
            resampled.resize(static_cast<std::size_t>(samples.size() * ratio) + 16);
            SRC_DATA data{};
            data.data_in = samples.data();
            data.input_frames = static_cast<long>(samples.size());
            data.data_out = resampled.data();
            data.output_frames = static_cast<long>(resampled.size());
            data.src_ratio = ratio;
            if (m_resampler && src_process(m_resampler, &data) == 0) {
                resampled.resize(static_cast<std::size_t>(data.output_frames_gen));
            } else {
                resampled.clear();
            }
            input = resampled;
        }
        std::vector<std::int16_t> pcm(input.size());
        std::transform(input.begin(), input.end(), pcm.begin(), [](float x) {
            return static_cast<std::int16_t>(std::clamp(x, -1.0F, 1.0F) * 32767.0F);
        });
        return pcm;
    }

    cmd_ln_t* m_config = nullptr;
    ps_decoder_t* m_decoder = nullptr;
    std::unique_ptr<SphinxVoiceActivity> m_voice;
    SRC_STATE* m_resampler = nullptr;
    int m_resamplerRate = 0;
    bool m_inUtterance = false;
    bool m_endpoint = false;
    bool m_heardSpeech = false;
    std::int64_t m_samples = 0;
    std::int64_t m_quietSamples = 0;
    std::int64_t m_decoderSamples = 0; ///< fed since the decoder was made
    double m_utteranceOffsetSeconds = 0;
    HypothesisDelivery m_delivery;
};

} // namespace

bool systemEngineAvailable()
{
    std::error_code ec;
    const std::filesystem::path folder = modelFolder();
    return std::filesystem::is_directory(folder / "en-us", ec) &&
           std::filesystem::is_regular_file(folder / "cmudict-en-us.dict", ec);
}

RecognizerWorker::DecoderFactory systemDecoderFactory(std::string scriptText)
{
    return [scriptText =
                std::move(scriptText)](InitMessage& init) -> std::unique_ptr<ISpeechDecoder> {
        const ScriptLanguageModel model = buildScriptLanguageModel(scriptText);
        const auto pronunciations =
            pronounce(model.vocabulary, std::string(modelFolder()) + "/cmudict-en-us.dict");
        if (pronunciations.empty()) {
            throw std::runtime_error("The script has no words the speech engine can listen for.");
        }

        const PrivateFolder files(init.engineBase, "tellwave-system-");
        const fs::path& folder = files.path();
        {
            std::ofstream dict(folder / "script.dict");
            for (const auto& [word, variants] : pronunciations) {
                for (std::size_t n = 0; n < variants.size(); ++n) {
                    dict << word;
                    if (n > 0) {
                        dict << '(' << n + 1 << ')';
                    }
                    dict << ' ' << variants[n] << '\n';
                }
            }
            std::ofstream(folder / "script.lm") << model.arpa;
        }
        // The decoder reads both files whole while it is made.
        return std::make_unique<PocketSphinxDecoder>(folder, model.wordPairs);
    };
}

} // namespace tellwave
