#include "studio/stageframe.h"

#include "studio/framedrawing.h"
#include "studio/framerules.h"
#include "studio/layoutrules.h"

#include <QPainter>

namespace tellwave {

namespace {

QImage pictureOf(VisualSource source, const StagePictures& pictures)
{
    switch (source) {
    case VisualSource::Camera:
        return pictures.camera;
    case VisualSource::Screen:
        return pictures.screen;
    case VisualSource::Angle:
    case VisualSource::None:
        break;
    }
    return {};
}

} // namespace

QImage drawStageFrame(const Project& edit, const EditPlan& plan, double t,
                      const StagePictures& pictures, int width, int height)
{
    FrameDescription frame;
    if (const auto moment = locateInPlan(plan, t); moment && moment->entry != nullptr) {
        const Take* take = moment->entry->take.get();
        const std::string layout = take != nullptr
                                       ? layoutAt(moment->entry->clip, *take, edit, moment->source)
                                       : std::string(layout::kCamera);
        const VisualsPresent present{!pictures.camera.isNull(), !pictures.screen.isNull(), false};
        const FrameVisuals visuals = chooseVisuals(take, edit, layout, present);
        frame.main = pictureOf(visuals.main, pictures);
        frame.mainFit = visuals.mainFit;
        if (visuals.bubble) {
            frame.bubble =
                FrameBubble{pictureOf(visuals.bubble->visual, pictures), visuals.bubble->corner,
                            visuals.bubble->size, visuals.bubble->shape};
        }
    }
    if (edit.captions.on) {
        if (const Caption* caption = captionAt(plan, t)) {
            frame.caption = caption->text;
            frame.captionStyle = edit.captions.style;
        }
    }
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    drawFrame(painter, width, height, frame);
    return image;
}

} // namespace tellwave
