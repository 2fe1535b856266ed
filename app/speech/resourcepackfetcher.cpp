#include "speech/resourcepackfetcher.h"

#include <QFile>

#include <array>

namespace tellwave {

ResourcePackFetcher::ResourcePackFetcher(QString base,
                                         std::shared_ptr<const std::atomic<bool>> cancelled)
    : m_base(base.startsWith(QLatin1String("qrc:")) ? base.mid(3) : std::move(base))
    , m_cancelled(std::move(cancelled))
{
    if (!m_base.endsWith(QLatin1Char('/'))) {
        m_base += QLatin1Char('/');
    }
}

FetchOutcome ResourcePackFetcher::fetch(const std::string& name, const BlockSink& onBlock)
{
    QFile file(m_base + QString::fromStdString(name));
    if (!file.open(QIODevice::ReadOnly)) {
        return {false, 404};
    }
    std::array<char, 1 << 16> buffer{};
    while (true) {
        if (m_cancelled && *m_cancelled) {
            return {false, 0};
        }
        const qint64 got = file.read(buffer.data(), buffer.size());
        if (got < 0) {
            return {false, 500};
        }
        if (got == 0) {
            return {true, 200};
        }
        if (!onBlock({reinterpret_cast<const std::uint8_t*>(buffer.data()),
                      static_cast<std::size_t>(got)})) {
            return {false, 200};
        }
    }
}

} // namespace tellwave
