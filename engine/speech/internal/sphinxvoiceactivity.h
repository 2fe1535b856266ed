#pragma once

#include <cmd_ln.h>
#include <fe.h>

#include <cstdint>
#include <span>
#include <vector>

namespace tellwave {

/// PocketSphinx's voice activity detection on a front end of its own. The decoder's own front
/// end keeps every frame: when it drops silence, PocketSphinx 5 numbers the frames it keeps
/// before speech twice, so each pause inside an utterance pushes the later words' times seconds
/// late. This one drops silence as the decoder's did, only to say whether speech is going on.
class SphinxVoiceActivity {
public:
    /// `config` holds the acoustic model's feature settings (the decoder's, once it is made).
    explicit SphinxVoiceActivity(cmd_ln_t* config);
    ~SphinxVoiceActivity();
    SphinxVoiceActivity(const SphinxVoiceActivity&) = delete;
    SphinxVoiceActivity& operator=(const SphinxVoiceActivity&) = delete;
    SphinxVoiceActivity(SphinxVoiceActivity&&) = delete;
    SphinxVoiceActivity& operator=(SphinxVoiceActivity&&) = delete;

    [[nodiscard]] bool valid() const { return m_frontEnd != nullptr; }
    void startUtterance();
    void endUtterance();
    /// Samples at the model's rate; whether speech was going on at their end.
    bool inSpeech(std::span<const std::int16_t> samples);

private:
    fe_t* m_frontEnd = nullptr;
    bool m_inUtterance = false;
    std::vector<mfcc_t> m_cepstra;
    std::vector<mfcc_t*> m_rows;
};

} // namespace tellwave
