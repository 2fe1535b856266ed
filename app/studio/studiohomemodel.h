#pragma once

#include "studio/editlistmodel.h"
#include "studio/takelistmodel.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace tellwave {

class StudioRecordings;
struct StudioHomeLoad;
class StudioStorageClient;
class WindowContext;

/// The Studio home: the takes and edits on this device, what the studio uses of the disk, and
/// the take rows' actions (recover, edit, download, delete). Everything reaches the disk
/// through the storage thread; the lists load again whenever takes or edits change.
class StudioHomeModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("shell/windowcontext.h")
    Q_PROPERTY(tellwave::WindowContext* ctx READ ctx WRITE setCtx NOTIFY ctxChanged)
    Q_PROPERTY(State state READ state NOTIFY changed)
    Q_PROPERTY(QString failure READ failure NOTIFY changed)
    Q_PROPERTY(QString usage READ usage NOTIFY changed)
    Q_PROPERTY(QString unreadableNotice READ unreadableNotice NOTIFY changed)
    Q_PROPERTY(QString backAddress READ backAddress NOTIFY changed)
    Q_PROPERTY(tellwave::TakeListModel* takes READ takes CONSTANT)
    Q_PROPERTY(tellwave::EditListModel* edits READ edits CONSTANT)
    Q_PROPERTY(QString toast READ toast NOTIFY toastChanged)
    Q_PROPERTY(bool toastShowsFolder READ toastShowsFolder NOTIFY toastChanged)

public:
    enum class State { Loading, Ready, Failed };
    Q_ENUM(State)

    struct Setup {
        StudioStorageClient* studio = nullptr;
        /// The takes this program is recording now.
        StudioRecordings* recordings = nullptr;
        /// Opens another address in the window.
        std::function<void(const QString&)> navigate;
        /// The user's Downloads folder.
        std::function<QString()> downloadsFolder;
        /// Shows a folder in the file manager.
        std::function<void(const QString&)> showFolder;
        /// Where "‹ Back" leads.
        QString backAddress = QStringLiteral("/app");
    };

    explicit StudioHomeModel(QObject* parent = nullptr);

    /// Starts loading; tests give their own studio and folders.
    void attach(Setup setup);
    [[nodiscard]] WindowContext* ctx() const;
    void setCtx(WindowContext* ctx);

    [[nodiscard]] State state() const { return m_state; }
    [[nodiscard]] QString failure() const { return m_failure; }
    /// "1.2 GB used on this device", or empty when the figure is unknown.
    [[nodiscard]] QString usage() const { return m_usage; }
    /// One line when some stored takes or edits could not be read; empty otherwise.
    [[nodiscard]] QString unreadableNotice() const;
    [[nodiscard]] int unreadable() const { return m_unreadable; }
    [[nodiscard]] QString backAddress() const { return m_setup.backAddress; }
    [[nodiscard]] TakeListModel* takes() { return &m_takes; }
    [[nodiscard]] EditListModel* edits() { return &m_edits; }
    [[nodiscard]] QString toast() const { return m_toast; }
    [[nodiscard]] bool toastShowsFolder() const { return !m_toastFolder.isEmpty(); }

    /// Loads the lists and the figure again (the storage opens again after a failure).
    Q_INVOKABLE void reload();
    Q_INVOKABLE void recover(const QString& takeId);
    Q_INVOKABLE void deleteTake(const QString& takeId);
    Q_INVOKABLE void deleteEdit(const QString& editId);
    /// Opens the take's edit (made when it has none).
    Q_INVOKABLE void edit(const QString& takeId);
    /// Writes the take's files into the Downloads folder, then says where.
    Q_INVOKABLE void download(const QString& takeId);
    Q_INVOKABLE void showDownloads();
    Q_INVOKABLE void dismissToast();
    [[nodiscard]] Q_INVOKABLE QString deleteTakeQuestion(const QString& takeId) const;
    [[nodiscard]] Q_INVOKABLE QString deleteEditQuestion(const QString& editId) const;

signals:
    void ctxChanged();
    void changed();
    void toastChanged();
    /// A load finished (lists shown, or the failure).
    void loaded();

private:
    void finishLoad(StudioHomeLoad load);
    void refreshStates();
    void showToast(const QString& text, const QString& folder = {});

    QPointer<WindowContext> m_ctx;
    Setup m_setup;
    TakeListModel m_takes;
    EditListModel m_edits;
    State m_state = State::Loading;
    QString m_failure;
    QString m_usage;
    int m_unreadable = 0;
    bool m_loading = false;
    bool m_loadAgain = false;
    QSet<QString> m_recovering;
    QString m_toast;
    QString m_toastFolder;
    std::vector<QMetaObject::Connection> m_connections;
};

} // namespace tellwave
