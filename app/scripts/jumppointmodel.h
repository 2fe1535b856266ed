#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace tellwave {

/// The editor's jump points, one excerpt per paragraph (its number is the row's). An edit touches
/// one or two paragraphs, so a new list only tells the view about the rows between the unchanged
/// head and tail.
class JumpPointModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The editor owns its jump points.")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { ExcerptRole = Qt::UserRole + 1 };

    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] int count() const { return static_cast<int>(m_excerpts.size()); }
    [[nodiscard]] const std::vector<QString>& excerpts() const { return m_excerpts; }
    void setExcerpts(std::vector<QString> excerpts);

signals:
    void countChanged();

private:
    std::vector<QString> m_excerpts;
};

} // namespace tellwave
