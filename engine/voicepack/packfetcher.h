#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace tellwave {

/// How a request for one of the pack's files went: `ok` for a success with a body, otherwise the
/// response status (0 when there was no response at all).
struct FetchOutcome {
    bool ok = false;
    int status = 0;
};

/// Where the pack's files come from: an HTTP(S) base address, a file:// address or a folder.
class IPackFetcher {
public:
    /// Called with each block of the body as it arrives; returning false abandons the request.
    using BlockSink = std::function<bool(std::span<const std::uint8_t> block)>;

    virtual ~IPackFetcher() = default;
    /// Requests base + `name`.
    virtual FetchOutcome fetch(const std::string& name, const BlockSink& onBlock) = 0;
};

/// A fetcher for `base`: "http://…/", "https://…/", "file:///…/" or a folder path. Once
/// `cancelled` turns true, a request under way (connecting included) stops soon and fails.
[[nodiscard]] std::unique_ptr<IPackFetcher>
makePackFetcher(const std::string& base,
                std::shared_ptr<const std::atomic<bool>> cancelled = nullptr);

} // namespace tellwave
