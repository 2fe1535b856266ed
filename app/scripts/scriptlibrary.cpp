/*
 * Keeps the desk's scripts, folders and deleted ids as JSON lists in LocalStore. Most edits pass a
 * function that turns the stored value into the new one, reading any non-list as empty. Each
 * change of a record is reported to the sync, when set, by id or by record. saveScript,
 * deleteScript and loadDemoLibrary also send a message to every device listed under the desk
 * devices key that the link reports connected. The clock and id maker come from Setup, so tests
 * can fix them.
 */
#include "scripts/scriptlibrary.h"

#include "library/demolibrary.h"
#include "library/libraryrules.h"
#include "scripts/idesklink.h"
#include "scripts/iscriptsync.h"
#include "scripts/scriptskeys.h"
#include "shell/screenmap.h"
#include "system/systemclock.h"

#include <algorithm>

namespace tellwave {

namespace {

using Json = nlohmann::json;

// Non-objects and entries without a string "id" never match, so stray entries are passed over
// instead of throwing.
bool hasId(const Json& entry, const std::string& id)
{
    if (!entry.is_object()) {
        return false;
    }
    const auto found = entry.find("id");
    return found != entry.end() && found->is_string() && found->get_ref<const std::string&>() == id;
}

// A stored list as a list: anything else (another program's stray write) reads as empty.
Json asList(const Json& value)
{
    return value.is_array() ? value : Json::array();
}

// Non-string entries are dropped, and a stored value that is not a list gives an empty result.
std::vector<std::string> stringsOf(const Json& list)
{
    std::vector<std::string> out;
    if (list.is_array()) {
        for (const Json& entry : list) {
            if (entry.is_string()) {
                out.push_back(entry.get<std::string>());
            }
        }
    }
    return out;
}

} // namespace

// A clock or id maker left empty in Setup falls back to nowMs and newId.
ScriptLibrary::ScriptLibrary(Setup setup)
    : m_store(std::move(setup.store))
    , m_sync(setup.sync)
    , m_link(setup.link)
    , m_now(setup.now ? std::move(setup.now) : std::function<std::int64_t()>(nowMs))
    , m_newId(setup.newId ? std::move(setup.newId) : std::function<std::string()>(newId))
{}

std::vector<Script> ScriptLibrary::listScripts() const
{
    return scriptsFromJson(m_store->readStored(scriptskeys::kDeskScripts));
}

std::vector<std::string> ScriptLibrary::listFolders() const
{
    return stringsOf(m_store->readStored(scriptskeys::kDeskFolders));
}

std::vector<std::string> ScriptLibrary::listDeleted() const
{
    return stringsOf(m_store->readStored(scriptskeys::kDeskDeleted));
}

// The first entry with the id wins when more than one carries it.
std::optional<Script> ScriptLibrary::findScript(const std::string& id) const
{
    const Json list = m_store->readStored(scriptskeys::kDeskScripts);
    if (list.is_array()) {
        for (const Json& entry : list) {
            if (hasId(entry, id)) {
                return scriptFromJson(entry);
            }
        }
    }
    return std::nullopt;
}

Script ScriptLibrary::saveScript(const Script& script)
{
    // The caller's record is left as it was; only the returned copy carries the new updatedAt.
    Script copy = script;
    copy.updatedAt = m_now();
    m_store->writeStored(scriptskeys::kDeskScripts, [&copy](const Json& current) {
        Json list = asList(current);
        const auto found = std::find_if(list.begin(), list.end(),
                                        [&copy](const Json& e) { return hasId(e, copy.id); });
        if (found != list.end()) {
            // The account version is the sync's to write: an editor holding an older copy of
            // the record must not take back the version a push wrote meanwhile.
            copy.version = scriptFromJson(*found).version;
            *found = scriptToJson(copy, *found);
        } else {
            // A new record goes to the front of the list.
            list.insert(list.begin(), scriptToJson(copy));
        }
        return list;
    });
    // The folder is recorded after the write; addFolder ignores blank and already known names.
    addFolder(copy.folder);
    if (m_sync) {
        m_sync->scriptChanged(copy.id);
    }
    sendToConnected({{"type", "upsert"}, {"script", scriptToJson(copy)}});
    return copy;
}

Script ScriptLibrary::createScript(const ScriptFields& fields)
{
    Script script;
    // value_or evaluates its argument first, so m_newId() and m_now() are called even when id and
    // createdAt are given.
    script.id = fields.id.value_or(m_newId());
    script.title = fields.title.value_or(std::string(kUntitledScript));
    script.folder = fields.folder.value_or("");
    script.tags = fields.tags.value_or(std::vector<std::string>{});
    script.body = fields.body.value_or("");
    script.createdAt = fields.createdAt.value_or(m_now());
    // saveScript stamps updatedAt with the current time anyway, so a given older createdAt ends up
    // differing from updatedAt.
    script.updatedAt = script.createdAt;
    return saveScript(script);
}

void ScriptLibrary::deleteScript(const std::string& id)
{
    // The sync receives the whole record, which findScript can return only while it is still
    // stored, so this comes before the removal.
    if (const std::optional<Script> existing = findScript(id); existing && m_sync) {
        m_sync->scriptDeleted(*existing);
    }
    m_store->writeStored(scriptskeys::kDeskScripts, [&id](const Json& current) {
        Json list = asList(current);
        Json kept = Json::array();
        for (Json& entry : list) {
            if (!hasId(entry, id)) {
                kept.push_back(std::move(entry));
            }
        }
        return kept;
    });
    // The id is appended without a check, even when no stored record had it.
    m_store->writeStored(scriptskeys::kDeskDeleted, [&id](const Json& current) {
        Json list = asList(current);
        list.push_back(id);
        return list;
    });
    sendToConnected({{"type", "remove"}, {"id", id}});
}

std::string ScriptLibrary::promptHereAddress(const std::string& id)
{
    return "/prompter/play/" + encodePathSegment(id) + "?from=desk";
}

void ScriptLibrary::addFolder(const std::string& name)
{
    // Names are trimmed, so "  Notes " and "Notes" are one folder, and a name of only spaces is
    // ignored.
    const std::string folder = trimmed(name);
    if (folder.empty()) {
        return;
    }
    const std::vector<std::string> folders = listFolders();
    if (std::find(folders.begin(), folders.end(), folder) != folders.end()) {
        return;
    }
    m_store->writeStored(scriptskeys::kDeskFolders, [&folder](const Json& current) {
        Json list = asList(current);
        list.push_back(folder);
        return list;
    });
}

Script ScriptLibrary::createSampleScript()
{
    return saveScript(sampleScript(m_newId(), m_now()));
}

void ScriptLibrary::loadDemoLibrary()
{
    const std::vector<Script> demo = demoLibrary(m_now(), m_newId);
    if (m_sync) {
        // Every current record is reported deleted, because the write below drops them all without
        // a deleteScript for each.
        for (const Script& script : listScripts()) {
            m_sync->scriptDeleted(script);
        }
    }
    Json list = Json::array();
    for (const Script& script : demo) {
        list.push_back(scriptToJson(script));
    }
    // A plain value replaces the whole list, so entries this program does not know do not survive
    // here. The deleted ids are left untouched.
    m_store->writeStored(scriptskeys::kDeskScripts, list);
    if (m_sync) {
        for (const Script& script : demo) {
            m_sync->scriptChanged(script.id);
        }
    }
    Json folders = Json::array();
    for (const std::string_view folder : kDemoFolders) {
        folders.push_back(std::string(folder));
    }
    m_store->writeStored(scriptskeys::kDeskFolders, folders);
    // Connected devices get the full library at once rather than one upsert per record.
    sendToConnected(libraryMessage());
}

Script ScriptLibrary::createPrompterScript(const std::string& title, const std::string& body)
{
    Script script;
    script.id = m_newId();
    script.title = prompterScriptTitle(title, body);
    script.body = trimmed(body);
    script.createdAt = m_now();
    script.updatedAt = script.createdAt;
    const Json record = scriptToJson(script);
    // The record is built once, so both lists hold the same id and JSON.
    const auto prepend = [&record](const Json& current) {
        Json list = asList(current);
        list.insert(list.begin(), record);
        return list;
    };
    m_store->writeStored(scriptskeys::kPrompterScripts, prepend);
    m_store->writeStored(scriptskeys::kDeskScripts, prepend);
    if (m_sync) {
        m_sync->scriptChanged(script.id);
    }
    return script;
}

Json ScriptLibrary::libraryMessage() const
{
    // asList sends an empty list in place of a malformed stored value.
    return {{"type", "sync"},
            {"scripts", asList(m_store->readStored(scriptskeys::kDeskScripts))},
            {"deleted", asList(m_store->readStored(scriptskeys::kDeskDeleted))}};
}

LocalStore::Unsubscribe ScriptLibrary::subscribe(const LocalStore::Listener& listener)
{
    auto scripts = m_store->subscribeStored(scriptskeys::kDeskScripts, listener);
    auto folders = m_store->subscribeStored(scriptskeys::kDeskFolders, listener);
    // The returned call removes both subscriptions. The listener runs for changes under either
    // key.
    return [scripts = std::move(scripts), folders = std::move(folders)] {
        scripts();
        folders();
    };
}

void ScriptLibrary::sendToConnected(const Json& message)
{
    if (!m_link) {
        return;
    }
    const Json devices = m_store->readStored(scriptskeys::kDeskDevices);
    if (!devices.is_array()) {
        return;
    }
    for (const Json& device : devices) {
        // Devices without a string id are skipped.
        if (!device.is_object() || !device.contains("id") || !device["id"].is_string()) {
            continue;
        }
        const std::string id = device["id"].get<std::string>();
        if (m_link->isConnected(id)) {
            // Each connected device gets its own copy, with "to" set to its id.
            Json addressed = message;
            addressed["to"] = id;
            m_link->send(addressed);
        }
    }
}

} // namespace tellwave
