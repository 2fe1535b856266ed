// Whole frames against PNGs kept in the repository. Anti-aliasing and font hinting differ a
// little between machines, so a pixel may stray by a few levels and a small share of pixels
// (glyph edges) may differ more. Run with TELLWAVE_UPDATE_GOLDEN=1 to write the PNGs afresh
// after a deliberate change to the drawing, then look at every one before committing it.
#include "studio/framedrawing.h"

#include <QDir>
#include <QFontDatabase>
#include <QPainter>
#include <QTest>

#include <cmath>

using namespace tellwave;

namespace {

constexpr int kChannelTolerance = 24;
constexpr double kStrayShare = 0.01;

/// Four flat quarters, so a crop or a stretch shows in where the edges fall.
QImage quarters(int width, int height, QColor a, QColor b, QColor c, QColor d)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height / 2, a);
    painter.fillRect(width / 2, 0, width - width / 2, height / 2, b);
    painter.fillRect(0, height / 2, width / 2, height - height / 2, c);
    painter.fillRect(width / 2, height / 2, width - width / 2, height - height / 2, d);
    return image;
}

QImage camera()
{
    return quarters(640, 360, QColor(200, 60, 40), QColor(40, 160, 70), QColor(40, 80, 200),
                    QColor(230, 200, 40));
}

QImage screen()
{
    return quarters(400, 300, QColor(235, 235, 235), QColor(150, 150, 160), QColor(90, 120, 150),
                    QColor(250, 250, 250));
}

QImage face()
{
    return quarters(120, 90, QColor(240, 130, 40), QColor(130, 40, 160), QColor(130, 40, 160),
                    QColor(240, 130, 40));
}

QImage slide()
{
    return quarters(160, 90, QColor(20, 120, 120), QColor(255, 255, 255), QColor(255, 255, 255),
                    QColor(20, 120, 120));
}

QString fixture(const QString& name)
{
    return QStringLiteral(TELLWAVE_FRAMES_DIR "/") + name + QStringLiteral(".png");
}

QImage draw(QSize size, const FrameDescription& frame)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    drawFrame(painter, size.width(), size.height(), frame);
    painter.end();
    return image;
}

struct Difference {
    int strays = 0;
    int worst = 0;
};

Difference compare(const QImage& drawn, const QImage& golden)
{
    Difference difference;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            const QRgb a = drawn.pixel(x, y);
            const QRgb b = golden.pixel(x, y);
            const int off = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                      std::abs(qBlue(a) - qBlue(b))});
            difference.worst = std::max(difference.worst, off);
            difference.strays += off > kChannelTolerance ? 1 : 0;
        }
    }
    return difference;
}

} // namespace

Q_DECLARE_METATYPE(FrameDescription)

class FrameGoldenTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void matchesItsGoldenFrame_data();
    void matchesItsGoldenFrame();
};

void FrameGoldenTest::initTestCase()
{
    // The program embeds these; without them captions would fall back to whatever is installed.
    for (const char* file :
         {"AtkinsonHyperlegible_400Regular.ttf", "AtkinsonHyperlegible_700Bold.ttf"}) {
        QVERIFY(QFontDatabase::addApplicationFont(QStringLiteral(TELLWAVE_FONTS "/") +
                                                  QLatin1String(file)) >= 0);
    }
}

void FrameGoldenTest::matchesItsGoldenFrame_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<FrameDescription>("frame");

    const QSize wide(320, 180);
    const QSize tall(180, 320);

    FrameDescription cameraOnly;
    cameraOnly.main = camera();
    QTest::newRow("camera wide") << "camera-wide" << wide << cameraOnly;
    QTest::newRow("camera tall") << "camera-tall" << tall << cameraOnly;

    for (const char* corner : {"tl", "tr", "bl", "br"}) {
        for (const char* shape : {"circle", "rounded"}) {
            FrameDescription bubble;
            bubble.main = screen();
            bubble.mainFit = "contain";
            bubble.bubble = FrameBubble{face(), corner, "m", shape};
            const QString name = QStringLiteral("bubble-%1-%2").arg(corner, shape);
            QTest::newRow(name.toUtf8().constData()) << name << wide << bubble;
        }
    }
    FrameDescription large;
    large.main = screen();
    large.bubble = FrameBubble{face(), "br", "l", "rounded"};
    QTest::newRow("large bubble tall") << "bubble-br-rounded-large-tall" << tall << large;

    FrameDescription pip;
    pip.main = camera();
    pip.overlays.push_back(FrameOverlay{slide(), "pip"});
    QTest::newRow("pip wide") << "pip-wide" << wide << pip;
    QTest::newRow("pip tall") << "pip-tall" << tall << pip;

    for (const char* style : {"bar", "bold"}) {
        FrameDescription caption;
        caption.main = camera();
        caption.caption = "Every frame is drawn the same way twice";
        caption.captionStyle = style;
        QTest::newRow(QStringLiteral("caption %1 wide").arg(style).toUtf8().constData())
            << QStringLiteral("caption-%1-wide").arg(style) << wide << caption;
        QTest::newRow(QStringLiteral("caption %1 tall").arg(style).toUtf8().constData())
            << QStringLiteral("caption-%1-tall").arg(style) << tall << caption;
    }
    // A bubble in a bottom corner narrows the caption so that it clears the bubble.
    FrameDescription beside;
    beside.main = screen();
    beside.bubble = FrameBubble{face(), "bl", "m", "circle"};
    beside.caption = "Every frame is drawn the same way twice";
    QTest::newRow("caption beside a bubble") << "caption-bar-bubble-wide" << wide << beside;
}

void FrameGoldenTest::matchesItsGoldenFrame()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QFETCH(FrameDescription, frame);

    const QImage drawn = draw(size, frame);
    if (qEnvironmentVariableIntValue("TELLWAVE_UPDATE_GOLDEN") == 1) {
        QVERIFY(QDir().mkpath(QStringLiteral(TELLWAVE_FRAMES_DIR)));
        QVERIFY(drawn.save(fixture(name)));
        QSKIP("written afresh");
    }
    const QImage golden = QImage(fixture(name)).convertToFormat(QImage::Format_RGB32);
    QVERIFY2(!golden.isNull(), qPrintable(fixture(name) + " is missing"));
    QCOMPARE(golden.size(), size);
    const Difference difference = compare(drawn, golden);
    const double share = double(difference.strays) / (size.width() * size.height());
    if (share > kStrayShare) {
        // The frame as drawn here, to look at beside the golden one.
        QDir().mkpath(QStringLiteral(TELLWAVE_SNAPSHOTS));
        drawn.save(QStringLiteral(TELLWAVE_SNAPSHOTS "/golden-") + name + QStringLiteral(".png"));
    }
    QVERIFY2(share <= kStrayShare,
             qPrintable(QStringLiteral("%1 pixels differ by more than %2 (worst %3)")
                            .arg(difference.strays)
                            .arg(kChannelTolerance)
                            .arg(difference.worst)));
}

QTEST_MAIN(FrameGoldenTest)
#include "framegolden_test.moc"
