#pragma once

#include <cstdint>

// Counts every heap allocation of the program that links allocationcounter.cpp: operator new
// everywhere, and ICU's own allocations once installIcuAllocationCounter() has run.

namespace tellwave::bench {

[[nodiscard]] std::int64_t allocationCount();

/// Routes ICU's heap use through the counter. Must run before anything uses ICU.
[[nodiscard]] bool installIcuAllocationCounter();

} // namespace tellwave::bench
