#pragma once

#include "studio/studiorecords.h"

#include <QAbstractListModel>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace tellwave {

/// The Studio home's takes, newest first, each with the action its row offers.
class TakeListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the Studio home")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    /// What a row offers besides Delete.
    enum class Action {
        Recover,    ///< left in "recording" by a recording that is not running
        Recovering, ///< being recovered
        Recording,  ///< being recorded by this program
        Ready,      ///< Edit and Download
    };
    Q_ENUM(Action)

    enum Role {
        IdRole = Qt::UserRole + 1,
        TitleRole,
        TagRole,
        LineRole,
        ThumbRole,
        ActionRole,
    };

    explicit TakeListModel(QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
    [[nodiscard]] int count() const { return static_cast<int>(m_takes.size()); }

    void setTakes(std::vector<Take> takes);
    /// Which takes are being recovered and which recorded; rows whose action changes are told.
    void setStates(QSet<QString> recovering, QSet<QString> recording);
    [[nodiscard]] const Take* find(const QString& id) const;
    [[nodiscard]] Action actionOf(const Take& take) const;
    [[nodiscard]] const std::vector<Take>& takes() const { return m_takes; }

signals:
    void countChanged();

private:
    std::vector<Take> m_takes;
    QSet<QString> m_recovering;
    QSet<QString> m_recording;
};

} // namespace tellwave
