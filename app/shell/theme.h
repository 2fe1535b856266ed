#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tellwave {

/// Colours and type faces of one window. Desk screens follow the system's light or dark setting;
/// the prompter and the error screen are always dark.
class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the window")
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    Q_PROPERTY(QColor background READ background NOTIFY changed)
    Q_PROPERTY(QColor surface READ surface NOTIFY changed)
    Q_PROPERTY(QColor raised READ raised NOTIFY changed)
    Q_PROPERTY(QColor text READ text NOTIFY changed)
    Q_PROPERTY(QColor muted READ muted NOTIFY changed)
    Q_PROPERTY(QColor border READ border NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent NOTIFY changed)
    Q_PROPERTY(QColor onAccent READ onAccent NOTIFY changed)
    Q_PROPERTY(QColor amber READ amber CONSTANT)
    Q_PROPERTY(QString bodyFamily READ bodyFamily CONSTANT)
    Q_PROPERTY(QString displayFamily READ displayFamily CONSTANT)
    Q_PROPERTY(QString monoFamily READ monoFamily CONSTANT)
    Q_PROPERTY(QString dyslexicFamily READ dyslexicFamily CONSTANT)

public:
    enum class Scheme { System, Light, Dark };

    explicit Theme(QObject* parent = nullptr);

    /// Light or dark regardless of the system (a command-line choice).
    void setScheme(Scheme scheme);
    /// The prompter and error screens.
    void setAlwaysDark(bool alwaysDark);

    [[nodiscard]] bool dark() const;
    [[nodiscard]] QColor background() const;
    [[nodiscard]] QColor surface() const;
    [[nodiscard]] QColor raised() const;
    [[nodiscard]] QColor text() const;
    [[nodiscard]] QColor muted() const;
    [[nodiscard]] QColor border() const;
    [[nodiscard]] QColor accent() const;
    [[nodiscard]] QColor onAccent() const;
    [[nodiscard]] QColor amber() const;
    [[nodiscard]] QString bodyFamily() const;
    [[nodiscard]] QString displayFamily() const;
    [[nodiscard]] QString monoFamily() const;
    [[nodiscard]] QString dyslexicFamily() const;

    /// The system's setting as its palette shows it.
    [[nodiscard]] static bool systemIsDark();

signals:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void update();

    Scheme m_scheme = Scheme::System;
    bool m_alwaysDark = false;
    bool m_dark = false;
};

} // namespace tellwave
