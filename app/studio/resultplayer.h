#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QAudioOutput;
class QMediaPlayer;
class QVideoSink;

namespace tellwave {

/// A finished export played in the dialog: its picture drawn in the item (black for sound),
/// started and paused by `toggle`.
class ResultPlayer : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)

public:
    explicit ResultPlayer(QQuickItem* parent = nullptr);
    ~ResultPlayer() override;

    [[nodiscard]] QUrl source() const { return m_source; }
    void setSource(const QUrl& source);
    [[nodiscard]] bool playing() const;
    Q_INVOKABLE void toggle();
    void paint(QPainter* painter) override;

signals:
    void sourceChanged();
    void playingChanged();

private:
    QUrl m_source;
    std::unique_ptr<QAudioOutput> m_audio;
    std::unique_ptr<QVideoSink> m_sink;
    std::unique_ptr<QMediaPlayer> m_player;
    QImage m_picture;
};

} // namespace tellwave
