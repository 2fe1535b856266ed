#pragma once

#include "store/storechange.h"

#include <functional>

namespace tellwave {

/// Carries store changes to the other processes of the program on this machine. A change is never
/// delivered back to the process that published it.
class IStoreBus {
public:
    using Receiver = std::function<void(const StoreChange&)>;

    virtual ~IStoreBus() = default;

    virtual void publish(const StoreChange& change) = 0;
    virtual void setReceiver(Receiver receiver) = 0;
};

} // namespace tellwave
