/*
 * Builds the update dialog's texts and the endpoint address, turns the update service's JSON
 * answer into an UpdateOffer or an error message, and tracks a download's percentage for the
 * window title. readUpdateOffer checks the version, address and signature in that order and
 * reports the first that fails. DownloadProgress keeps the byte count and the last percentage
 * shown across calls to received.
 */
#include "updates/updaterules.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace tellwave::updates {

namespace {

std::string withoutTrailingSlashes(std::string_view text)
{
    // Every trailing slash goes, so "host//" becomes "host".
    while (text.ends_with('/')) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

bool plainPart(std::string_view part)
{
    // One to 64 characters of ASCII letters, digits, '.', '-' and '_', so no '/' can reach a
    // folder name.
    return !part.empty() && part.size() <= 64 && std::all_of(part.begin(), part.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '.' || c == '-' || c == '_';
    });
}

std::string textOf(const nlohmann::json& object, const char* key)
{
    const auto found = object.find(key);
    // A missing or non-string member reads as empty, which the checks below treat as absent.
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

} // namespace

std::string offerMessage(std::string_view version)
{
    return "Tellwave " + std::string(version) +
           " is ready.\n\nUpdate now? It downloads in the background, then Tellwave restarts. "
           "Your scripts and recordings are kept.";
}

std::string downloadPage(std::string_view webOrigin)
{
    if (const auto scheme = webOrigin.find("://"); scheme != std::string_view::npos) {
        webOrigin.remove_prefix(scheme + 3);
    }
    return withoutTrailingSlashes(webOrigin) + "/download";
}

std::string failureMessage(std::string_view webOrigin)
{
    return "The update couldn’t be installed. Tellwave will try again next time you open it."
           "\n\nYou can also get the newest version from " +
           downloadPage(webOrigin) + ".";
}

std::string updateEndpoint(std::string_view apiOrigin, std::string_view target,
                           std::string_view arch, std::string_view version)
{
    // Only the origin loses trailing slashes; target, arch and version go in exactly as passed.
    return withoutTrailingSlashes(apiOrigin) + "/api/updates/" + std::string(target) + "/" +
           std::string(arch) + "/" + std::string(version);
}

OfferReading readUpdateOffer(std::string_view json)
{
    // Parsing without exceptions turns malformed JSON into a discarded value instead of a throw.
    const auto answer = nlohmann::json::parse(json, nullptr, false);
    if (answer.is_discarded() || !answer.is_object()) {
        return {std::nullopt, "the update service's answer is not a JSON object"};
    }
    UpdateOffer offer{textOf(answer, "version"), textOf(answer, "url"), textOf(answer, "signature"),
                      textOf(answer, "notes")};
    // The version names the folder the release is installed in.
    if (!plainPart(offer.version) || offer.version.front() == '.') {
        return {std::nullopt, "the update service's answer has no valid version"};
    }
    // Only the scheme is checked, and case-sensitively.
    if (!offer.url.starts_with("https://") && !offer.url.starts_with("http://")) {
        return {std::nullopt, "the update service's answer has no download address"};
    }
    if (offer.signature.empty()) {
        return {std::nullopt, "the update service's answer has no signature"};
    }
    return {std::move(offer), {}};
}

std::optional<std::string> DownloadProgress::received(std::uint64_t length,
                                                      std::optional<std::uint64_t> total)
{
    // The count grows even when no total is known, so bytesReceived covers every piece.
    m_received += length;
    if (!total) {
        return std::nullopt;
    }
    // A total of 0 is taken as 1 so the division cannot be by zero.
    const std::uint64_t whole = std::max<std::uint64_t>(*total, 1);
    // Bytes beyond the announced length do not take the title past 100 %.
    const std::uint64_t percent = std::min<std::uint64_t>(m_received * 100 / whole, 100);
    // m_shown starts empty, so the first piece with a known total always gives a title, even at
    // 0%; with total 200, 50 bytes give 25%, and one more byte is still 25% and gives nothing.
    if (m_shown == percent) {
        return std::nullopt;
    }
    m_shown = percent;
    return "Tellwave · updating " + std::to_string(percent) + "%";
}

} // namespace tellwave::updates
