#include "prompter/keycommands.h"

#include "prompter/promptsession.h"

namespace tellwave {

KeyCommands::KeyCommands(PromptSession& session, ISessionClock& clock)
    : m_session(session)
    , m_topTimer(clock)
{}

bool KeyCommands::keyDown(const ButtonMap& map, const std::string& key, bool repeat,
                          bool commandHeld, bool typing)
{
    if (typing || commandHeld) {
        return false;
    }
    const std::optional<std::string> action = actionForKey(map, key);
    if (!action) {
        return false;
    }
    if (repeat) {
        return true;
    }
    if (*action == "toggle") {
        m_session.toggle();
    } else if (*action == "next") {
        m_session.nextParagraph();
    } else if (*action == "prev") {
        m_session.previousParagraph();
    } else if (*action == "faster") {
        m_session.faster();
    } else if (*action == "slower") {
        m_session.slower();
    } else if (*action == "top") {
        m_topKey = key;
        m_topTimer.start(holdTopMs, false, [this] {
            m_topKey.reset();
            m_session.setCursor(0);
        });
    }
    return true;
}

void KeyCommands::keyUp(const std::string& key)
{
    if (m_topKey && *m_topKey == key) {
        m_topTimer.stop();
        m_topKey.reset();
    }
}

} // namespace tellwave
