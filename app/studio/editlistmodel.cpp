#include "studio/editlistmodel.h"

#include "studio/studiotexts.h"

namespace tellwave {

EditListModel::EditListModel(QObject* parent)
    : QAbstractListModel(parent)
{}

int EditListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant EditListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const Row& row = m_rows[static_cast<std::size_t>(index.row())];
    switch (role) {
    case IdRole:
        return QString::fromStdString(row.edit.id);
    case TitleRole:
        return QString::fromStdString(row.edit.title);
    case LineRole:
        return studiotexts::editLine(row.edit);
    case ThumbRole:
        return row.thumb;
    default:
        return {};
    }
}

QHash<int, QByteArray> EditListModel::roleNames() const
{
    return {{IdRole, "editId"}, {TitleRole, "title"}, {LineRole, "line"}, {ThumbRole, "thumb"}};
}

void EditListModel::setRows(std::vector<Row> rows)
{
    const int before = count();
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    if (count() != before) {
        emit countChanged();
    }
}

const Project* EditListModel::find(const QString& id) const
{
    const std::string wanted = id.toStdString();
    for (const Row& row : m_rows) {
        if (row.edit.id == wanted) {
            return &row.edit;
        }
    }
    return nullptr;
}

} // namespace tellwave
