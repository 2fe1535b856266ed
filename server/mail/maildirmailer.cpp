#include "mail/maildirmailer.h"

#include "auth/secrets.h"
#include "util/clock.h"

#include <fstream>
#include <stdexcept>

namespace tellwave::server {

MailDirMailer::MailDirMailer(std::filesystem::path folder, std::string from)
    : m_folder(std::move(folder))
    , m_from(std::move(from))
{
    std::filesystem::create_directories(m_folder);
}

void MailDirMailer::send(const MailMessage& message)
{
    const auto now = nowMs();
    const std::string id = newId();
    const std::string text = formatMessage(m_from, message, id + "@tellwave-server", now);
    // Written under a dot name and renamed, so a reader never sees half a message.
    const auto finalPath = m_folder / (std::to_string(now) + "-" + id + ".eml");
    const auto partPath = m_folder / ("." + id + ".part");
    {
        std::ofstream out(partPath, std::ios::binary);
        out << text;
        if (!out.flush()) {
            throw std::runtime_error("cannot write mail to " + m_folder.string());
        }
    }
    std::filesystem::rename(partPath, finalPath);
}

} // namespace tellwave::server
