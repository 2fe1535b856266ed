#pragma once

#include "library/script.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The six sample scripts of the demo library; the first is also the sample script.
namespace tellwave {

/// The demo library's folder list, in order.
extern const std::array<std::string_view, 5> kDemoFolders;

/// The six demo records, aged back from `nowMs`, each with an id from `makeId`.
[[nodiscard]] std::vector<Script> demoLibrary(std::int64_t nowMs,
                                              const std::function<std::string()>& makeId);
/// A fresh copy of the sample script: filed in "3D Printing", no tags, made and saved at `nowMs`.
[[nodiscard]] Script sampleScript(std::string id, std::int64_t nowMs);

} // namespace tellwave
