#pragma once

#include "link/linkbus.h"

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

namespace tellwave {

class LinkChannel;
class LinkChannelHub;

/// A window's `LinkBus` at work: its channel to the program's other windows, its 500 ms tick and
/// the clock it reads. The bus's rules stay in `LinkBus`; this gives them time and roads. The
/// bus is destroyed with it: the timer stops and the channel closes.
class WindowLink final : public QObject {
    Q_OBJECT

public:
    struct Setup {
        LinkIdentity self;
        LinkBus::AllowedIds allowed;
        /// The program's channel between windows; none when null.
        std::shared_ptr<LinkChannelHub> channels;
        /// Milliseconds since epoch; the system's clock when absent.
        std::function<std::int64_t()> clock;
        /// Random bits for message ids; the system's generator when absent.
        std::function<std::uint64_t()> random;
    };

    explicit WindowLink(Setup setup, QObject* parent = nullptr);
    ~WindowLink() override;
    Q_DISABLE_COPY_MOVE(WindowLink)

    [[nodiscard]] LinkBus& bus() { return *m_bus; }
    [[nodiscard]] const LinkBus& bus() const { return *m_bus; }
    [[nodiscard]] std::int64_t now() const { return m_clock(); }

    void send(nlohmann::json message) { m_bus->send(std::move(message), now()); }
    void sendRaw(nlohmann::json message) { m_bus->sendRaw(std::move(message), now()); }
    void simulateDrop(std::int64_t ms) { m_bus->simulateDrop(ms, now()); }
    void retryNow() { m_bus->retryNow(now()); }
    void forget(std::string_view id) { m_bus->forget(id, now()); }
    [[nodiscard]] const std::shared_ptr<const LinkSnapshot>& snapshot() const
    {
        return m_bus->getSnapshot();
    }

signals:
    /// The bus published a new snapshot.
    void snapshotChanged();

private:
    std::function<std::int64_t()> m_clock;
    std::shared_ptr<LinkChannelHub> m_channels;
    std::unique_ptr<LinkChannel> m_channel;
    std::unique_ptr<LinkBus> m_bus;
    LinkBus::Unsubscribe m_unsubscribe;
    QTimer m_ticker;
};

} // namespace tellwave
