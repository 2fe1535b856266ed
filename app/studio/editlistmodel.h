#pragma once

#include "studio/studiorecords.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace tellwave {

/// The Studio home's edits, most recently changed first, each with the picture of its first
/// take.
class EditListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the Studio home")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        TitleRole,
        LineRole,
        ThumbRole,
    };

    struct Row {
        Project edit;
        /// The stored thumbnail of the take of its first clip, as an image address.
        QString thumb;
    };

    explicit EditListModel(QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
    [[nodiscard]] int count() const { return static_cast<int>(m_rows.size()); }

    void setRows(std::vector<Row> rows);
    [[nodiscard]] const Project* find(const QString& id) const;

signals:
    void countChanged();

private:
    std::vector<Row> m_rows;
};

} // namespace tellwave
