#include "studio/framedrawing.h"
#include "studio/framerules.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPainter>
#include <QTest>

#include <cmath>

using namespace tellwave;

namespace {

QImage filled(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QImage draw(int width, int height, const FrameDescription& frame, CaptionLayouts& captions)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    drawFrame(painter, width, height, frame, captions);
    painter.end();
    return image;
}

QImage draw(int width, int height, const FrameDescription& frame)
{
    CaptionLayouts captions;
    return draw(width, height, frame, captions);
}

struct Sample {
    QPoint at;
    QColor colour;
};

bool near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) <= 12 && std::abs(a.green() - b.green()) <= 12 &&
           std::abs(a.blue() - b.blue()) <= 12;
}

QString describe(QColor colour)
{
    return QStringLiteral("rgb(%1,%2,%3)").arg(colour.red()).arg(colour.green()).arg(colour.blue());
}

// The bar's band behind a caption: the dark translucent fill over a visual of this colour.
QColor overBar(QColor under)
{
    const auto mix = [](int channel) { return int(std::lround(channel * 0.38)); };
    return {mix(under.red()), mix(under.green()), mix(under.blue())};
}

int whitePixelsIn(const QImage& image, const QRect& area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            count += colour.red() > 200 && colour.green() > 200 && colour.blue() > 200 ? 1 : 0;
        }
    }
    return count;
}

} // namespace

Q_DECLARE_METATYPE(FrameDescription)
Q_DECLARE_METATYPE(Sample)

class FrameDrawingTest : public QObject {
    Q_OBJECT

private slots:
    void captionsUseTheEmbeddedFontWhenTheProgramHasLoadedIt();
    void drawsEachPartWhereItBelongs_data();
    void drawsEachPartWhereItBelongs();
    void barCaptionSitsOnItsBandWithItsTextInside();
    void boldCaptionIsLaidOutOncePerText();
    void absentPicturesLeaveTheFrameBlack();
    void writesSnapshot();
};

void FrameDrawingTest::captionsUseTheEmbeddedFontWhenTheProgramHasLoadedIt()
{
    CaptionLayouts captions;
    const QFont before = captions.layoutFor("a", 640, 360, "bar", std::nullopt).font;
    QVERIFY(!QFontInfo(before).family().isEmpty());

    QVERIFY(QFontDatabase::addApplicationFont(
                QStringLiteral(TELLWAVE_FONTS "/AtkinsonHyperlegible_700Bold.ttf")) >= 0);
    const QFont after = captions.layoutFor("b", 640, 360, "bold", std::nullopt).font;
    QCOMPARE(QFontInfo(after).family(), QStringLiteral("Atkinson Hyperlegible"));
}

