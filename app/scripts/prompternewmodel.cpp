/*
 * Backs the prompter's quick new script form: its title and body fields, the live count line and
 * the save. Setting the window context attaches that window's library. Without a library, save
 * does nothing and returns an empty string.
 */
#include "scripts/prompternewmodel.h"

#include "library/libraryrules.h"
#include "scripts/scriptlibrary.h"
#include "scripts/scriptsmodule.h"
#include "shell/screenmap.h"
#include "shell/windowcontext.h"
#include "text/readtime.h"
#include "text/scripttext.h"
#include "util/format.h"

namespace tellwave {

PrompterNewModel::PrompterNewModel(QObject* parent)
    : QObject(parent)
{}

void PrompterNewModel::attach(std::shared_ptr<ScriptLibrary> library)
{
    m_library = std::move(library);
}

void PrompterNewModel::setCtx(WindowContext* ctx)
{
    if (ctx == m_ctx) {
        return;
    }
    m_ctx = ctx;
    if (m_ctx) {
        attach(windowLibrary(*m_ctx));
    }
    emit ctxChanged();
}

void PrompterNewModel::setTitle(const QString& title)
{
    // Truncates rather than rejects: a longer title keeps its first kMaxTitleLength UTF-16 units,
    // and setting the same truncated text again emits nothing.
    const QString limited = title.left(kMaxTitleLength);
    if (limited == m_title) {
        return;
    }
    m_title = limited;
    emit titleChanged();
}

void PrompterNewModel::setBody(const QString& body)
{
    if (body == m_body) {
        return;
    }
    m_body = body;
    emit bodyChanged();
}

QString PrompterNewModel::countText() const
{
    const ScriptStats stats = scriptStats(m_body.toStdString());
    const auto words = static_cast<std::int64_t>(stats.words);
    return QString::fromStdString(
        formatCount(words) + " words · " +
        formatReadTime(static_cast<double>(readSeconds(words, kStandardWpm))) + " to read");
}

bool PrompterNewModel::canSave() const
{
    return !trimmed(m_body.toStdString()).empty();
}

QString PrompterNewModel::save(bool prompt)
{
    if (!m_library || !canSave()) {
        return {};
    }
    const Script script =
        m_library->createPrompterScript(m_title.toStdString(), m_body.toStdString());
    // The script is created before the destination is chosen, so both choices save it.
    if (!prompt) {
        return QStringLiteral("/prompter");
    }
    return QStringLiteral("/prompter/play/") + QString::fromStdString(encodePathSegment(script.id));
}

} // namespace tellwave
