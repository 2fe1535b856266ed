#pragma once

#include "voicepack/packfetcher.h"

#include <QString>

#include <atomic>
#include <memory>

namespace tellwave {

/// The pack's files from the program's own embedded files ("qrc:/…/" or ":/…/"), so that
/// installing an embedded pack takes the same steps as fetching it over the network.
class ResourcePackFetcher final : public IPackFetcher {
public:
    ResourcePackFetcher(QString base, std::shared_ptr<const std::atomic<bool>> cancelled);

    FetchOutcome fetch(const std::string& name, const BlockSink& onBlock) override;

private:
    QString m_base; ///< ":/…/"
    std::shared_ptr<const std::atomic<bool>> m_cancelled;
};

} // namespace tellwave
