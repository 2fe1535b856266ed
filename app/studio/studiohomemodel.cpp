#include "studio/studiohomemodel.h"

#include "shell/shellkeys.h"
#include "shell/windowcontext.h"
#include "store/localstore.h"
#include "studio/downloadsfolder.h"
#include "studio/studiorecordings.h"
#include "studio/studiostorageclient.h"
#include "studio/studiotexts.h"
#include "studio/takedownload.h"

#include <QDesktopServices>
#include <QUrl>

#include <filesystem>
#include <map>
#include <system_error>

namespace tellwave {

/// One load of the home: the lists, or the message that stands in their place.
struct StudioHomeLoad {
    std::string failure;
    StudioList<Take> takes;
    StudioList<Project> edits;
    std::optional<StudioUsage> usage;
};

namespace {

StudioHomeLoad loadHome(StudioDatabase& database)
{
    StudioHomeLoad load;
    auto takes = database.listTakes();
    if (!takes) {
        load.failure = takes.error();
        return load;
    }
    auto edits = database.listProjects();
    if (!edits) {
        load.failure = edits.error();
        return load;
    }
    load.takes = std::move(takes).value();
    load.edits = std::move(edits).value();
    // The figure is a nicety: the lists stand without it.
    if (auto usage = database.estimateStorage()) {
        load.usage = usage.value();
    }
    return load;
}

} // namespace

StudioHomeModel::StudioHomeModel(QObject* parent)
    : QObject(parent)
{}

void StudioHomeModel::setCtx(WindowContext* ctx)
{
    if (ctx == m_ctx) {
        return;
    }
    m_ctx = ctx;
    if (ctx) {
        Setup setup;
        setup.studio = &windowStudio(*ctx);
        setup.recordings = &StudioRecordings::instance();
        QPointer<WindowContext> window = ctx;
        setup.navigate = [window](const QString& address) {
            if (window) {
                window->navigate(address);
            }
        };
        setup.downloadsFolder = [] { return downloadsFolder(); };
        setup.showFolder = [](const QString& folder) {
            QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
        };
        const auto mode = ctx->store().readStored(shellkeys::kLastMode);
        setup.backAddress = mode.is_string() && mode.get<std::string>() == "prompter"
                                ? QStringLiteral("/prompter")
                                : QStringLiteral("/app");
        attach(std::move(setup));
        // Storage that could not be opened is tried again when the reader comes back.
        m_connections.push_back(connect(ctx, &WindowContext::activated, this, [this] {
            if (m_state == State::Failed) {
                reload();
            }
        }));
    }
    emit ctxChanged();
}

WindowContext* StudioHomeModel::ctx() const
{
    return m_ctx;
}

void StudioHomeModel::attach(Setup setup)
{
    for (const auto& connection : m_connections) {
        disconnect(connection);
    }
    m_connections.clear();
    m_setup = std::move(setup);
    if (m_setup.studio) {
        m_connections.push_back(connect(m_setup.studio, &StudioStorageClient::studioChanged, this,
                                        &StudioHomeModel::reload));
    }
    if (m_setup.recordings) {
        m_connections.push_back(connect(m_setup.recordings, &StudioRecordings::changed, this,
                                        &StudioHomeModel::refreshStates));
    }
    reload();
}

void StudioHomeModel::reload()
{
    if (!m_setup.studio) {
        return;
    }
    // One load at a time; changes while it runs ask for one more after it.
    if (m_loading) {
        m_loadAgain = true;
        return;
    }
    m_loading = true;
    QPointer<StudioHomeModel> self = this;
    m_setup.studio->call(loadHome, [self](StudioHomeLoad load) {
        if (self) {
            self->finishLoad(std::move(load));
        }
    });
}

void StudioHomeModel::finishLoad(StudioHomeLoad load)
{
    m_loading = false;
    if (!load.failure.empty()) {
        m_state = State::Failed;
        m_failure = QString::fromStdString(load.failure);
        m_usage.clear();
        m_unreadable = 0;
        m_takes.setTakes({});
        m_edits.setRows({});
    } else {
        m_state = State::Ready;
        m_failure.clear();
        m_usage = load.usage ? QString::fromStdString(formatSize(load.usage->used)) +
                                   QStringLiteral(" used on this device")
                             : QString();
        m_unreadable = load.takes.unreadable + load.edits.unreadable;
        std::map<std::string, QString> thumbs;
        for (const Take& take : load.takes.items) {
            thumbs[take.id] = studiotexts::thumbnailAddress(take.thumb);
        }
        std::vector<EditListModel::Row> rows;
        rows.reserve(load.edits.items.size());
        for (Project& edit : load.edits.items) {
            QString thumb;
            if (!edit.clips.empty()) {
                if (const auto found = thumbs.find(edit.clips.front().takeId);
                    found != thumbs.end()) {
                    thumb = found->second;
                }
            }
            rows.push_back({std::move(edit), std::move(thumb)});
        }
        // Takes that are gone are no longer being recovered.
        QSet<QString> recovering;
        for (const Take& take : load.takes.items) {
            const QString id = QString::fromStdString(take.id);
            if (m_recovering.contains(id)) {
                recovering.insert(id);
            }
        }
        m_recovering = recovering;
        m_takes.setTakes(std::move(load.takes.items));
        m_edits.setRows(std::move(rows));
        refreshStates();
    }
    emit changed();
    emit loaded();
    if (m_loadAgain) {
        m_loadAgain = false;
        reload();
    }
}

void StudioHomeModel::refreshStates()
{
    QSet<QString> recording;
    if (m_setup.recordings) {
        for (const Take& take : m_takes.takes()) {
            const QString id = QString::fromStdString(take.id);
            if (m_setup.recordings->isRecording(id)) {
                recording.insert(id);
            }
        }
    }
    m_takes.setStates(m_recovering, recording);
}

QString StudioHomeModel::unreadableNotice() const
{
    if (m_unreadable == 0) {
        return {};
    }
    return QStringLiteral("Some takes or edits saved on this device couldn’t be read, so they "
                          "aren’t listed. They’re left as they were.");
}

void StudioHomeModel::recover(const QString& takeId)
{
    const Take* take = m_takes.find(takeId);
    if (!m_setup.studio || !take || m_takes.actionOf(*take) != TakeListModel::Action::Recover) {
        return;
    }
    m_recovering.insert(takeId);
    refreshStates();
    QPointer<StudioHomeModel> self = this;
    const std::string id = takeId.toStdString();
    m_setup.studio->call([id](StudioDatabase& database) { return database.recoverTake(id); },
                         [self, takeId](const Result<std::optional<Take>>& result) {
                             if (!self) {
                                 return;
                             }
                             self->m_recovering.remove(takeId);
                             self->refreshStates();
                             if (!result) {
                                 self->showToast(QString::fromStdString(result.error()));
                             }
                         });
}

void StudioHomeModel::deleteTake(const QString& takeId)
{
    if (!m_setup.studio) {
        return;
    }
    QPointer<StudioHomeModel> self = this;
    const std::string id = takeId.toStdString();
    m_setup.studio->call([id](StudioDatabase& database) { return database.deleteTake(id); },
                         [self](const StudioDatabase::Done& done) {
                             if (self && !done) {
                                 self->showToast(QString::fromStdString(done.error()));
                             }
                         });
}

void StudioHomeModel::deleteEdit(const QString& editId)
{
    if (!m_setup.studio) {
        return;
    }
    QPointer<StudioHomeModel> self = this;
    const std::string id = editId.toStdString();
    m_setup.studio->call([id](StudioDatabase& database) { return database.deleteProject(id); },
                         [self](const StudioDatabase::Done& done) {
                             if (self && !done) {
                                 self->showToast(QString::fromStdString(done.error()));
                             }
                         });
}

void StudioHomeModel::edit(const QString& takeId)
{
    if (!m_setup.studio) {
        return;
    }
    QPointer<StudioHomeModel> self = this;
    const std::string id = takeId.toStdString();
    m_setup.studio->call([id](StudioDatabase& database) { return database.openTake(id); },
                         [self](const Result<std::optional<std::string>>& result) {
                             if (!self) {
                                 return;
                             }
                             if (!result) {
                                 self->showToast(QString::fromStdString(result.error()));
                             } else if (!result.value()) {
                                 self->showToast(
                                     QString::fromUtf8(studiomessages::noSuchTake.data(),
                                                       studiomessages::noSuchTake.size()));
                             } else if (self->m_setup.navigate) {
                                 self->m_setup.navigate(QStringLiteral("/studio/") +
                                                        QString::fromStdString(*result.value()));
                             }
                         });
}

void StudioHomeModel::download(const QString& takeId)
{
    if (!m_setup.studio || !m_setup.downloadsFolder) {
        return;
    }
    const QString folder = m_setup.downloadsFolder();
    if (folder.isEmpty()) {
        showToast(QStringLiteral("Couldn’t find your Downloads folder."));
        return;
    }
    QPointer<StudioHomeModel> self = this;
    const std::string id = takeId.toStdString();
    const std::filesystem::path target = folder.toStdString();
    m_setup.studio->call(
        [id, target](StudioDatabase& database) -> Result<std::vector<std::filesystem::path>> {
            // A new account may not have the folder yet; a browser would make it too.
            std::error_code error;
            if (!std::filesystem::exists(target, error)) {
                std::filesystem::create_directories(target, error);
            }
            if (auto problem = downloadFolderProblem(target)) {
                return Result<std::vector<std::filesystem::path>>::failure(*problem);
            }
            return downloadTake(database, id, target);
        },
        [self, folder](const Result<std::vector<std::filesystem::path>>& result) {
            if (!self) {
                return;
            }
            if (!result) {
                self->showToast(QString::fromStdString(result.error()));
                return;
            }
            const auto& paths = result.value();
            if (paths.empty()) {
                self->showToast(QStringLiteral(
                    "There was nothing to download: this take’s recording isn’t on this "
                    "device."));
                return;
            }
            self->showToast(studiotexts::savedLine(paths, folder), folder);
        });
}

void StudioHomeModel::showDownloads()
{
    if (!m_toastFolder.isEmpty() && m_setup.showFolder) {
        m_setup.showFolder(m_toastFolder);
    }
}

void StudioHomeModel::dismissToast()
{
    showToast({});
}

void StudioHomeModel::showToast(const QString& text, const QString& folder)
{
    m_toast = text;
    m_toastFolder = folder;
    emit toastChanged();
}

QString StudioHomeModel::deleteTakeQuestion(const QString& takeId) const
{
    const Take* take = m_takes.find(takeId);
    return studiotexts::deleteTakeQuestion(take ? QString::fromStdString(take->title) : QString());
}

QString StudioHomeModel::deleteEditQuestion(const QString& editId) const
{
    const Project* edit = m_edits.find(editId);
    return studiotexts::deleteEditQuestion(edit ? QString::fromStdString(edit->title) : QString());
}

} // namespace tellwave
