#include "studio/stageview.h"

#include "studio/editpagemodel.h"

#include <QPainter>

namespace tellwave {

StageView::StageView(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setOpaquePainting(true);
}

EditPageModel* StageView::page() const
{
    return m_page;
}

void StageView::setPage(EditPageModel* page)
{
    if (page == m_page) {
        return;
    }
    disconnect(m_frameConnection);
    m_page = page;
    if (page) {
        m_frameConnection = connect(page, &EditPageModel::frameChanged, this, [this] { update(); });
    }
    update();
    emit pageChanged();
}

void StageView::paint(QPainter* painter)
{
    painter->fillRect(boundingRect(), Qt::black);
    if (!m_page || m_page->frame().isNull()) {
        return;
    }
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(boundingRect(), m_page->frame());
}

} // namespace tellwave
