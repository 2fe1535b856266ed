#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// The other seams of a prompter session: the microphone question, the screen lock, the voice
// pack and the report to the desk. Each has a plain implementation in the window and a fake in
// the tests.

namespace tellwave {

class IMicrophoneAccess {
public:
    virtual ~IMicrophoneAccess() = default;
    /// Opens the microphone and closes it again at once; `answer(true)` when that worked.
    virtual void request(std::function<void(bool granted)> answer) = 0;
    /// Whether the computer has a microphone at all.
    [[nodiscard]] virtual bool present() const { return true; }
};

class IScreenAwake {
public:
    virtual ~IScreenAwake() = default;
    /// Keeps the display on until `release`; a repeated hold replaces the previous one.
    virtual void hold() = 0;
    virtual void release() = 0;
};

class IVoicePackControl {
public:
    virtual ~IVoicePackControl() = default;
    virtual void download() = 0;
};

/// What the prompter tells the desk about itself.
struct LiveState {
    std::string scriptId;
    std::string title;
    std::string body;
    bool mirror = false;
    bool flip = false;
    std::size_t cursor = 0;
    std::size_t totalTokens = 0;
    std::size_t paragraph = 0;
    std::size_t paragraphs = 0;
    std::string mode;
    int wpm = 0;
    int fontSize = 0;
    std::string phase;
    std::int64_t elapsedMs = 0;
    std::int64_t readSeconds = 0;

    bool operator==(const LiveState&) const = default;
};

/// The `state` a `state` link message carries, in its documented field names.
[[nodiscard]] nlohmann::json liveStateToJson(const LiveState& state);

/// Connected by the remote-control work; the session reports `nullopt` when it closes.
class ILiveReporter {
public:
    virtual ~ILiveReporter() = default;
    virtual void report(const std::optional<LiveState>& state) = 0;
};

} // namespace tellwave
