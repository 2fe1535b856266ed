/*
 * Opens the take named by the window's takeId parameter once a window context is set. On success
 * it replaces the window's address with the edit's, and otherwise it records why it failed. The
 * window is held by a QPointer, so the replacement is skipped if the window has gone.
 */
#include "studio/opentakemodel.h"

#include "shell/windowcontext.h"
#include "studio/studiostorageclient.h"

namespace tellwave {

OpenTakeModel::OpenTakeModel(QObject* parent)
    : QObject(parent)
{}

WindowContext* OpenTakeModel::ctx() const
{
    return m_ctx;
}

void OpenTakeModel::setCtx(WindowContext* ctx)
{
    // Setting the same context again does not reopen the take.
    if (ctx == m_ctx) {
        return;
    }
    m_ctx = ctx;
    if (ctx) {
        QPointer<WindowContext> window = ctx;
        open(windowStudio(*ctx), ctx->params().value(QStringLiteral("takeId")).toString(),
             [window](const QString& address) {
                 if (window) {
                     window->replace(address);
                 }
             });
    }
    emit ctxChanged();
}

void OpenTakeModel::open(StudioStorageClient& studio, const QString& takeId,
                         std::function<void(const QString&)> replace)
{
    QPointer<OpenTakeModel> self = this;
    const std::string id = takeId.toStdString();
    studio.call([id](StudioDatabase& database) { return database.openTake(id); },
                [self, replace = std::move(replace)](Result<std::optional<std::string>> result) {
                    if (!self) {
                        return;
                    }
                    // A successful call with no edit shows the no-such-take message. A failed call
                    // shows its own error.
                    if (result && result.value()) {
                        replace(QStringLiteral("/studio/") +
                                QString::fromStdString(*result.value()));
                        return;
                    }
                    self->m_failed = true;
                    self->m_message = QString::fromStdString(
                        result ? std::string(studiomessages::noSuchTake) : result.error());
                    emit self->changed();
                });
}

} // namespace tellwave
