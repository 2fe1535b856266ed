#pragma once

#include "../store/fakekeyvaluefile.h"
#include "library/script.h"
#include "scripts/idesklink.h"
#include "scripts/iscriptsync.h"
#include "scripts/scriptlibrary.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace tellwave {

/// Records what the library tells the account's sync.
class FakeScriptSync final : public IScriptSync {
public:
    void scriptChanged(const std::string& id) override { changed.push_back(id); }
    void scriptDeleted(const Script& script) override { deleted.push_back(script.id); }

    std::vector<std::string> changed;
    std::vector<std::string> deleted;
};

/// A desk link whose connected devices the test chooses; it keeps what was sent.
class FakeDeskLink final : public IDeskLink {
public:
    bool isConnected(const std::string& deviceId) const override
    {
        return connected.count(deviceId) > 0;
    }
    void send(const nlohmann::json& message) override { sent.push_back(message); }

    std::set<std::string> connected;
    std::vector<nlohmann::json> sent;
};

/// A library over an in-memory store with a clock the test sets and ids "id0", "id1", ….
struct LibraryFixture {
    LibraryFixture()
        : file(std::make_shared<FakeKeyValueFile>())
        , store(std::make_shared<LocalStore>(file, nullptr))
        , library(std::make_shared<ScriptLibrary>(
              ScriptLibrary::Setup{store, &sync, &link, [this] { return clock; },
                                   [this] { return "id" + std::to_string(nextId++); }}))
    {}

    std::int64_t clock = 1'750'000'000'000;
    int nextId = 0;
    FakeScriptSync sync;
    FakeDeskLink link;
    std::shared_ptr<FakeKeyValueFile> file;
    std::shared_ptr<LocalStore> store;
    std::shared_ptr<ScriptLibrary> library;
};

} // namespace tellwave
