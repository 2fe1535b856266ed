/*
 * Test doubles for the prompter session's ports: each one counts or records its calls in public
 * fields and answers from public fields a test sets beforehand. FakeVoiceInput keeps the handlers
 * from its last start, so say, level and fail push words, levels and errors into the session at
 * once, as if an engine had heard them. FakeMicrophone answers each request at once with grant,
 * and the others only record.
 */
#pragma once

#include "prompter/ivoiceinput.h"
#include "prompter/sessionports.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tellwave {

/// An engine that hears what the test says, when it says it.
class FakeVoiceInput final : public IVoiceInput {
public:
    // Records the request and its token count, zero when no tokens are given. With failWith set,
    // the start failure is reported from inside start and running ends false, though the handlers
    // are still kept for later calls.
    void start(const VoiceStart& what, VoiceHandlers handlers) override
    {
        ++starts;
        running = true;
        started = what;
        tokensAtStart = what.tokens ? what.tokens->size() : 0;
        m_handlers = std::move(handlers);
        if (failWith) {
            running = false;
            m_handlers.startFailed(*failWith);
        }
    }
    void stop() override
    {
        ++stops;
        running = false;
    }
    void prepare(VoiceEngineKind kind) override { prepared.push_back(kind); }
    void setPosition(std::size_t tokenIndex) override { positions.push_back(tokenIndex); }
    void dropout(int ms) override { dropouts.push_back(ms); }

    // Without confidence values an empty list is passed, as a real engine does.
    void say(std::vector<std::string> words) { m_handlers.words(words, {}); }
    void say(std::vector<std::string> words, std::vector<WordConfidence> confidence)
    {
        m_handlers.words(words, confidence);
    }
    void level(double rms) { m_handlers.level(rms); }
    void fail(VoiceError error) { m_handlers.error(error); }

    int starts = 0;
    int stops = 0;
    bool running = false;
    VoiceStart started;
    std::size_t tokensAtStart = 0;
    std::optional<VoiceError> failWith;
    std::vector<VoiceEngineKind> prepared;
    std::vector<std::size_t> positions;
    std::vector<int> dropouts;

private:
    VoiceHandlers m_handlers;
};

class FakeMicrophone final : public IMicrophoneAccess {
public:
    // The answer comes back synchronously, before request returns.
    void request(std::function<void(bool)> answer) override
    {
        ++requests;
        answer(grant);
    }
    [[nodiscard]] bool present() const override { return plugged; }
    bool grant = true;
    bool plugged = true;
    int requests = 0;
};

class FakeScreenAwake final : public IScreenAwake {
public:
    void hold() override
    {
        ++holds;
        held = true;
    }
    // Only hold is counted, so holds shows how often the screen lock was asked for, while held
    // shows the current state.
    void release() override { held = false; }
    bool held = false;
    int holds = 0;
};

class FakeVoicePack final : public IVoicePackControl {
public:
    void download() override { ++downloads; }
    int downloads = 0;
};

class FakeReporter final : public ILiveReporter {
public:
    // Each report is appended in order, empty ones included, so a test can see a live state being
    // cleared.
    void report(const std::optional<LiveState>& state) override { reports.push_back(state); }
    std::vector<std::optional<LiveState>> reports;
};

} // namespace tellwave
