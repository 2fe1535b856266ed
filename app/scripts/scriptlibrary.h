#pragma once

#include "library/script.h"
#include "store/localstore.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tellwave {

class IDeskLink;
class IScriptSync;

/// Fields given to createScript; those left out take the new record's defaults.
struct ScriptFields {
    std::optional<std::string> id = std::nullopt;
    std::optional<std::string> title = std::nullopt;
    std::optional<std::string> folder = std::nullopt;
    std::optional<std::vector<std::string>> tags = std::nullopt;
    std::optional<std::string> body = std::nullopt;
    std::optional<std::int64_t> createdAt = std::nullopt;
};

/// The one place where scripts are created, saved and deleted, over LocalStore. Each change is
/// passed at once to the account's sync and to the paired devices the link reports connected.
/// Lists are edited as stored JSON, so fields and entries this program does not know survive.
class ScriptLibrary {
public:
    struct Setup {
        std::shared_ptr<LocalStore> store;
        /// Both may be absent: nothing is queued or sent then.
        IScriptSync* sync = nullptr;
        IDeskLink* link = nullptr;
        std::function<std::int64_t()> now = nullptr;
        std::function<std::string()> newId = nullptr;
    };

    explicit ScriptLibrary(Setup setup);

    [[nodiscard]] std::vector<Script> listScripts() const;
    [[nodiscard]] std::vector<std::string> listFolders() const;
    [[nodiscard]] std::vector<std::string> listDeleted() const;
    [[nodiscard]] std::optional<Script> findScript(const std::string& id) const;

    /// Stores the record; a record already stored keeps its account `version`, which only the
    /// sync changes.
    Script saveScript(const Script& script);
    Script createScript(const ScriptFields& fields = {});
    void deleteScript(const std::string& id);
    void addFolder(const std::string& name);
    Script createSampleScript();
    void loadDemoLibrary();
    /// The prompter device's quick new script; no folder, no link message.
    Script createPrompterScript(const std::string& title, const std::string& body);

    /// Where a prompter window on this computer shows the desk's script `id` as it is edited.
    [[nodiscard]] static std::string promptHereAddress(const std::string& id);

    /// What a paired device receives as a `sync` message: every record and every deleted id.
    [[nodiscard]] nlohmann::json libraryMessage() const;

    /// Calls `listener` after every change of the scripts or the folder list (`watchScripts`,
    /// `watchFolders`). Removing it is the returned call.
    [[nodiscard]] LocalStore::Unsubscribe subscribe(const LocalStore::Listener& listener);

    /// The desk link, once the window has one; null to let it go.
    void setDeskLink(IDeskLink* link) { m_link = link; }
    /// The account's sync, once the window has one; null to let it go.
    void setSync(IScriptSync* sync) { m_sync = sync; }

    [[nodiscard]] std::int64_t now() const { return m_now(); }
    [[nodiscard]] LocalStore& store() const { return *m_store; }

private:
    void sendToConnected(const nlohmann::json& message);

    std::shared_ptr<LocalStore> m_store;
    IScriptSync* m_sync;
    IDeskLink* m_link;
    std::function<std::int64_t()> m_now;
    std::function<std::string()> m_newId;
};

} // namespace tellwave
