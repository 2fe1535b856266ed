// What the link costs per message while its seen ids are at their bound (a desk with three
// connected prompters, every message new): receiving a message for this bus, a ping, a copy
// already seen, and a message with the tick every 500 ms of link time. Heap allocations are
// counted per message, and runs of 1,000,000 and 4,000,000 messages report the seen set's memory
// and the heap in use before and after, which must not grow.
#include "allocationcounter.h"
#include "link/linkbus.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using tellwave::LinkBus;
using tellwave::bench::allocationCount;

class NullChannel : public tellwave::IBroadcastChannel {
public:
    void post(const nlohmann::json&) override {}
};

// A desk with three prompters connected and 2000 ids seen, at virtual time `now`.
struct Desk {
    Desk()
        : bus(
              tellwave::LinkIdentity{tellwave::LinkRole::desk, "desk-1a2b3c4d", "Linux PC",
                                     nullptr},
              [this](std::string_view id) {
                  return id == allowed[0] || id == allowed[1] || id == allowed[2];
              },
              tellwave::LinkBusPorts{&channel, [this] { return ++random; }}, 0)
    {
        bus.on([this](const nlohmann::json&) { ++handled; });
        for (const std::string& id : allowed) {
            bus.receive({{"type", "ping"}, {"from", id}, {"role", "tab"}, {"name", "Studio iPad"}},
                        false, now);
        }
        while (bus.seenMids().size() < tellwave::SeenMids::keepAtMost) {
            receiveNew();
        }
    }

    // A state message from a prompter with a mid never used before, its digits changed in
    // place so that making it allocates nothing.
    void receiveNew()
    {
        std::string& mid = message["mid"].get_ref<std::string&>();
        for (std::size_t k = mid.size(); k-- > 0 && ++mid[k] > 'z';) {
            mid[k] = 'a';
        }
        ++now;
        bus.receive(message, false, now);
    }

    void tickIfDue()
    {
        if (now >= nextTick) {
            bus.tick(now);
            nextTick += LinkBus::tickInterval;
        }
    }

    std::vector<std::string> allowed = {"tab-7f3e9a2c", "tab-0b5d1e88", "tab-c4a96f10"};
    NullChannel channel;
    std::uint64_t random = 0;
    std::int64_t now = 0;
    std::int64_t nextTick = LinkBus::tickInterval;
    std::size_t handled = 0;
    nlohmann::json message = {{"type", "state"},
                              {"from", "tab-7f3e9a2c"},
                              {"to", "desk-1a2b3c4d"},
                              {"mid", "aaaaaaaaaaaaaaaaaaaa"},
                              {"state", {{"cursor", 1200}, {"phase", "live"}}}};
    LinkBus bus;
};

void reportAllocations(benchmark::State& state, std::int64_t before)
{
    state.counters["allocs/msg"] =
        static_cast<double>(allocationCount() - before) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
}

void receiveMessage(benchmark::State& state)
{
    Desk desk;
    const std::int64_t before = allocationCount();
    for (auto _ : state) {
        desk.receiveNew();
    }
    reportAllocations(state, before);
}
BENCHMARK(receiveMessage);

void receiveMessageWithTicks(benchmark::State& state)
{
    Desk desk;
    const std::int64_t before = allocationCount();
    for (auto _ : state) {
        desk.receiveNew();
        desk.tickIfDue();
    }
    reportAllocations(state, before);
}
BENCHMARK(receiveMessageWithTicks);

void receivePing(benchmark::State& state)
{
    Desk desk;
    desk.message = {{"type", "ping"},
                    {"from", "tab-0b5d1e88"},
                    {"role", "tab"},
                    {"name", "Studio iPad"},
                    {"mid", "aaaaaaaaaaaaaaaaaaaa"}};
    const std::int64_t before = allocationCount();
    for (auto _ : state) {
        desk.receiveNew();
    }
    reportAllocations(state, before);
}
BENCHMARK(receivePing);

void receiveSeenCopy(benchmark::State& state)
{
    Desk desk;
    const std::int64_t before = allocationCount();
    for (auto _ : state) {
        desk.bus.receive(desk.message, true, desk.now);
    }
    reportAllocations(state, before);
}
BENCHMARK(receiveSeenCopy);

std::size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void heapOverManyMessages(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto desk = std::make_unique<Desk>();
        const std::size_t seenBytes = desk->bus.seenMids().memoryBytes();
        const std::size_t heapBefore = heapInUse();
        const std::int64_t allocationsBefore = allocationCount();
        state.ResumeTiming();
        for (std::int64_t k = 0; k < state.range(0); ++k) {
            desk->receiveNew();
            desk->tickIfDue();
        }
        state.PauseTiming();
        const std::size_t heapAfter = heapInUse();
        state.counters["seen set KB before"] = static_cast<double>(seenBytes) / 1024;
        state.counters["seen set KB after"] =
            static_cast<double>(desk->bus.seenMids().memoryBytes()) / 1024;
        state.counters["heap KB before"] = static_cast<double>(heapBefore) / 1024;
        state.counters["heap KB after"] = static_cast<double>(heapAfter) / 1024;
        state.counters["allocs/msg"] = static_cast<double>(allocationCount() - allocationsBefore) /
                                       static_cast<double>(state.range(0));
        state.counters["handled"] = static_cast<double>(desk->handled);
        desk.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(heapOverManyMessages)
    ->Arg(1'000'000)
    ->Arg(4'000'000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
