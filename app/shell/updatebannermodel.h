#pragma once

#include "updates/updatebanner.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <optional>

namespace tellwave {

class WindowContext;

/// The update banner of both shells, for installations the user updates by hand. The desktop
/// program updates itself, so its source never offers anything and the banner stays hidden.
class UpdateBannerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("shell/windowcontext.h")
    Q_PROPERTY(tellwave::WindowContext* ctx READ ctx WRITE setCtx NOTIFY ctxChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString version READ version NOTIFY changed)

public:
    using Source = std::function<std::optional<UpdateOffer>()>;

    explicit UpdateBannerModel(QObject* parent = nullptr);
    ~UpdateBannerModel() override;

    [[nodiscard]] WindowContext* ctx() const;
    void setCtx(WindowContext* ctx);
    /// Where offers come from (tests); none by default.
    void setSource(Source source, std::function<std::int64_t()> clock = nullptr);

    [[nodiscard]] bool shown() const;
    [[nodiscard]] QString version() const;

    /// Checks when due: on the shell's first showing and whenever the window shows again.
    void check();
    /// "Get the update": the offer's address to the system's handler.
    Q_INVOKABLE void getUpdate();
    /// "Not now": this version stays quiet for a day.
    Q_INVOKABLE void notNow();

signals:
    void ctxChanged();
    void changed();

private:
    QPointer<WindowContext> m_ctx;
    Source m_source;
    std::function<std::int64_t()> m_clock;
    std::optional<std::int64_t> m_lastCheck;
    std::optional<UpdateOffer> m_offer;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace tellwave
