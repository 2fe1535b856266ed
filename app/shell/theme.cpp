#include "shell/theme.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace tellwave {

namespace {

// The prompter's black, also the interface's theme colour.
const QColor kInk(0x0B, 0x0B, 0x0C);

struct Palette {
    QColor background, surface, raised, text, muted, border, accent, onAccent;
};

const Palette& palette(bool dark)
{
    static const Palette darkPalette{kInk,
                                     QColor(0x15, 0x15, 0x17),
                                     QColor(0x1F, 0x1F, 0x22),
                                     QColor(0xF3, 0xF1, 0xEC),
                                     QColor(0x9B, 0x98, 0x90),
                                     QColor(0x2C, 0x2C, 0x30),
                                     QColor(0xF3, 0xF1, 0xEC),
                                     kInk};
    static const Palette lightPalette{QColor(0xF7, 0xF5, 0xF0),
                                      QColor(0xFF, 0xFF, 0xFF),
                                      QColor(0xEE, 0xEB, 0xE4),
                                      QColor(0x16, 0x16, 0x18),
                                      QColor(0x6A, 0x67, 0x5F),
                                      QColor(0xDF, 0xDB, 0xD2),
                                      kInk,
                                      QColor(0xF7, 0xF5, 0xF0)};
    return dark ? darkPalette : lightPalette;
}

} // namespace

Theme::Theme(QObject* parent)
    : QObject(parent)
{
    if (qApp) {
        qApp->installEventFilter(this);
    }
    update();
}

void Theme::setScheme(Scheme scheme)
{
    m_scheme = scheme;
    update();
}

void Theme::setAlwaysDark(bool alwaysDark)
{
    m_alwaysDark = alwaysDark;
    update();
}

bool Theme::systemIsDark()
{
    const QPalette palette = QGuiApplication::palette();
    return palette.color(QPalette::Window).lightness() <
           palette.color(QPalette::WindowText).lightness();
}

bool Theme::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) {
        update();
    }
    return false;
}

void Theme::update()
{
    const bool dark =
        m_alwaysDark || m_scheme == Scheme::Dark || (m_scheme == Scheme::System && systemIsDark());
    if (dark != m_dark) {
        m_dark = dark;
        emit changed();
    }
}

bool Theme::dark() const
{
    return m_dark;
}
QColor Theme::background() const
{
    return palette(m_dark).background;
}
QColor Theme::surface() const
{
    return palette(m_dark).surface;
}
QColor Theme::raised() const
{
    return palette(m_dark).raised;
}
QColor Theme::text() const
{
    return palette(m_dark).text;
}
QColor Theme::muted() const
{
    return palette(m_dark).muted;
}
QColor Theme::border() const
{
    return palette(m_dark).border;
}
QColor Theme::accent() const
{
    return palette(m_dark).accent;
}
QColor Theme::onAccent() const
{
    return palette(m_dark).onAccent;
}
QColor Theme::amber() const
{
    return QColor(0xF5, 0xA5, 0x24);
}
QString Theme::bodyFamily() const
{
    return QStringLiteral("Atkinson Hyperlegible");
}
QString Theme::displayFamily() const
{
    return QStringLiteral("Bricolage Grotesque");
}
QString Theme::monoFamily() const
{
    return QStringLiteral("JetBrains Mono");
}
QString Theme::dyslexicFamily() const
{
    return QStringLiteral("OpenDyslexic");
}

} // namespace tellwave
