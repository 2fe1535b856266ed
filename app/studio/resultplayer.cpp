#include "studio/resultplayer.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QPainter>
#include <QVideoFrame>
#include <QVideoSink>

namespace tellwave {

ResultPlayer::ResultPlayer(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setOpaquePainting(true);
}

ResultPlayer::~ResultPlayer() = default;

void ResultPlayer::setSource(const QUrl& source)
{
    if (source == m_source) {
        return;
    }
    m_source = source;
    m_picture = {};
    if (m_player) {
        m_player->stop();
        m_player->setSource({});
    }
    update();
    emit sourceChanged();
    emit playingChanged();
}

bool ResultPlayer::playing() const
{
    return m_player && m_player->playbackState() == QMediaPlayer::PlayingState;
}

void ResultPlayer::toggle()
{
    if (m_source.isEmpty()) {
        return;
    }
    // Made on first play: a result nobody plays never opens an audio device.
    if (!m_player) {
        m_audio = std::make_unique<QAudioOutput>();
        m_sink = std::make_unique<QVideoSink>();
        m_player = std::make_unique<QMediaPlayer>();
        m_player->setAudioOutput(m_audio.get());
        m_player->setVideoSink(m_sink.get());
        connect(m_sink.get(), &QVideoSink::videoFrameChanged, this,
                [this](const QVideoFrame& frame) {
                    if (frame.isValid()) {
                        m_picture = frame.toImage();
                        update();
                    }
                });
        connect(m_player.get(), &QMediaPlayer::playbackStateChanged, this,
                &ResultPlayer::playingChanged);
    }
    if (m_player->source() != m_source) {
        m_player->setSource(m_source);
    }
    if (playing()) {
        m_player->pause();
    } else {
        m_player->play();
    }
}

void ResultPlayer::paint(QPainter* painter)
{
    painter->fillRect(boundingRect(), Qt::black);
    if (m_picture.isNull()) {
        return;
    }
    const QSizeF fitted =
        QSizeF(m_picture.size()).scaled(boundingRect().size(), Qt::KeepAspectRatio);
    const QRectF target((width() - fitted.width()) / 2, (height() - fitted.height()) / 2,
                        fitted.width(), fitted.height());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(target, m_picture);
}

} // namespace tellwave
