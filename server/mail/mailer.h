#pragma once

#include <string>

namespace tellwave::server {

struct MailMessage {
    std::string to;
    std::string subject;
    std::string text;
};

/// Delivers one plain-text message; throws std::runtime_error when it cannot.
class IMailer {
public:
    virtual ~IMailer() = default;
    virtual void send(const MailMessage& message) = 0;
};

/// The message as RFC 5322 text with CRLF line ends: headers, a blank line, the body.
[[nodiscard]] std::string formatMessage(const std::string& from, const MailMessage& message,
                                        const std::string& messageId, long long nowMs);

} // namespace tellwave::server
