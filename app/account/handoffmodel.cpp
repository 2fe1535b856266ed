/*
 * Claims the address's `code` on the window's account session as soon as the window is set;
 * success replaces the page with the start, otherwise `failed` is raised.
 */
#include "account/handoffmodel.h"

#include "account/accountsession.h"
#include "shell/windowcontext.h"

namespace tellwave {

HandoffModel::HandoffModel(QObject* parent)
    : QObject(parent)
{}

WindowContext* HandoffModel::ctx() const
{
    return m_ctx;
}

void HandoffModel::setCtx(WindowContext* ctx)
{
    if (ctx == m_ctx) {
        return;
    }
    m_ctx = ctx;
    emit ctxChanged();
    if (ctx == nullptr) {
        return;
    }
    const QString code = ctx->query().value(QStringLiteral("code")).toString();
    windowAccount(*ctx).claimHandoff(code, this, [this](bool signedIn) {
        // The window may be gone by the time the answer comes; the pointer then reads null and
        // failure is shown.
        if (signedIn && m_ctx != nullptr) {
            m_ctx->replace(QStringLiteral("/"));
            return;
        }
        m_failed = true;
        emit failedChanged();
    });
}

void HandoffModel::openStart()
{
    if (m_ctx != nullptr) {
        m_ctx->navigate(QStringLiteral("/"));
    }
}

} // namespace tellwave
