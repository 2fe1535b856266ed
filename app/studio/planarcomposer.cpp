#include "studio/planarcomposer.h"

#include <QPainter>

#include <algorithm>

namespace tellwave {

bool PlanarComposer::drawOver(const PicturePlanes& picture, const FrameDescription& frame,
                              CaptionLayouts& captions)
{
    const int width = picture.width;
    const int height = picture.height;
    const ConstPicturePlanes source{
        {picture.data[0], picture.data[1], picture.data[2]}, picture.stride, width, height};
    // Even areas: a chroma sample stands for two by two pixels.
    for (const QRect& area : areasOverMain(width, height, frame, captions, 2)) {
        if (m_area.width() < area.width() || m_area.height() < area.height()) {
            m_area = QImage(std::max(m_area.width(), area.width()),
                            std::max(m_area.height(), area.height()), QImage::Format_RGB32);
        }
        const PictureArea at{area.x(), area.y(), area.width(), area.height()};
        const int stride = int(m_area.bytesPerLine());
        if (!areaToBgra(source, at, m_area.bits(), stride)) {
            return false;
        }
        {
            // The area's own pixels, as a window onto the frame.
            QImage window(m_area.bits(), area.width(), area.height(), stride, QImage::Format_RGB32);
            QPainter painter(&window);
            painter.translate(-area.topLeft());
            painter.setClipRect(area);
            drawOverMain(painter, width, height, frame, captions);
        }
        if (!bgraToArea(m_area.constBits(), stride, picture, at)) {
            return false;
        }
    }
    return true;
}

} // namespace tellwave
