#pragma once

#include "studio/editplan.h"

#include <QImage>

namespace tellwave {

/// The pictures of the current clip's recordings at the moment shown; null ones are absent.
struct StagePictures {
    QImage camera;
    QImage screen;
};

/// The edit's frame at `t` seconds drawn at `width` × `height`: the layout in force at that
/// moment of the take, the pictures it calls for, and the caption when captions are on.
[[nodiscard]] QImage drawStageFrame(const Project& edit, const EditPlan& plan, double t,
                                    const StagePictures& pictures, int width, int height);

} // namespace tellwave
