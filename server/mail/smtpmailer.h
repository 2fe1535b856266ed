#pragma once

#include "mail/mailer.h"

namespace tellwave::server {

/// Sends through an SMTP server given as smtp://user:password@host:port (smtps:// for TLS from
/// the start; smtp:// upgrades with STARTTLS when the server offers it).
class SmtpMailer : public IMailer {
public:
    SmtpMailer(std::string url, std::string from);
    void send(const MailMessage& message) override;

private:
    std::string m_url;
    std::string m_from;
};

} // namespace tellwave::server
