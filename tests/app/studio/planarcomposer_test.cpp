#include "media/pictureplanes.h"
#include "studio/framedrawing.h"
#include "studio/planarcomposer.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <cstdlib>
#include <vector>

using namespace tellwave;

namespace {

// A 4:2:0 picture with its own memory.
struct Planes {
    Planes(int width, int height)
        : chromaWidth((width + 1) / 2)
        , bytes(std::size_t(width * height + 2 * chromaWidth * ((height + 1) / 2)))
        , picture{{bytes.data(), bytes.data() + width * height,
                   bytes.data() + width * height + chromaWidth * ((height + 1) / 2)},
                  {width, chromaWidth, chromaWidth},
                  width,
                  height}
    {}
    int chromaWidth;
    std::vector<std::uint8_t> bytes;
    PicturePlanes picture;
};

// Every pixel different from its neighbours, so that a misplaced or missing area shows.
QImage busyPicture(int width, int height, int seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.setPixel(x, y,
                           qRgb((x * 7 + seed) % 256, (y * 5 + x * 3) % 256, (x ^ y ^ seed) % 256));
        }
    }
    return image;
}

int largestDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    int largest = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        largest = std::max(largest, std::abs(int(a[i]) - int(b[i])));
    }
    return largest;
}

} // namespace

Q_DECLARE_METATYPE(FrameDescription)

class PlanarComposerTest : public QObject {
    Q_OBJECT

private slots:
    void drawingOverThePictureGivesTheWholeFrame_data();
    void drawingOverThePictureGivesTheWholeFrame();
};

void PlanarComposerTest::drawingOverThePictureGivesTheWholeFrame_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<FrameDescription>("frame");

    const QImage camera = busyPicture(320, 180, 40);
    const auto with = [](std::optional<std::string> caption, std::string style,
                         std::optional<FrameBubble> bubble, std::vector<FrameOverlay> overlays) {
        FrameDescription frame;
        frame.caption = std::move(caption);
        frame.captionStyle = std::move(style);
        frame.bubble = std::move(bubble);
        frame.overlays = std::move(overlays);
        return frame;
    };
    QTest::newRow("nothing over the picture") << 640 << 360 << with({}, "bar", {}, {});
    QTest::newRow("bar caption") << 640 << 360 << with("Three cheap upgrades", "bar", {}, {});
    QTest::newRow("bold caption, tall")
        << 360 << 640 << with("Three cheap upgrades that fixed my printer", "bold", {}, {});
    for (const char* corner : {"bl", "br", "tl", "tr"}) {
        QTest::addRow("circle bubble %s with a caption", corner)
            << 640 << 360
            << with("the caption beside it", "bar", FrameBubble{camera, corner, "l", "circle"}, {});
    }
    QTest::newRow("rounded bubble, tall")
        << 360 << 640 << with({}, "bar", FrameBubble{camera, "br", "s", "rounded"}, {});
    QTest::newRow("pip overlay") << 640 << 360
                                 << with("over a pip", "bar", {},
                                         {{busyPicture(200, 120, 90), "pip"}});
    QTest::newRow("full overlay") << 640 << 360
                                  << with({}, "bar", {}, {{busyPicture(100, 100, 7), "full"}});
    QTest::newRow("odd size") << 642 << 362
                              << with("odd", "bold", FrameBubble{camera, "tl", "m", "circle"}, {});
}

void PlanarComposerTest::drawingOverThePictureGivesTheWholeFrame()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(FrameDescription, frame);
    // Grey, so that it goes to 4:2:0 and back unchanged: a colourful picture's sharp edges come
    // back from 4:2:0 clipped, which says nothing about where the areas are.
    QImage main = busyPicture(width, height, 3).convertToFormat(QImage::Format_Grayscale8);
    main = main.convertToFormat(QImage::Format_RGB32);

    // Drawn whole in BGRA, then converted: what export did for every frame.
    frame.main = main;
    QImage whole(width, height, QImage::Format_RGB32);
    {
        QPainter painter(&whole);
        drawFrame(painter, width, height, frame);
    }
    Planes expected(width, height);
    QVERIFY(bgraToPlanes(whole.constBits(), int(whole.bytesPerLine()), expected.picture));

    // The main picture converted first, the rest drawn over it in place.
    Planes actual(width, height);
    QVERIFY(bgraToPlanes(main.constBits(), int(main.bytesPerLine()), actual.picture));
    frame.main = QImage();
    CaptionLayouts captions;
    PlanarComposer composer;
    QVERIFY(composer.drawOver(actual.picture, frame, captions));

    // Only the round trip of the areas through BGRA may differ, by a step or two.
    QVERIFY2(largestDifference(expected.bytes, actual.bytes) <= 3,
             qPrintable(QStringLiteral("largest difference %1")
                            .arg(largestDifference(expected.bytes, actual.bytes))));
}

QTEST_MAIN(PlanarComposerTest)
#include "planarcomposer_test.moc"
