/*
 * Keeps the feedback form's state for QML and sends it through the window's account session.
 * setCtx works out the platform name and the pointer kind, then passes them with the session to
 * attach. The setters, send and sendAnother change fields, and each change is reported through the
 * one `changed` signal. send marks the form as sending; the session's answer then clears that and
 * sets either the error text or `sent`.
 */
#include "account/feedbackformmodel.h"

#include "account/accountsession.h"
#include "shell/windowcontext.h"

#include <QSysInfo>

namespace tellwave {

FeedbackFormModel::FeedbackFormModel(QObject* parent)
    : QObject(parent)
{}

FeedbackFormModel::~FeedbackFormModel() = default;

WindowContext* FeedbackFormModel::ctx() const
{
    return m_ctx;
}

void FeedbackFormModel::setCtx(WindowContext* ctx)
{
    if (ctx == m_ctx) {
        return;
    }
    m_ctx = ctx;
    if (ctx != nullptr) {
        // Inside a native mobile shell the platform's name; on a desktop, the system's.
        const QString platform = ctx->nativeMobile() ? ctx->platformName() : QSysInfo::kernelType();
        // A null window leaves the session attached before it in place.
        attach(&windowAccount(*ctx), ctx->platform().coarsePointer, platform);
    }
    emit ctxChanged();
}

void FeedbackFormModel::attach(AccountSession* session, bool coarsePointer,
                               const QString& appPlatform)
{
    // Dropped first so a second attach leaves only the new session's watch; that session's sign-in
    // state decides emailField.
    disconnect(m_signInWatch);
    m_session = session;
    m_coarsePointer = coarsePointer;
    m_appPlatform = appPlatform;
    if (session != nullptr) {
        m_signInWatch =
            connect(session, &AccountSession::signInChanged, this, &FeedbackFormModel::changed);
    }
    emit changed();
}

void FeedbackFormModel::setMessage(const QString& message)
{
    QString kept = message;
    // Lengths count UTF-16 units: with 5001 units, truncate keeps 5000, and if the 5000th is a
    // high surrogate the chop leaves 4999.
    if (kept.size() > maxLength()) {
        kept.truncate(maxLength());
        // Never half a character.
        if (kept.back().isHighSurrogate()) {
            kept.chop(1);
        }
    }
    if (kept != m_message) {
        m_message = kept;
    }
    // Told even when nothing changed, so a field holding more than maxLength characters shows the
    // shortened text.
    emit changed();
}

void FeedbackFormModel::setEmail(const QString& email)
{
    if (email != m_email) {
        m_email = email;
        emit changed();
    }
}

bool FeedbackFormModel::emailField() const
{
    return m_session == nullptr || !m_session->signIn();
}

bool FeedbackFormModel::canSend() const
{
    // A message of only spaces or line breaks cannot be sent, nor can anything without a session
    // or while a send is out.
    return !m_sending && !m_message.trimmed().isEmpty() && m_session != nullptr;
}

QString FeedbackFormModel::sendButton() const
{
    return m_sending ? QStringLiteral("Sending…") : QStringLiteral("Send feedback");
}

void FeedbackFormModel::send()
{
    if (!canSend()) {
        return;
    }
    m_sending = true;
    m_error.clear();
    emit changed();
    const QString device = QString::fromStdString(deviceDescription(
        m_coarsePointer, m_appPlatform.toStdString(), m_windowWidth, m_windowHeight));
    // Signed in, no reply address goes: the account says who wrote.
    const QString email = emailField() ? m_email : QString();
    m_session->sendFeedback(m_message, email, device, this,
                            [this](const std::optional<ServiceFailure>& failure) {
                                // Sending always ends here; a failure keeps the message so it can
                                // be sent again.
                                m_sending = false;
                                if (failure) {
                                    m_error = QString::fromStdString(feedbackErrorText(*failure));
                                } else {
                                    m_sent = true;
                                }
                                emit changed();
                            });
}

void FeedbackFormModel::sendAnother()
{
    m_message.clear();
    m_error.clear();
    m_sent = false;
    emit changed();
}

} // namespace tellwave
