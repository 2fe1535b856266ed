#include "studio/recorderpreview.h"

#include "media/previewpicture.h"
#include "media/takerecorder.h"
#include "studio/recordercontroller.h"

#include <QPainter>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>

namespace tellwave {

namespace {
constexpr int kRefreshMs = 66;
} // namespace

RecorderPreview::RecorderPreview(QQuickItem* parent)
    : QQuickPaintedItem(parent)
    , m_timer(new QTimer(this))
    , m_scaler(std::make_unique<PreviewScaler>())
{
    m_timer->setInterval(kRefreshMs);
    connect(m_timer, &QTimer::timeout, this, &RecorderPreview::refresh);
    connect(this, &QQuickItem::visibleChanged, this, [this] {
        if (isVisible() && m_recorder) {
            m_timer->start();
        } else {
            m_timer->stop();
        }
    });
}

RecorderPreview::~RecorderPreview() = default;

void RecorderPreview::setRecorder(RecorderController* recorder)
{
    if (recorder == m_recorder) {
        return;
    }
    m_recorder = recorder;
    if (m_recorder && isVisible()) {
        m_timer->start();
    }
    emit recorderChanged();
}

void RecorderPreview::setScreen(bool screen)
{
    if (screen != m_screen) {
        m_screen = screen;
        m_shown.reset();
        emit recorderChanged();
    }
}

void RecorderPreview::refresh()
{
    TakeRecorder* recorder = m_recorder ? m_recorder->takeRecorder() : nullptr;
    if (!recorder) {
        return;
    }
    auto picture = m_screen ? recorder->latestScreenPicture() : recorder->latestCameraPicture();
    if (!picture || picture == m_shown) {
        return;
    }
    m_shown = picture;
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Large enough to cover the item once cropped to its shape.
    const double cover =
        std::max(width() * ratio / picture->width(), height() * ratio / picture->height());
    const int maxWidth = std::max(2, static_cast<int>(picture->width() * std::min(1.0, cover)));
    const int maxHeight = std::max(2, static_cast<int>(picture->height() * std::min(1.0, cover)));
    PreviewPicture scaled = m_scaler->scale(*picture, maxWidth, maxHeight);
    if (scaled.rgba.empty()) {
        return;
    }
    const bool first = m_image.isNull();
    m_image = QImage(scaled.width, scaled.height, QImage::Format_RGBA8888);
    for (int y = 0; y < scaled.height; ++y) {
        std::copy_n(scaled.rgba.data() + static_cast<std::ptrdiff_t>(y) * scaled.width * 4,
                    scaled.width * 4, m_image.scanLine(y));
    }
    if (first) {
        emit hasPictureChanged();
    }
    update();
}

void RecorderPreview::paint(QPainter* painter)
{
    if (m_image.isNull()) {
        return;
    }
    const QSizeF box = size();
    const QSizeF image = m_image.size();
    const double fit = std::max(box.width() / image.width(), box.height() / image.height());
    const QSizeF drawn = image * fit;
    const QRectF target((box.width() - drawn.width()) / 2, (box.height() - drawn.height()) / 2,
                        drawn.width(), drawn.height());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(target, m_image);
}

} // namespace tellwave
