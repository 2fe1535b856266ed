/*
 * Answers host commands given as a name and JSON text. call parses the text into an object that
 * rejects repeated keys, reads typed fields through helpers that throw ArgumentError, and hands
 * the values to PackFolders. It catches ArgumentError and turns it into a failed Result, so a bad
 * argument never escapes as an exception. forDesktop connects PackFolders to the documents folder
 * and to revealing a path in the file manager over the D-Bus session bus. A name other than
 * save_pack or reveal_pack fails with "no host command" and the name.
 */
#include "hostcommands.h"

#include "system/documentsfolder.h"
#include "system/filemanager.h"

#include <nlohmann/json.hpp>
#include <set>
#include <vector>

namespace tellwave {

namespace {

using Json = nlohmann::json;

// Thrown only by the helpers in this file and caught only in call; it carries the finished
// message.
struct ArgumentError {
    std::string message;
};

// The arguments as a JSON object; a key given twice in any object is an error rather than
// silently the last one, since the two may disagree.
Json parseArguments(std::string_view command, std::string_view text)
{
    // There is one key set per open object, so a key may repeat across nested objects but not
    // within one. {"a":{"a":1}} passes, while {"a":1,"a":2} fails naming `a`.
    std::vector<std::set<std::string>> keys;
    std::string repeated;
    const Json::parser_callback_t watch = [&](int, Json::parse_event_t event, Json& parsed) {
        if (event == Json::parse_event_t::object_start) {
            keys.emplace_back();
        } else if (event == Json::parse_event_t::object_end && !keys.empty()) {
            keys.pop_back();
        } else if (event == Json::parse_event_t::key && !keys.empty()) {
            auto key = parsed.get<std::string>();
            // Only the first repeated key is kept for the message.
            if (!keys.back().insert(key).second && repeated.empty()) {
                repeated = std::move(key);
            }
        }
        // Returning true keeps every value, so the callback only watches the parse.
        return true;
    };
    // With exceptions off, bad text gives a discarded value instead of throwing. That case is
    // reported before any repeated key, so text that is both malformed and repeats a key reads as
    // "expected a JSON object".
    Json arguments = Json::parse(text, watch, false);
    const std::string prefix = "invalid arguments for " + std::string(command) + ": ";
    if (arguments.is_discarded() || !arguments.is_object()) {
        throw ArgumentError{prefix + "expected a JSON object"};
    }
    if (!repeated.empty()) {
        throw ArgumentError{prefix + "`" + repeated + "` is given twice"};
    }
    return arguments;
}

// Returns a reference into the object; a missing key throws with the key's name.
const Json& field(std::string_view command, const Json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end()) {
        throw ArgumentError{"invalid arguments for " + std::string(command) + ": missing `" + key +
                            "`"};
    }
    return *found;
}

std::string textField(std::string_view command, const Json& object, const char* key)
{
    const Json& value = field(command, object, key);
    if (!value.is_string()) {
        throw ArgumentError{"invalid arguments for " + std::string(command) + ": `" + key +
                            "` must be text"};
    }
    return value.get<std::string>();
}

// Each entry must be an object with a text path and a list of unsigned numbers up to 255. [0,255]
// passes; -1, 1.5 and 256 fail, and the first bad entry fails the whole call with no partial list.
std::vector<PackFile> packFiles(std::string_view command, const Json& arguments)
{
    const Json& list = field(command, arguments, "files");
    const std::string prefix = "invalid arguments for " + std::string(command) + ": ";
    if (!list.is_array()) {
        throw ArgumentError{prefix + "`files` must be a list of pack files"};
    }
    std::vector<PackFile> files;
    files.reserve(list.size());
    for (const Json& entry : list) {
        if (!entry.is_object()) {
            throw ArgumentError{prefix + "`files` must be a list of pack files"};
        }
        PackFile file;
        file.path = textField(command, entry, "path");
        const Json& bytes = field(command, entry, "bytes");
        if (!bytes.is_array()) {
            throw ArgumentError{prefix + "`bytes` must be a list of numbers 0 to 255"};
        }
        file.bytes.reserve(bytes.size());
        for (const Json& byte : bytes) {
            // A negative number is not read as unsigned and a fraction is not an unsigned number,
            // so the first test rejects both before the range test.
            if (!byte.is_number_unsigned() || byte.get<std::uint64_t>() > 255) {
                throw ArgumentError{prefix + "`bytes` must be a list of numbers 0 to 255"};
            }
            file.bytes.push_back(static_cast<std::uint8_t>(byte.get<std::uint64_t>()));
        }
        files.push_back(std::move(file));
    }
    return files;
}

} // namespace

HostCommands::HostCommands(PackFolders packs)
    : m_packs(std::move(packs))
{}

HostCommands HostCommands::forDesktop()
{
    PackFolders::Services services;
    services.documentsFolder = [] { return documentsFolder(); };
    services.reveal = [](const std::string& path) {
        return revealInFileManager(QDBusConnection::sessionBus(), QString::fromStdString(path))
            .toStdString();
    };
    return HostCommands(PackFolders(std::move(services)));
}

// A missing or wrongly typed field throws inside a branch and comes back as a failure from the
// catch below.
Result<std::string> HostCommands::call(std::string_view name, std::string_view arguments) const
{
    try {
        if (name == "save_pack") {
            const Json parsed = parseArguments(name, arguments);
            const std::string folder = textField(name, parsed, "folder");
            auto saved = m_packs.savePack(folder, packFiles(name, parsed));
            // A failure from savePack is returned unchanged; on success its value is written out
            // as JSON text.
            if (!saved.ok()) {
                return saved;
            }
            return Json(saved.value()).dump();
        }
        if (name == "reveal_pack") {
            const Json parsed = parseArguments(name, arguments);
            auto revealed = m_packs.revealPack(textField(name, parsed, "path"));
            if (!revealed.ok()) {
                return Result<std::string>::failure(revealed.error());
            }
            // A successful reveal answers with the JSON text null.
            return std::string("null");
        }
    } catch (const ArgumentError& error) {
        return Result<std::string>::failure(error.message);
    }
    return Result<std::string>::failure("no host command " + std::string(name));
}

} // namespace tellwave
