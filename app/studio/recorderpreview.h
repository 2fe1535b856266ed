#pragma once

#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QTimer;

namespace tellwave {

class PreviewScaler;
class RecorderController;
class RecorderPicture;

/// The recorder's latest camera or screen picture, the one its encoder got, drawn to fill the
/// item (cropped to its shape), about fifteen times a second.
class RecorderPreview : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tellwave::RecorderController* recorder READ recorder WRITE setRecorder NOTIFY
                   recorderChanged)
    Q_PROPERTY(bool screen READ screen WRITE setScreen NOTIFY recorderChanged)
    /// Whether a picture has come yet.
    Q_PROPERTY(bool hasPicture READ hasPicture NOTIFY hasPictureChanged)

public:
    explicit RecorderPreview(QQuickItem* parent = nullptr);
    ~RecorderPreview() override;
    Q_DISABLE_COPY_MOVE(RecorderPreview)

    [[nodiscard]] RecorderController* recorder() const { return m_recorder; }
    void setRecorder(RecorderController* recorder);
    [[nodiscard]] bool screen() const { return m_screen; }
    void setScreen(bool screen);
    [[nodiscard]] bool hasPicture() const { return !m_image.isNull(); }

    void paint(QPainter* painter) override;

signals:
    void recorderChanged();
    void hasPictureChanged();

private:
    void refresh();

    QPointer<RecorderController> m_recorder;
    bool m_screen = false;
    QTimer* m_timer;
    std::unique_ptr<PreviewScaler> m_scaler;
    std::shared_ptr<const RecorderPicture> m_shown;
    QImage m_image;
};

} // namespace tellwave
