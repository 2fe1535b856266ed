#pragma once

#include "mail/mailer.h"

#include <filesystem>

namespace tellwave::server {

/// Writes each message as one .eml file in a folder: mail for development and tests.
class MailDirMailer : public IMailer {
public:
    MailDirMailer(std::filesystem::path folder, std::string from);
    void send(const MailMessage& message) override;

private:
    std::filesystem::path m_folder;
    std::string m_from;
};

} // namespace tellwave::server
