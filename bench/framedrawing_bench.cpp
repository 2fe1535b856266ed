// Frames per second of drawing one 1080p frame: a main picture already at the frame's size with a
// caption (the copy path), and a main picture to scale with a bubble and a caption.
#include "studio/framedrawing.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QPainter>

using namespace tellwave;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

QImage filled(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

void drawFrames(benchmark::State& state, const FrameDescription& frame)
{
    QImage target(kWidth, kHeight, QImage::Format_RGB32);
    CaptionLayouts captions;
    for (auto _ : state) {
        QPainter painter(&target);
        drawFrame(painter, kWidth, kHeight, frame, captions);
        painter.end();
        benchmark::DoNotOptimize(target.constBits());
    }
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_MainAtFrameSizeWithCaption(benchmark::State& state)
{
    FrameDescription frame;
    frame.main = filled(kWidth, kHeight, QColor(40, 90, 160));
    frame.caption = "A caption of a few words along the bottom of the frame";
    frame.captionStyle = "bar";
    drawFrames(state, frame);
}
BENCHMARK(BM_MainAtFrameSizeWithCaption)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScaledMainWithBubbleAndCaption(benchmark::State& state)
{
    FrameDescription frame;
    frame.main = filled(2560, 1600, QColor(40, 90, 160));
    frame.mainFit = "contain";
    frame.bubble = FrameBubble{filled(1280, 720, QColor(90, 160, 90)), "bl", "m", "circle"};
    frame.caption = "A caption of a few words along the bottom of the frame";
    frame.captionStyle = "bold";
    drawFrames(state, frame);
}
BENCHMARK(BM_ScaledMainWithBubbleAndCaption)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
