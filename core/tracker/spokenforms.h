#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// How a script token written with digits or symbols is said aloud: "220" as "two hundred and
// twenty", "£2.50" as "two pounds fifty", "7:30" as "half past seven", "DIY" as "d i y". The
// recogniser's language model listens for these words in the token's place, and the tracker
// maps a heard run of them back onto the token.

namespace tellwave {

/// One way of saying a token: lower-case words the pronouncing dictionary knows ("o'clock"
/// keeps its apostrophe).
using SpokenReading = std::vector<std::string>;

/// The most readings one token gets: each is a branch of the language model.
inline constexpr std::size_t maxSpokenReadings = 6;

/// The readings of a token as it stands in the script (surrounding punctuation such as a
/// trailing comma is ignored), the most usual first, American and British forms both, at most
/// `maxSpokenReadings`. Empty for a token of plain words, and for one nothing here knows how to
/// say (such as a number of more than 12 digits).
[[nodiscard]] std::vector<SpokenReading> spokenReadings(std::string_view token);

} // namespace tellwave
