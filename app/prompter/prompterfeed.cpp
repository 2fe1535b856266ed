#include "prompter/prompterfeed.h"

#include "shell/windowcontext.h"

#include <utility>

namespace tellwave {

PrompterFeed::PrompterFeed(QObject* parent)
    : QObject(parent)
{}

PrompterFeed::PrompterFeed(WindowContext& /*window*/)
    : PrompterFeed(static_cast<QObject*>(nullptr))
{}

void PrompterFeed::open(Script script, std::function<void()> endTake)
{
    if (m_open) {
        close();
    }
    m_open = true;
    m_script = std::move(script);
    m_phase = QStringLiteral("idle");
    m_cursor = 0;
    m_endTake = std::move(endTake);
    emit opened();
}

void PrompterFeed::setPhase(const QString& phase)
{
    if (!m_open || phase == m_phase) {
        return;
    }
    const QString previous = std::exchange(m_phase, phase);
    emit phaseChanged(m_phase, previous);
}

void PrompterFeed::setCursor(qint64 tokenIndex)
{
    if (!m_open || tokenIndex == m_cursor) {
        return;
    }
    m_cursor = tokenIndex;
    emit cursorChanged(tokenIndex);
}

void PrompterFeed::hear(const QStringList& words, const QList<qint64>& instants)
{
    if (m_open && !words.isEmpty()) {
        emit heard(words, instants);
    }
}

void PrompterFeed::close()
{
    if (!m_open) {
        return;
    }
    m_open = false;
    m_endTake = nullptr;
    emit closed();
    m_phase = QStringLiteral("idle");
}

void PrompterFeed::endTake()
{
    if (m_open && m_endTake) {
        // The screen may close in answer; keep the call alive until it returns.
        const auto end = m_endTake;
        end();
    }
}

PrompterFeed& windowPrompterFeed(WindowContext& window)
{
    return window.slot<PrompterFeed>();
}

} // namespace tellwave
