/*
 * Decides which problem reports a window sends and builds what it sends: a ProblemReportGate
 * remembers each message and source pair until reset, problemReportBody prefixes the source and
 * cuts message and stack, and withoutSecret masks a token inside text.
 */
#include "account/problemreports.h"

#include "account/accountrules.h"
#include "text/utf8.h"
#include "util/version.h"

namespace tellwave {

bool ProblemReportGate::admit(std::string_view message, std::string_view source)
{
    std::string key(message);
    key += '|';
    key += source;
    // The cap is tested first, so once ten keys are held even a repeat is refused.
    if (m_keys.size() >= kReportsPerLoad || m_keys.contains(key)) {
        return false;
    }
    m_keys.insert(std::move(key));
    return true;
}

nlohmann::json problemReportBody(std::string_view source, std::string_view message,
                                 const std::optional<std::string>& stack, std::string_view path)
{
    std::string full = source.empty() ? std::string() : "[" + std::string(source) + "] ";
    full += message;
    nlohmann::json body = {{"message", firstCharacters(full, kReportMessageCharacters)},
                           {"path", utf8::repaired(path)},
                           {"appVersion", std::string(appVersion)}};
    if (stack && !stack->empty()) {
        body["stack"] = firstCharacters(*stack, kReportStackCharacters);
    }
    return body;
}

std::string withoutSecret(std::string text, std::string_view secret)
{
    if (secret.empty()) {
        return text;
    }
    // Searching on from just past each seven-character "[token]" means a replacement is never
    // scanned again.
    for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at)) {
        text.replace(at, secret.size(), "[token]");
        at += 7;
    }
    return text;
}

} // namespace tellwave
