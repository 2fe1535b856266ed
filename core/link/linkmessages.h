#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tellwave {

/// Every message type that travels on the link. Code that builds or reads a link message names
/// its type through this table, so the program has one vocabulary of link messages.
enum class LinkMessageType : std::uint8_t {
    ping,
    pairRequest,
    pairOffer,
    pairConfirm,
    pairDone,
    unpair,
    rename,
    sync,
    upsert,
    remove,
    cmd,
    state,
    crew,
    crewCmd,
    crewNote,
    crewRtc,
};

/// How a message is put on the link, and so whether muting drops it.
enum class LinkSendMode : std::uint8_t {
    heartbeat, ///< the bus's own, every second, not while muted
    send,      ///< dropped while muted
    sendRaw,   ///< goes out even while muted
};

/// Whether a message names its one receiver in `to`.
enum class LinkAddressing : std::uint8_t {
    everyone,    ///< no `to`: every bus that hears it
    oneReceiver, ///< `to` is the receiver's `selfId`
};

struct LinkMessageInfo {
    LinkMessageType type;
    std::string_view name; ///< the `type` on the wire
    LinkSendMode mode;
    LinkAddressing addressing;
};

// The take channel's control messages (`t`: hello, have, done, ok) travel on their own data
// channel, not on the link; their table belongs beside this one, not in it.
inline constexpr std::array<LinkMessageInfo, 16> kLinkMessages = {{
    {LinkMessageType::ping, "ping", LinkSendMode::heartbeat, LinkAddressing::everyone},
    {LinkMessageType::pairRequest, "pair-request", LinkSendMode::sendRaw, LinkAddressing::everyone},
    {LinkMessageType::pairOffer, "pair-offer", LinkSendMode::sendRaw, LinkAddressing::oneReceiver},
    {LinkMessageType::pairConfirm, "pair-confirm", LinkSendMode::sendRaw,
     LinkAddressing::oneReceiver},
    {LinkMessageType::pairDone, "pair-done", LinkSendMode::sendRaw, LinkAddressing::oneReceiver},
    {LinkMessageType::unpair, "unpair", LinkSendMode::sendRaw, LinkAddressing::oneReceiver},
    {LinkMessageType::rename, "rename", LinkSendMode::send, LinkAddressing::oneReceiver},
    {LinkMessageType::sync, "sync", LinkSendMode::send, LinkAddressing::oneReceiver},
    {LinkMessageType::upsert, "upsert", LinkSendMode::send, LinkAddressing::oneReceiver},
    {LinkMessageType::remove, "remove", LinkSendMode::send, LinkAddressing::oneReceiver},
    {LinkMessageType::cmd, "cmd", LinkSendMode::send, LinkAddressing::oneReceiver},
    {LinkMessageType::state, "state", LinkSendMode::send, LinkAddressing::oneReceiver},
    {LinkMessageType::crew, "crew", LinkSendMode::send, LinkAddressing::everyone},
    {LinkMessageType::crewCmd, "crew-cmd", LinkSendMode::send, LinkAddressing::oneReceiver},
    {LinkMessageType::crewNote, "crew-note", LinkSendMode::send, LinkAddressing::oneReceiver},
    {LinkMessageType::crewRtc, "crew-rtc", LinkSendMode::send, LinkAddressing::oneReceiver},
}};

[[nodiscard]] constexpr const LinkMessageInfo& linkMessageInfo(LinkMessageType type)
{
    return kLinkMessages[static_cast<std::size_t>(type)];
}

/// The `type` written on the wire, e.g. "pair-request".
[[nodiscard]] constexpr std::string_view linkMessageName(LinkMessageType type)
{
    return linkMessageInfo(type).name;
}

/// The type named on the wire; nothing for a name the link doesn't know.
[[nodiscard]] std::optional<LinkMessageType> linkMessageType(std::string_view name);

/// Pairing must work while the link is muted, so every type that begins with "pair" passes
/// the mute and never counts as hearing a paired peer.
[[nodiscard]] constexpr bool isPairingType(std::string_view type)
{
    return type.starts_with("pair");
}

} // namespace tellwave
