/*
 * Gives a window's LinkBus a clock, random bits, a channel from the hub and a ticker calling tick
 * every LinkBus::tickInterval. Messages from other windows go to the bus's receive with the flag
 * false and the current time. Each new bus snapshot is re-emitted as snapshotChanged.
 */
#include "link/windowlink.h"

#include "link/linkchannelhub.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <utility>

namespace tellwave {

WindowLink::WindowLink(Setup setup, QObject* parent)
    : QObject(parent)
    , m_clock(setup.clock ? std::move(setup.clock)
                          : [] { return QDateTime::currentMSecsSinceEpoch(); })
    , m_channels(std::move(setup.channels))
{
    // Without a hub the channel stays null, and the bus is given a null channel.
    if (m_channels) {
        m_channel = m_channels->open();
    }
    LinkBusPorts ports;
    ports.channel = m_channel.get();
    ports.random = setup.random ? std::move(setup.random)
                                : [] { return QRandomGenerator::global()->generate64(); };
    m_bus = std::make_unique<LinkBus>(std::move(setup.self), std::move(setup.allowed),
                                      std::move(ports), now());
    if (m_channel) {
        // Set after the bus exists, since the receiver calls into `m_bus`.
        m_channel->setReceiver(
            [this](const nlohmann::json& message) { m_bus->receive(message, false, now()); });
    }
    m_unsubscribe = m_bus->subscribe([this] { emit snapshotChanged(); });
    m_ticker.setInterval(static_cast<int>(LinkBus::tickInterval));
    connect(&m_ticker, &QTimer::timeout, this, [this] { m_bus->tick(now()); });
    m_ticker.start();
}

WindowLink::~WindowLink()
{
    m_ticker.stop();
    // The ticker stops and the channel closes before the bus goes, so no tick reaches it during
    // teardown. Closing the channel also makes deliveries already queued skip this window.
    m_channel.reset();
    m_unsubscribe();
}

} // namespace tellwave
