#pragma once

#include "command.h"
#include "studio/editplan.h"

#include <span>

namespace tellwave::cli {

/// A take's automatic cuts: `cuts [FILE|-]` reads a take record.
[[nodiscard]] Command cutsCommand();
/// An edit's plan: `plan [FILE|-]` reads {"edit":…,"takes":[…],"at":[seconds]?}.
[[nodiscard]] Command planCommand();

/// {"fillers":[CUT],"pauses":[CUT],"retakes":[CUT]}, CUT = {"start","end","kind","label","key"}.
[[nodiscard]] Json cutsJson(const Take& take);
/// The plan with, for each moment of `at`, the clip, the take time, the segment and the caption.
[[nodiscard]] Json planJson(const EditPlan& plan, std::span<const double> at);

} // namespace tellwave::cli
