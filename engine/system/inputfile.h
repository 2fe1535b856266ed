#pragma once

#include "util/result.h"

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace tellwave {

/// The most the program reads whole of one script, document or list of words.
inline constexpr std::uint64_t kMaxInputBytes = std::uint64_t{64} << 20;

/// Why `path` can't be read as an input of at most `maxBytes`: it is missing, a folder, not a
/// regular file (a pipe or a device, which could block or never end) or too large. Nothing
/// when it can. Looks at the file without opening it.
[[nodiscard]] std::optional<std::string> inputFileProblem(const std::filesystem::path& path,
                                                          std::uint64_t maxBytes);

/// The bytes of the regular file at `path`, refused as above before anything is read.
[[nodiscard]] Result<std::string> readInputFile(const std::filesystem::path& path,
                                                std::uint64_t maxBytes = kMaxInputBytes);

/// At most `maxBytes` of `in`, named `name` in the message when there is more or it fails.
[[nodiscard]] Result<std::string> readInputStream(std::istream& in, std::string_view name,
                                                  std::uint64_t maxBytes = kMaxInputBytes);

} // namespace tellwave
