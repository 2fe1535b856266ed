#pragma once

#include "../store/fakekeyvaluefile.h"
#include "fakes.h"
#include "prompter/promptsession.h"
#include "prompter/virtualclock.h"
#include "store/localstore.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tellwave {

/// What a prompter session runs against in a test: a store in memory, a clock in virtual time and
/// a fake at every seam. A test changes the setup `setup` returns (another clock or engine, say)
/// before it opens the session.
struct SessionRig {
    SessionRig() = default;
    explicit SessionRig(std::int64_t now)
        : clock(now)
    {}

    /// The rig's fakes, engines and voice pack behind a session on one script.
    [[nodiscard]] PromptSession::Setup setup(const std::string& scriptId, const std::string& title,
                                             const std::string& body)
    {
        PromptSession::Setup setup;
        setup.store = store;
        setup.clock = &clock;
        setup.voice = &voice;
        setup.microphone = &microphone;
        setup.awake = &awake;
        setup.voicePack = &pack;
        setup.reporter = &reporter;
        setup.navigate = [this](const std::string& address) { navigated.push_back(address); };
        setup.dropQuery = [this] { ++droppedQuery; };
        setup.scriptId = scriptId;
        setup.title = title;
        setup.body = body;
        setup.engines = engines;
        setup.pack = packView;
        return setup;
    }

    std::shared_ptr<FakeKeyValueFile> file = std::make_shared<FakeKeyValueFile>();
    std::shared_ptr<LocalStore> store =
        std::make_shared<LocalStore>(file, [](const StoreChange&) {});
    VirtualClock clock;
    FakeVoiceInput voice;
    FakeMicrophone microphone;
    FakeScreenAwake awake;
    FakeVoicePack pack;
    FakeReporter reporter;
    std::vector<std::string> navigated;
    int droppedQuery = 0;
    PromptSession::EngineInputs engines{.devSimulatedVoice = true};
    VoicePackView packView;
};

} // namespace tellwave
