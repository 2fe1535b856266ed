#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace tellwave {

class PromptSession;

/// The desk's commands and the crew hub's phases, turned into the session's own operations.
/// Malformed commands are ignored: they come from another device.
class DeskCommands {
public:
    /// `chooseVoice` switches to voice following without asking for the microphone;
    /// `navigate` opens another address in the window and may be empty.
    DeskCommands(PromptSession& session, std::function<void()> chooseVoice,
                 std::function<void(const std::string&)> navigate);

    void command(const nlohmann::json& command);
    void hubPhase(const std::string& phase);

private:
    PromptSession& m_session;
    std::function<void()> m_chooseVoice;
    std::function<void(const std::string&)> m_navigate;
};

} // namespace tellwave
