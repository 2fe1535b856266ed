#pragma once

#include "studio/captiontiming.h"
#include "studio/studiorecords.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

// Words of a text spread over a stretch of time when nothing says when each was spoken (a
// generated voice, a narration), and gathered into caption pages.

namespace tellwave {

struct TimedWord {
    std::string text;
    double start = 0;
    double end = 0;

    bool operator==(const TimedWord&) const = default;
};

/// The words of `text` one after the other over [start, end], each given time for its letters
/// and digits and more for the pause after a sentence or a clause. Nothing when there are no
/// words or `end` is not after `start`.
[[nodiscard]] std::vector<TimedWord> timeWordsByWeight(std::string_view text, double start,
                                                       double end);

/// Pages of at most `maxWords` words and `maxCharacters` characters (a space counted after each
/// word), each sentence ending its page.
[[nodiscard]] std::vector<std::vector<TimedWord>>
pageWords(std::span<const TimedWord> words, std::size_t maxWords, std::size_t maxCharacters);

/// Captions of an edit made of voice-over lines only, in order of the lines' starts.
[[nodiscard]] std::vector<Caption> voiceCaptions(std::span<const VoiceOver> lines);

} // namespace tellwave
