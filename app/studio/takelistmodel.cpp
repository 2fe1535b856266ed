#include "studio/takelistmodel.h"

#include "studio/studiotexts.h"

namespace tellwave {

TakeListModel::TakeListModel(QObject* parent)
    : QAbstractListModel(parent)
{}

int TakeListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant TakeListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const Take& take = m_takes[static_cast<std::size_t>(index.row())];
    switch (role) {
    case IdRole:
        return QString::fromStdString(take.id);
    case TitleRole:
        return QString::fromStdString(take.title);
    case TagRole:
        return studiotexts::takeTag(take);
    case LineRole:
        return studiotexts::takeLine(take);
    case ThumbRole:
        return studiotexts::thumbnailAddress(take.thumb);
    case ActionRole:
        return static_cast<int>(actionOf(take));
    default:
        return {};
    }
}

QHash<int, QByteArray> TakeListModel::roleNames() const
{
    return {{IdRole, "takeId"}, {TitleRole, "title"}, {TagRole, "tag"},
            {LineRole, "line"}, {ThumbRole, "thumb"}, {ActionRole, "action"}};
}

void TakeListModel::setTakes(std::vector<Take> takes)
{
    const int before = count();
    beginResetModel();
    m_takes = std::move(takes);
    endResetModel();
    if (count() != before) {
        emit countChanged();
    }
}

void TakeListModel::setStates(QSet<QString> recovering, QSet<QString> recording)
{
    std::vector<Action> before;
    before.reserve(m_takes.size());
    for (const Take& take : m_takes) {
        before.push_back(actionOf(take));
    }
    m_recovering = std::move(recovering);
    m_recording = std::move(recording);
    for (std::size_t row = 0; row < m_takes.size(); ++row) {
        if (actionOf(m_takes[row]) != before[row]) {
            const QModelIndex at = index(static_cast<int>(row));
            emit dataChanged(at, at, {ActionRole});
        }
    }
}

const Take* TakeListModel::find(const QString& id) const
{
    const std::string wanted = id.toStdString();
    for (const Take& take : m_takes) {
        if (take.id == wanted) {
            return &take;
        }
    }
    return nullptr;
}

TakeListModel::Action TakeListModel::actionOf(const Take& take) const
{
    if (!take.isRecording()) {
        return Action::Ready;
    }
    const QString id = QString::fromStdString(take.id);
    if (m_recording.contains(id)) {
        return Action::Recording;
    }
    return m_recovering.contains(id) ? Action::Recovering : Action::Recover;
}

} // namespace tellwave
