#include "speech/decoders.h"
#include "speech/hypothesisdelivery.h"
#include "speech/internal/privatefolder.h"
#include "speech/internal/pronunciations.h"
#include "speech/internal/sphinxvoiceactivity.h"
#include "speech/scriptlanguagemodel.h"
#include "speech/soundalikewords.h"
#include "speech/speechtypes.h"

#include <pocketsphinx.h>
#include <samplerate.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>

namespace tellwave {

namespace {

namespace fs = std::filesystem;

constexpr int decoderRate = 16000;
constexpr double frameSeconds = 0.01;
constexpr std::size_t frameSamples = 160;
// The speaker's level is the loud end (95th percentile) of the last 5 s of frames: the reader's
// own voice, whatever is underneath it.
constexpr std::size_t levelFrames = 500;
constexpr double levelPercentile = 0.95;
constexpr double silenceDb = -100;
// Below either, a word does not count towards a far jump of the cursor. Measured on the follow
// benchmark (bench/speech_follow_bench.sh, EVIDENCE=FILE): five of the six misheard phrases that
// jumped under pink noise and babble held a word past one of them, while only 3-8 % of rightly
// heard words on plain readings (16 % under babble) fall past either.
constexpr double leastAcousticPerFrame = -60;
constexpr double leastRelativeLevelDb = -12;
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
// Beams wider than PocketSphinx's (1e-48 for states and phones, 7e-29 for word exits) keep the
// reader's words alive under other voices: over every voice of the follow benchmark, babble
// at 5 dB went from 94.3 to 98.7 % of words passed. Wider still (1e-70 and 1e-45) passed
// hardly more and doubled the fullest backpointer table (three voices against a 3,000-word
// script: at most 16,384 entries at these beams, over that at those).
constexpr const char* stateBeam = "1e-60";
constexpr const char* wordBeam = "1e-38";

const char* modelFolder()
{
    const char* overridden = std::getenv("TELLWAVE_POCKETSPHINX_MODEL");
    return overridden ? overridden : "/usr/share/pocketsphinx/model/en-us";
}

class PocketSphinxDecoder final : public ISpeechDecoder {
public:
    PocketSphinxDecoder(const fs::path& folder, std::shared_ptr<const ScriptWordPairs> wordPairs,
                        std::shared_ptr<const SoundAlikeWords> alikes)
        : m_delivery(std::move(wordPairs), std::move(alikes))
    {
        const std::string hmm = std::string(modelFolder()) + "/en-us";
        const std::string lm = (folder / "script.lm").string();
        const std::string dict = (folder / "script.dict").string();
        m_config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.c_str(), "-lm", lm.c_str(),
                               "-dict", dict.c_str(), "-logfn", "/dev/null", "-lw", languageWeight,
                               "-latsize", backpointerTableSize, "-beam", stateBeam, "-pbeam",
                               stateBeam, "-wbeam", wordBeam,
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
        measureLevels(pcm);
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

    std::vector<WordEvidence> evidence() override
    {
        std::vector<WordEvidence> out;
        for (const GuessedWord& word : m_delivery.delivered()) {
            const auto found = m_evidence.find(evidenceKey(word));
            out.push_back(found != m_evidence.end() ? found->second : WordEvidence{});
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
        m_evidence.clear();
        m_utteranceLevels.clear();
        m_utteranceFirstFrame = m_decoderSamples / static_cast<std::int64_t>(frameSamples);
    }

    static std::pair<long long, long long> evidenceKey(const GuessedWord& word)
    {
        return {std::llround(word.start * 1000), std::llround(word.end * 1000)};
    }

    // Power of each 10 ms frame in dB (full scale 0), for the utterance and for the recent
    // level of the speaker.
    void measureLevels(std::span<const std::int16_t> pcm)
    {
        for (const std::int16_t sample : pcm) {
            const double x = sample / 32768.0;
            m_framePower += x * x;
            if (++m_frameFill == frameSamples) {
                const double power = m_framePower / frameSamples;
                const auto db = static_cast<float>(power > 0 ? 10 * std::log10(power) : silenceDb);
                m_utteranceLevels.push_back(db);
                m_recentLevels[m_recentNext] = db;
                m_recentNext = (m_recentNext + 1) % levelFrames;
                m_recentCount = std::min(m_recentCount + 1, levelFrames);
                m_framePower = 0;
                m_frameFill = 0;
            }
        }
        if (m_recentCount > 0) {
            m_sorted.assign(m_recentLevels.begin(),
                            m_recentLevels.begin() + static_cast<std::ptrdiff_t>(m_recentCount));
            const auto at = static_cast<std::ptrdiff_t>(
                std::lround(levelPercentile * static_cast<double>(m_recentCount - 1)));
            std::nth_element(m_sorted.begin(), m_sorted.begin() + at, m_sorted.end());
            m_speakerDb = m_sorted[static_cast<std::size_t>(at)];
        }
    }

    // Mean power of the word's frames against the speaker's level.
    [[nodiscard]] double relativeLevel(int startFrame, int endFrame) const
    {
        double power = 0;
        int counted = 0;
        for (int frame = startFrame; frame <= endFrame; ++frame) {
            const std::int64_t at = frame - m_utteranceFirstFrame;
            if (at >= 0 && at < static_cast<std::int64_t>(m_utteranceLevels.size())) {
                power += std::pow(10.0, m_utteranceLevels[static_cast<std::size_t>(at)] / 10);
                ++counted;
            }
        }
        if (counted == 0 || power <= 0) {
            return 0;
        }
        return 10 * std::log10(power / counted) - m_speakerDb;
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
            int32 acoustic = 0;
            int32 language = 0;
            int32 backoff = 0;
            ps_seg_prob(seg, &acoustic, &language, &backoff);
            WordEvidence& evidence = m_evidence[evidenceKey(words.back())];
            evidence.acousticPerFrame =
                static_cast<double>(acoustic) / std::max(1, endFrame - startFrame + 1);
            evidence.relativeLevelDb = relativeLevel(startFrame, endFrame);
            evidence.confident = evidence.acousticPerFrame >= leastAcousticPerFrame &&
                                 evidence.relativeLevelDb >= leastRelativeLevelDb;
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
    // Keyed by the word's start and end in ms: delivered words are copies of guessed ones.
    std::map<std::pair<long long, long long>, WordEvidence> m_evidence;
    std::vector<float> m_utteranceLevels; ///< dB of each frame since the utterance began
    std::int64_t m_utteranceFirstFrame = 0;
    std::array<float, levelFrames> m_recentLevels{};
    std::size_t m_recentNext = 0;
    std::size_t m_recentCount = 0;
    std::vector<float> m_sorted; // scratch
    double m_speakerDb = 0;
    double m_framePower = 0;
    std::size_t m_frameFill = 0;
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
        return std::make_unique<PocketSphinxDecoder>(
            folder, model.wordPairs,
            std::make_shared<const SoundAlikeWords>(soundAlikeWords(pronunciations)));
    };
}

} // namespace tellwave