void FrameDrawingTest::drawsEachPartWhereItBelongs_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<FrameDescription>("frame");
    QTest::addColumn<QList<Sample>>("samples");

    const QColor red(255, 0, 0);
    const QColor green(0, 255, 0);
    const QColor blue(0, 0, 255);
    const QColor black(0, 0, 0);

    FrameDescription same;
    same.main = filled(320, 180, red);
    QTest::newRow("main at the frame's size is copied")
        << 320 << 180 << same << QList<Sample>{{{0, 0}, red}, {{319, 179}, red}, {{160, 90}, red}};

    FrameDescription cover;
    cover.main = filled(100, 100, red);
    cover.mainFit = "cover";
    QTest::newRow("a square main covers a wide frame")
        << 320 << 180 << cover << QList<Sample>{{{0, 0}, red}, {{319, 179}, red}, {{2, 90}, red}};

    FrameDescription contain = cover;
    contain.mainFit = "contain";
    // 180 × 180 centred: black bars of 70 pixels each side.
    QTest::newRow("contain leaves black bars beside a square main")
        << 320 << 180 << contain
        << QList<Sample>{{{5, 90}, black}, {{64, 90}, black},  {{76, 90}, red},   {{160, 5}, red},
                         {{243, 90}, red}, {{256, 90}, black}, {{315, 90}, black}};

    FrameDescription tall = contain;
    QTest::newRow("contain leaves bars above and below in a tall frame")
        << 180 << 320 << tall
        << QList<Sample>{{{90, 5}, black}, {{90, 64}, black}, {{90, 76}, red}, {{90, 256}, black}};

    // Wide 320 × 180: e 180, pip width 115 (320 × 0.36), height 65, margin 7, at x 198; its
    // corners rounded by 4, so the box's very corner pixel stays the main's.
    FrameDescription pip = same;
    pip.overlays.push_back({filled(160, 90, green), "pip"});
    QTest::newRow("a pip sits in the top-right corner of a wide frame")
        << 320 << 180 << pip << QList<Sample>{{{200 + 55, 7 + 32}, green},
                                              {{195, 30}, red},
                                              {{250, 75}, red},
                                              {{316, 30}, red},
                                              {{250, 3}, red},
                                              {{203, 12}, green},
                                              {{198, 7}, red}};

    // Tall 180 × 320: pip width 90, height 51 (16:9 visual), margin 7, at x 83.
    FrameDescription tallPip;
    tallPip.main = filled(180, 320, red);
    tallPip.overlays.push_back({filled(160, 90, green), "pip"});
    QTest::newRow("a pip is half the width of a tall frame")
        << 180 << 320 << tallPip
        << QList<Sample>{{{128, 32}, green}, {{86, 32}, green}, {{80, 32}, red}, {{128, 60}, red}};

    FrameDescription full = same;
    full.overlays.push_back({filled(10, 40, green), "full"});
    full.overlays.push_back({filled(16, 9, blue), "pip"});
    QTest::newRow("overlays in order: a full one, then a pip over it")
        << 320 << 180 << full
        << QList<Sample>{{{5, 5}, green}, {{5, 175}, green}, {{255, 39}, blue}};

    // e 180, size "m": height 47, circle width 47, margin 7: box (7, 126, 47, 47) at "bl".
    FrameDescription bubble = same;
    bubble.bubble = FrameBubble{filled(64, 48, blue), "bl", "m", "circle"};
    QTest::newRow("a circle bubble in the bottom-left corner")
        << 320 << 180 << bubble
        << QList<Sample>{{{30, 149}, blue}, {{10, 129}, red}, {{30, 110}, red}, {{70, 149}, red}};

    // Rectangle at "tr": height 47, width 63 (47 × 1.34), box (250, 7, 63, 47).
    FrameDescription rectangle = same;
    rectangle.bubble = FrameBubble{filled(64, 48, blue), "tr", "m", "rect"};
    QTest::newRow("a rectangle bubble in the top-right corner reaches its box's corners")
        << 320 << 180 << rectangle
        << QList<Sample>{{{281, 30}, blue},
                         {{254, 14}, blue},
                         {{309, 48}, blue},
                         {{244, 30}, red},
                         {{281, 65}, red}};

    FrameDescription noVisual = same;
    noVisual.bubble = FrameBubble{QImage(), "bl", "m", "circle"};
    QTest::newRow("a bubble without a picture is not drawn")
        << 320 << 180 << noVisual << QList<Sample>{{{30, 149}, red}};
}

void FrameDrawingTest::drawsEachPartWhereItBelongs()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(FrameDescription, frame);
    QFETCH(QList<Sample>, samples);
    const QImage image = draw(width, height, frame);
    for (const Sample& sample : samples) {
        const QColor got = image.pixelColor(sample.at);
        QVERIFY2(near(got, sample.colour),
                 qPrintable(QStringLiteral("at (%1, %2): %3, wanted %4")
                                .arg(sample.at.x())
                                .arg(sample.at.y())
                                .arg(describe(got), describe(sample.colour))));
    }
}

