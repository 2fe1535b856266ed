#include "mail/mailer.h"

#include <ctime>
#include <sstream>

namespace tellwave::server {
namespace {

// A header value may not carry a line break: that would let an address inject headers.
std::string headerSafe(const std::string& value)
{
    std::string out;
    for (const char c : value) {
        out.push_back(c == '\r' || c == '\n' ? ' ' : c);
    }
    return out;
}

std::string crlf(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) {
            out += "\r\n";
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

} // namespace

std::string formatMessage(const std::string& from, const MailMessage& message,
                          const std::string& messageId, long long nowMs)
{
    const std::time_t seconds = static_cast<std::time_t>(nowMs / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char date[64];
    std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S +0000", &utc);
    std::ostringstream out;
    out << "From: " << headerSafe(from) << "\r\n"
        << "To: " << headerSafe(message.to) << "\r\n"
        << "Subject: " << headerSafe(message.subject) << "\r\n"
        << "Date: " << date << "\r\n"
        << "Message-ID: <" << headerSafe(messageId) << ">\r\n"
        << "MIME-Version: 1.0\r\n"
        << "Content-Type: text/plain; charset=utf-8\r\n"
        << "Content-Transfer-Encoding: 8bit\r\n"
        << "\r\n"
        << crlf(message.text);
    return out.str();
}

} // namespace tellwave::server
