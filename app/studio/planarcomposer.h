#pragma once

#include "media/pictureplanes.h"
#include "studio/framedrawing.h"

#include <QImage>

// Drawing a frame over a picture already in the encoder's 4:2:0 format. A camera picture fills
// most exported frames, and the bubble, overlays and caption over it cover a small part: only
// those areas go to BGRA and back, so most of the frame is never converted at all.

namespace tellwave {

class PlanarComposer {
public:
    /// Draws everything of `frame` but its main picture over `picture`, which holds the main
    /// picture at the frame's size. False when a conversion failed.
    bool drawOver(const PicturePlanes& picture, const FrameDescription& frame,
                  CaptionLayouts& captions);

private:
    QImage m_area;
};

} // namespace tellwave
