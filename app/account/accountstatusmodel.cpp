/*
 * Exposes a window's account state to QML: whether it is signed in, the email, the sync text and
 * two status dots. Setting the window context attaches the model to that window's session and
 * connects the session's sign-in and sync signals to changed. A 30-second timer also emits changed
 * while attached, so text computed from the session's clock is redrawn. Every getter reads the
 * session afresh and falls back to signed out, empty or offline while detached.
 */
#include "account/accountstatusmodel.h"

#include "account/accountsession.h"
#include "shell/windowcontext.h"

namespace tellwave {

namespace {

constexpr int kTickMs = 30000;

AccountStatusModel::Dot dotFor(AccountDot dot)
{
    // Any value other than online or reconnecting, offline included, maps to Offline.
    switch (dot) {
    case AccountDot::online:
        return AccountStatusModel::Dot::Online;
    case AccountDot::reconnecting:
        return AccountStatusModel::Dot::Reconnecting;
    case AccountDot::offline:
        break;
    }
    return AccountStatusModel::Dot::Offline;
}

} // namespace

AccountStatusModel::AccountStatusModel(QObject* parent)
    : QObject(parent)
{
    m_tick.setInterval(kTickMs);
    connect(&m_tick, &QTimer::timeout, this, &AccountStatusModel::changed);
}

AccountStatusModel::~AccountStatusModel() = default;

WindowContext* AccountStatusModel::ctx() const
{
    return m_ctx;
}

void AccountStatusModel::setCtx(WindowContext* ctx)
{
    // Setting the same context again does nothing and emits nothing.
    if (ctx == m_ctx) {
        return;
    }
    m_ctx = ctx;
    attach(ctx != nullptr ? &windowAccount(*ctx) : nullptr);
    emit ctxChanged();
}

void AccountStatusModel::attach(AccountSession* session)
{
    // The old connections are dropped before new ones are made, so switching windows never leaves
    // the model listening to two sessions.
    for (const auto& watch : std::as_const(m_watches)) {
        disconnect(watch);
    }
    m_watches.clear();
    m_session = session;
    if (session != nullptr) {
        m_watches << connect(session, &AccountSession::signInChanged, this,
                             &AccountStatusModel::changed);
        m_watches << connect(session, &AccountSession::syncStatusChanged, this,
                             &AccountStatusModel::changed);
        m_tick.start();
    } else {
        m_tick.stop();
    }
    // changed fires on every attach, a detach included, so bindings refresh at once instead of
    // waiting for the next tick.
    emit changed();
}

bool AccountStatusModel::signedIn() const
{
    return m_session != nullptr && m_session->signIn();
}

QString AccountStatusModel::email() const
{
    const auto signIn = m_session != nullptr ? m_session->signIn() : std::nullopt;
    return signIn ? QString::fromStdString(signIn->user.email) : QString();
}

QString AccountStatusModel::syncText() const
{
    if (m_session == nullptr) {
        return {};
    }
    return QString::fromStdString(
        syncStatusText(m_session->syncStatus(), m_session->waitingChanges(), m_session->now()));
}

AccountStatusModel::Dot AccountStatusModel::deskDot() const
{
    if (m_session == nullptr) {
        return Dot::Offline;
    }
    return dotFor(deskAccountDot(m_session->syncStatus(), m_session->waitingChanges()));
}

AccountStatusModel::Dot AccountStatusModel::prompterDot() const
{
    return m_session != nullptr ? dotFor(prompterAccountDot(m_session->syncStatus()))
                                : Dot::Offline;
}

void AccountStatusModel::signOut()
{
    if (m_session != nullptr) {
        m_session->signOut();
    }
}

} // namespace tellwave
