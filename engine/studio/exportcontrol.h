#pragma once

#include <atomic>
#include <functional>

namespace tellwave {

/// Shared between the thread that asked for an export and the worker running it.
struct ExportControl {
    std::atomic<bool> cancelled{false};
    std::function<void(double)> progress; ///< 0..1, called on the worker thread
};

} // namespace tellwave