void FrameDrawingTest::barCaptionSitsOnItsBandWithItsTextInside()
{
    const int width = 1280;
    const int height = 720;
    const QColor red(255, 0, 0);
    FrameDescription frame;
    frame.main = filled(width, height, red);
    frame.caption = "Welcome to the new studio";
    frame.captionStyle = "bar";

    CaptionLayouts captions;
    const QImage image = draw(width, height, frame, captions);
    const CaptionLayout& layout =
        captions.layoutFor(*frame.caption, width, height, "bar", std::nullopt);
    QCOMPARE(layout.lines.size(), 1);
    // s 36, g 45, the line's middle at 720 − 72 = 648: the band from 648 − 22.5 − 12.6.
    QCOMPARE(layout.fontSize, 36);
    QCOMPARE(layout.firstMiddle, 648.0);
    const double bandTop = 648 - 22.5 - 12.6;
    const double bandBottom = bandTop + 45 + 25.2;
    const double bandWidth = layout.widest + 2 * 36 * 0.6;
    const int left = int((width - bandWidth) / 2);

    QVERIFY(near(image.pixelColor(left + 4, int(bandTop) + 4), overBar(red)) ||
            near(image.pixelColor(left + 12, int(bandTop) + 12), overBar(red)));
    QVERIFY(near(image.pixelColor(640, int(bandTop) - 3), red));
    QVERIFY(near(image.pixelColor(640, int(bandBottom) + 3), red));
    QVERIFY(near(image.pixelColor(left - 3, 648), red));
    QVERIFY(near(image.pixelColor(width - left + 3, 648), red));

    const QRect band(left, int(bandTop), int(bandWidth), int(bandBottom - bandTop));
    const int inside = whitePixelsIn(image, band);
    QVERIFY2(inside > 500, qPrintable(QString::number(inside)));
    QCOMPARE(whitePixelsIn(image, QRect(0, 0, width, int(bandTop) - 1)), 0);
}

void FrameDrawingTest::boldCaptionIsLaidOutOncePerText()
{
    FrameDescription frame;
    frame.main = filled(640, 360, QColor(0, 0, 255));
    frame.captionStyle = "bold";
    frame.caption = "one caption that wraps onto a second line here";
    CaptionLayouts captions;
    QImage first = draw(640, 360, frame, captions);
    QImage again = draw(640, 360, frame, captions);
    QCOMPARE(captions.laidOut(), 1);
    QCOMPARE(first, again);

    const CaptionLayout& layout = captions.layoutFor(*frame.caption, 640, 360, "bold", {});
    QCOMPARE(layout.lines.size(), 2);
    QVERIFY(layout.lines.first().startsWith(QStringLiteral("ONE CAPTION")));
    QVERIFY(whitePixelsIn(first, QRect(0, 360 - 120, 640, 100)) > 300);

    // Another size, another text or a bubble in a bottom corner each need their own layout.
    draw(320, 180, frame, captions);
    frame.caption = "another";
    draw(640, 360, frame, captions);
    frame.bubble = FrameBubble{filled(8, 8, Qt::green), "br", "l", "circle"};
    draw(640, 360, frame, captions);
    QCOMPARE(captions.laidOut(), 4);
}

void FrameDrawingTest::absentPicturesLeaveTheFrameBlack()
{
    FrameDescription frame;
    frame.main = QImage(0, 0, QImage::Format_RGB32);
    frame.overlays.push_back({QImage(), "full"});
    frame.overlays.push_back({QImage(), "pip"});
    frame.caption = "";
    const QImage image = draw(64, 36, frame);
    for (const QPoint at : {QPoint(0, 0), QPoint(63, 35), QPoint(50, 5), QPoint(32, 30)}) {
        QCOMPARE(image.pixelColor(at), QColor(Qt::black));
    }
}

void FrameDrawingTest::writesSnapshot()
{
    QImage screen(1600, 900, QImage::Format_RGB32);
    QPainter gradient(&screen);
    QLinearGradient fill(0, 0, 1600, 900);
    fill.setColorAt(0, QColor(40, 60, 120));
    fill.setColorAt(1, QColor(200, 120, 60));
    gradient.fillRect(screen.rect(), fill);
    gradient.end();

    FrameDescription frame;
    frame.main = screen;
    frame.mainFit = "contain";
    frame.bubble = FrameBubble{filled(640, 480, QColor(90, 160, 90)), "bl", "m", "circle"};
    frame.overlays.push_back({filled(400, 300, QColor(220, 220, 60)), "pip"});
    frame.caption = "Here is how the new studio draws a frame with a caption that wraps";
    frame.captionStyle = "bar";
    const FrameSize size = frameSize("16:9", 720);
    const QImage image = draw(size.width, size.height, frame);
    QVERIFY(QDir().mkpath(QStringLiteral(TELLWAVE_SNAPSHOTS)));
    QVERIFY(image.save(QStringLiteral(TELLWAVE_SNAPSHOTS "/frame-bar-bubble-pip.png")));
}

QTEST_MAIN(FrameDrawingTest)
#include "framedrawing_test.moc"
