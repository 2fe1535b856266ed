#include "shell/updatebannermodel.h"

#include "shell/windowcontext.h"
#include "store/localstore.h"

#include <QDateTime>
#include <QUrl>

namespace tellwave {

namespace {

const std::string kSnoozeKey = "tellwave.updateSnooze";

} // namespace

UpdateBannerModel::UpdateBannerModel(QObject* parent)
    : QObject(parent)
    , m_source([] { return std::optional<UpdateOffer>(); })
    , m_clock([] { return QDateTime::currentMSecsSinceEpoch(); })
{}

UpdateBannerModel::~UpdateBannerModel() = default;

WindowContext* UpdateBannerModel::ctx() const
{
    return m_ctx;
}

void UpdateBannerModel::setCtx(WindowContext* ctx)
{
    if (ctx == m_ctx) {
        return;
    }
    for (const auto& connection : std::as_const(m_connections)) {
        disconnect(connection);
    }
    m_connections.clear();
    m_ctx = ctx;
    if (ctx) {
        m_connections << connect(ctx, &WindowContext::shownAgain, this, &UpdateBannerModel::check);
        m_connections << connect(ctx, &WindowContext::routeChanged, this,
                                 &UpdateBannerModel::changed);
        check();
    }
    emit ctxChanged();
    emit changed();
}

void UpdateBannerModel::setSource(Source source, std::function<std::int64_t()> clock)
{
    m_source = std::move(source);
    if (clock) {
        m_clock = std::move(clock);
    }
    m_lastCheck.reset();
    check();
}

void UpdateBannerModel::check()
{
    const std::int64_t now = m_clock();
    if (!m_ctx || !updateBannerCheckDue(m_lastCheck, now)) {
        return;
    }
    m_lastCheck = now;
    const std::optional<UpdateOffer> offer = m_source ? m_source() : std::nullopt;
    const nlohmann::json snooze = m_ctx->store().readStored(kSnoozeKey, nullptr);
    m_offer = offer && updateOfferShown(*offer, snooze, now) ? offer : std::nullopt;
    emit changed();
}

bool UpdateBannerModel::shown() const
{
    return m_ctx && m_offer && !updateBannerHiddenOn(m_ctx->path().toStdString());
}

QString UpdateBannerModel::version() const
{
    return m_offer ? QString::fromStdString(m_offer->version) : QString();
}

void UpdateBannerModel::getUpdate()
{
    if (m_ctx && m_offer) {
        m_ctx->openExternal(QUrl(QString::fromStdString(m_offer->url)));
    }
}

void UpdateBannerModel::notNow()
{
    if (!m_ctx || !m_offer) {
        return;
    }
    m_ctx->store().writeStored(kSnoozeKey, updateSnooze(*m_offer, m_clock()), nullptr);
    m_offer.reset();
    emit changed();
}

} // namespace tellwave
