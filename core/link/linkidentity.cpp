/*
 * Tells what a device is from its user-agent text, its screen and its iPad flag, and turns desk
 * and device identities to and from their stored JSON. detectDevice fills every DeviceDetection
 * field. The read functions fall back on those detected defaults where a stored field is empty. A
 * stored value that is not an object, or that has an empty id, yields none, so a new identity is
 * made.
 */
#include "link/linkidentity.h"

#include "util/storedjson.h"

#include <algorithm>

namespace tellwave {

namespace {

bool holds(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

std::string deskNameFor(std::string_view agent, bool isIPad)
{
    // An iPad is never named Mac, even when its agent text holds Macintosh.
    if (holds(agent, "Macintosh") && !isIPad) {
        return "Mac";
    }
    if (holds(agent, "Windows")) {
        return "Windows PC";
    }
    if (holds(agent, "Linux")) {
        return "Linux PC";
    }
    return "Desktop";
}

} // namespace

DeviceDetection detectDevice(std::string_view agent, std::optional<ScreenSize> screen, bool isIPad)
{
    DeviceDetection out;
    const bool android = holds(agent, "Android");
    // A shorter screen side under 600 makes a phone whatever the agent says: 390 by 844 is a
    // phone, 768 by 1024 a tablet. With no screen, only the agent decides.
    const bool phone = holds(agent, "iPhone") || (android && holds(agent, "Mobile")) ||
                       (screen && std::min(screen->width, screen->height) < 600);
    out.kind = phone ? "phone" : "tablet";
    out.deskName = deskNameFor(agent, isIPad);

    if (isIPad) {
        out.model = "iPad";
    } else if (holds(agent, "iPhone")) {
        out.model = "iPhone";
    } else if (android) {
        out.model = "Android";
    } else if (holds(agent, "Tellwave/")) {
        // Not a browser: the program itself, so the computer is what the desk should name.
        out.model = out.deskName;
    } else if (holds(agent, "Macintosh")) {
        // Reached only without the Tellwave/ mark, so the program on a Mac gets the model "Mac"
        // from deskName rather than this.
        out.model = "Mac browser";
    } else if (holds(agent, "Windows")) {
        out.model = "Windows browser";
    } else {
        out.model = "Browser";
    }

    // The generic phone or tablet wording is used only outside iPad, iPhone and Android agents.
    if (isIPad) {
        out.deviceName = "Studio iPad";
    } else if (holds(agent, "iPhone")) {
        out.deviceName = "iPhone";
    } else if (android) {
        out.deviceName = phone ? "Android phone" : "Android tablet";
    } else {
        out.deviceName = phone ? "Phone" : "Studio tablet";
    }
    return out;
}

std::optional<DeskIdentity> readDeskIdentity(const nlohmann::json& stored,
                                             std::string_view defaultName)
{
    if (!stored.is_object()) {
        return std::nullopt;
    }
    DeskIdentity identity{textField(stored, "id"), textField(stored, "name")};
    if (identity.id.empty()) {
        return std::nullopt;
    }
    if (identity.name.empty()) {
        identity.name = defaultName;
    }
    return identity;
}

nlohmann::json deskIdentityToJson(const DeskIdentity& identity)
{
    return {{"id", identity.id}, {"name", identity.name}};
}

std::optional<DeviceIdentity> readDeviceIdentity(const nlohmann::json& stored,
                                                 const DeviceDetection& detected,
                                                 std::string_view appVersion)
{
    if (!stored.is_object()) {
        return std::nullopt;
    }
    DeviceIdentity identity;
    identity.id = textField(stored, "id");
    if (identity.id.empty()) {
        return std::nullopt;
    }
    identity.name = textField(stored, "name");
    if (identity.name.empty()) {
        identity.name = detected.deviceName;
    }
    identity.model = textField(stored, "model");
    if (identity.model.empty()) {
        identity.model = detected.model;
    }
    // kind and appVersion always come from the caller, never from the stored value.
    identity.kind = detected.kind;
    identity.appVersion = appVersion;
    return identity;
}

DeviceIdentity newDeviceIdentity(std::string id, const DeviceDetection& detected,
                                 std::string_view appVersion)
{
    // Braced in the struct's field order: id, name, kind, model, appVersion.
    return {std::move(id), detected.deviceName, detected.kind, detected.model,
            std::string(appVersion)};
}

nlohmann::json deviceIdentityToJson(const DeviceIdentity& identity)
{
    return {{"id", identity.id},
            {"name", identity.name},
            {"kind", identity.kind},
            {"model", identity.model},
            {"appVersion", identity.appVersion}};
}

} // namespace tellwave
