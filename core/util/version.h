#pragma once

#include <string_view>

namespace tellwave {

/// The front end's version, sent in device records and problem reports.
inline constexpr std::string_view appVersion = "1.0.0";

} // namespace tellwave
