#pragma once

#include "studio/editplan.h"

#include <QString>

#include <cstdint>
#include <string_view>

// How the edit's page and its export dialog word times, counts and sizes.

namespace tellwave::edittexts {

/// `formatClock` of seconds.
[[nodiscard]] QString clock(double seconds);
/// Found cuts of a kind over all clips, on or off.
[[nodiscard]] int foundCount(const EditPlan& plan, std::string_view kind);
/// "12.4s trimmed from 03:10", or "Nothing trimmed yet".
[[nodiscard]] QString trimmedLine(const EditPlan& plan);

/// The sound export's line: the duration, what is in the mix, where it is made.
[[nodiscard]] QString soundLine(double duration, bool music);
/// The video export's line: the duration, the shape, captions and music.
[[nodiscard]] QString videoLine(double duration, const QString& aspect, bool captions, bool music);
/// "42% · keep this screen open until it finishes."
[[nodiscard]] QString progressLine(double fraction);
/// Why the chosen kind can't be made here.
[[nodiscard]] QString cantMakeLine(bool video);

} // namespace tellwave::edittexts
