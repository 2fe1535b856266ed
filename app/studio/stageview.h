#pragma once

#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace tellwave {

class EditPageModel;

/// The editor's preview surface: the page's frame, scaled to the item and kept in shape.
class StageView : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("studio/editpagemodel.h")
    Q_PROPERTY(tellwave::EditPageModel* page READ page WRITE setPage NOTIFY pageChanged)

public:
    explicit StageView(QQuickItem* parent = nullptr);

    [[nodiscard]] EditPageModel* page() const;
    void setPage(EditPageModel* page);
    void paint(QPainter* painter) override;

signals:
    void pageChanged();

private:
    QPointer<EditPageModel> m_page;
    QMetaObject::Connection m_frameConnection;
};

} // namespace tellwave
