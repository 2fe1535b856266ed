#include "studio/editpagemodel.h"

#include "shell/windowcontext.h"
#include "studio/studiostorageclient.h"

namespace tellwave {

EditPageModel::EditPageModel(QObject* parent)
    : QObject(parent)
{}

WindowContext* EditPageModel::ctx() const
{
    return m_ctx;
}

void EditPageModel::setCtx(WindowContext* ctx)
{
    if (ctx == m_ctx) {
        return;
    }
    m_ctx = ctx;
    if (ctx) {
        load(windowStudio(*ctx), ctx->routeId());
    }
    emit ctxChanged();
}

void EditPageModel::load(StudioStorageClient& studio, const QString& editId)
{
    QPointer<EditPageModel> self = this;
    const std::string id = editId.toStdString();
    studio.call([id](StudioDatabase& database) { return database.getProject(id); },
                [self](Result<std::optional<Project>> result) {
                    if (!self) {
                        return;
                    }
                    if (result && result.value()) {
                        self->m_state = State::Found;
                        self->m_title = QString::fromStdString(result.value()->title);
                    } else {
                        self->m_state = State::Missing;
                        self->m_message = result ? QStringLiteral("That edit isn’t on this device.")
                                                 : QString::fromStdString(result.error());
                    }
                    emit self->changed();
                });
}

} // namespace tellwave
