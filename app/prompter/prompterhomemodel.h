#pragma once

#include "library/script.h"
#include "util/format.h"

#include <QAbstractListModel>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <vector>

namespace tellwave {

class LocalStore;
class WindowContext;

/// The prompter home (`/prompter`): the device's scripts newest first, narrowed by the search,
/// the preview of the selected one, the unfinished take and the status line.
class PrompterHomeModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("shell/windowcontext.h")
    Q_PROPERTY(tellwave::WindowContext* ctx READ ctx WRITE setCtx NOTIFY ctxChanged)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY changed)
    Q_PROPERTY(int selected READ selected WRITE setSelected NOTIFY changed)
    Q_PROPERTY(int scriptCount READ scriptCount NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    Q_PROPERTY(bool offline READ offline NOTIFY changed)
    Q_PROPERTY(QString offlineLine READ offlineLine NOTIFY changed)
    Q_PROPERTY(QString previewLine READ previewLine NOTIFY changed)
    Q_PROPERTY(QString previewTitle READ previewTitle NOTIFY changed)
    Q_PROPERTY(QString previewId READ previewId NOTIFY changed)
    Q_PROPERTY(QVariantList previewParagraphs READ previewParagraphs NOTIFY changed)
    Q_PROPERTY(QString previewNote READ previewNote NOTIFY changed)
    Q_PROPERTY(bool hasUnfinished READ hasUnfinished NOTIFY changed)
    Q_PROPERTY(QString unfinishedLabel READ unfinishedLabel NOTIFY changed)
    Q_PROPERTY(QString unfinishedTitle READ unfinishedTitle NOTIFY changed)
    Q_PROPERTY(QString unfinishedId READ unfinishedId NOTIFY changed)

public:
    enum Role { IdRole = Qt::UserRole + 1, TitleRole, FolderRole, WhenRole, SizeRole };

    explicit PrompterHomeModel(QObject* parent = nullptr);
    ~PrompterHomeModel() override;

    /// Tests and snapshots: a store, the clock and the local time zone.
    void attach(std::shared_ptr<LocalStore> store, std::function<std::int64_t()> now,
                UtcOffsetAt offsetAt);

    [[nodiscard]] WindowContext* ctx() const { return m_ctx; }
    void setCtx(WindowContext* ctx);
    [[nodiscard]] QString search() const { return m_search; }
    void setSearch(const QString& search);
    [[nodiscard]] int selected() const { return m_selected; }
    void setSelected(int row);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] int scriptCount() const { return static_cast<int>(m_all.size()); }
    [[nodiscard]] QString emptyText() const;
    /// Paired, and the desk is not connected.
    [[nodiscard]] bool offline() const;
    [[nodiscard]] QString offlineLine() const;
    [[nodiscard]] QString previewLine() const;
    [[nodiscard]] QString previewTitle() const;
    [[nodiscard]] QString previewId() const;
    /// The first four paragraphs as rich text, directions set apart.
    [[nodiscard]] QVariantList previewParagraphs() const;
    [[nodiscard]] QString previewNote() const;
    [[nodiscard]] bool hasUnfinished() const { return m_unfinished.has_value(); }
    [[nodiscard]] QString unfinishedLabel() const;
    [[nodiscard]] QString unfinishedTitle() const;
    [[nodiscard]] QString unfinishedId() const;

    /// The rows shown, for tests.
    [[nodiscard]] const std::vector<Script>& shown() const { return m_shown; }

signals:
    void ctxChanged();
    void changed();

private:
    struct Unfinished {
        std::string id;
        std::string title;
        std::int64_t elapsedMs = 0;
    };

    void reload();
    void filter();
    [[nodiscard]] const Script* previewed() const;

    [[nodiscard]] bool paired() const;

    WindowContext* m_ctx = nullptr;
    QMetaObject::Connection m_linkConnection;
    std::shared_ptr<LocalStore> m_store;
    std::function<std::int64_t()> m_now;
    UtcOffsetAt m_offsetAt;
    QString m_search;
    int m_selected = -1;
    std::vector<Script> m_all;
    std::vector<Script> m_shown;
    std::optional<Unfinished> m_unfinished;
    std::vector<std::function<void()>> m_unsubscribe;
};

} // namespace tellwave
