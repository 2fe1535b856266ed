#include "prompter/deskcommands.h"

#include "prompter/promptsession.h"
#include "util/percent.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>

namespace tellwave {

using Json = nlohmann::json;
using Phase = PromptSession::Phase;

DeskCommands::DeskCommands(PromptSession& session, std::function<void()> chooseVoice,
                           std::function<void(const std::string&)> navigate)
    : m_session(session)
    , m_chooseVoice(std::move(chooseVoice))
    , m_navigate(std::move(navigate))
{}

void DeskCommands::command(const Json& command)
{
    if (!command.is_object() || !command.contains("action") || !command["action"].is_string()) {
        return;
    }
    const std::string action = command["action"].get<std::string>();
    auto number = [&](const char* name) -> std::optional<std::int64_t> {
        const auto found = command.find(name);
        if (found == command.end() || !found->is_number()) {
            return std::nullopt;
        }
        const double value = found->get<double>();
        if (!std::isfinite(value) || std::fabs(value) > 1e9) {
            return std::nullopt;
        }
        return std::llround(value);
    };
    if (action == "golive") {
        const auto id = command.find("scriptId");
        if (id == command.end() || !id->is_string()) {
            return;
        }
        if (id->get<std::string>() != m_session.scriptId()) {
            if (m_navigate) {
                // An id may hold any text, so it is encoded as a path segment.
                m_navigate("/prompter/play/" + percentEncoded(id->get<std::string>(), false) +
                           "?golive=1");
            }
        } else if (m_session.phase() == Phase::paused) {
            m_session.resume();
        } else {
            m_session.start();
        }
    } else if (action == "toggle") {
        m_session.toggle();
    } else if (action == "jump") {
        if (const auto paragraph = number("paragraph")) {
            m_session.jumpToParagraph(*paragraph);
        }
    } else if (action == "mode") {
        const auto mode = command.find("mode");
        if (mode != command.end() && *mode == "voice") {
            m_chooseVoice();
        } else if (mode != command.end() && *mode == "auto") {
            m_session.pressAuto();
        }
    } else if (action == "wpm") {
        if (const auto wpm = number("wpm")) {
            m_session.setPace(static_cast<int>(*wpm));
        }
    } else if (action == "size") {
        if (const auto size = number("fontSize")) {
            m_session.setTextSize(static_cast<int>(*size));
        }
    } else if (action == "end") {
        m_session.end();
    }
}

void DeskCommands::hubPhase(const std::string& phase)
{
    if (phase == "countdown" || phase == "live") {
        if (m_session.phase() == Phase::paused) {
            m_session.resume();
        } else {
            m_session.start();
        }
    } else if (phase == "paused") {
        if (m_session.phase() == Phase::live) {
            m_session.pause();
        }
    } else if (m_session.phase() == Phase::countdown) {
        // Toggling a countdown cancels it.
        m_session.toggle();
    } else {
        m_session.end();
    }
}

} // namespace tellwave
