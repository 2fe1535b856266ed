#pragma once

#include <cstdint>

namespace tellwave {

class LocalStore;

/// The prompter device's one-time sample: the first time, and only when the device's list is
/// empty, a copy of the sample script under the id "tablet-sample". Never again once seeded,
/// even if the list is emptied later.
void seedPrompterSample(LocalStore& store, std::int64_t nowMs);

} // namespace tellwave
