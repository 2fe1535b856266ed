#pragma once

#include "text/scripttext.h"
#include "tracker/trackertypes.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace tellwave {

/// Which engine turns the reader's voice into words.
enum class VoiceEngineKind { none, sherpa, system, webspeech, simulated };

struct VoiceError {
    enum class Kind { micPermission, engine };
    Kind kind = Kind::engine;
    std::string message;

    bool operator==(const VoiceError&) const = default;
};

/// What the session hears from a running engine. Every handler runs on the window's thread.
struct VoiceHandlers {
    /// `confidence` has one entry per word, or none when the engine gives none (every word then
    /// counts as confident).
    std::function<void(const std::vector<std::string>& words,
                       const std::vector<WordConfidence>& confidence)>
        words;
    std::function<void(double rms)> level;
    std::function<void()> lost;
    /// The engine could not start; nothing is left running.
    std::function<void(const VoiceError&)> startFailed;
    /// The engine failed while running.
    std::function<void(const VoiceError&)> error;
};

struct VoiceStart {
    VoiceEngineKind kind = VoiceEngineKind::none;
    const std::vector<ScriptToken>* tokens = nullptr;
    std::string body;
    std::size_t cursor = 0;
    std::string language;
};

/// The prompter's one seam onto the speech engines, so that a session runs against a fake.
class IVoiceInput {
public:
    virtual ~IVoiceInput() = default;

    /// Starts listening; a failure arrives through `startFailed`, possibly later.
    virtual void start(const VoiceStart& what, VoiceHandlers handlers) = 0;
    virtual void stop() = 0;
    /// Gets the engine of `kind` ready ahead of `start` without waiting for it; failures are
    /// left for `start` to report.
    virtual void prepare(VoiceEngineKind kind) = 0;
    /// The prompter moved the cursor itself (the simulated speaker follows it).
    virtual void setPosition(std::size_t tokenIndex) = 0;
    /// Falls silent for `ms` (the simulated speaker; others ignore it).
    virtual void dropout(int ms) = 0;
};

} // namespace tellwave
