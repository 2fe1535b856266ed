#include "mail/smtpmailer.h"

#include "auth/secrets.h"
#include "util/clock.h"

#include <curl/curl.h>

#include <cstring>
#include <memory>
#include <stdexcept>

namespace tellwave::server {
namespace {

struct Upload {
    std::string data;
    std::size_t offset = 0;
};

std::size_t readUpload(char* buffer, std::size_t size, std::size_t count, void* user)
{
    auto* upload = static_cast<Upload*>(user);
    const std::size_t room = size * count;
    const std::size_t left = upload->data.size() - upload->offset;
    const std::size_t take = left < room ? left : room;
    std::memcpy(buffer, upload->data.data() + upload->offset, take);
    upload->offset += take;
    return take;
}

// The bare address of "Name <a@b>" for the envelope.
std::string envelopeAddress(const std::string& from)
{
    const auto open = from.find('<');
    const auto close = from.find('>', open == std::string::npos ? 0 : open);
    if (open != std::string::npos && close != std::string::npos) {
        return from.substr(open, close - open + 1);
    }
    return "<" + from + ">";
}

} // namespace

SmtpMailer::SmtpMailer(std::string url, std::string from)
    : m_url(std::move(url))
    , m_from(std::move(from))
{}

void SmtpMailer::send(const MailMessage& message)
{
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) {
        throw std::runtime_error("cannot start the mail client");
    }
    Upload upload{formatMessage(m_from, message, newId() + "@tellwave-server", nowMs()), 0};
    const std::string sender = envelopeAddress(m_from);
    const std::string recipient = "<" + message.to + ">";
    curl_slist* recipients = curl_slist_append(nullptr, recipient.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_URL, m_url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_MAIL_FROM, sender.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(curl.get(), CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
    curl_easy_setopt(curl.get(), CURLOPT_READFUNCTION, &readUpload);
    curl_easy_setopt(curl.get(), CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl.get(), CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 30L);
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    const CURLcode result = curl_easy_perform(curl.get());
    curl_slist_free_all(recipients);
    if (result != CURLE_OK) {
        throw std::runtime_error(std::string("mail not sent: ") + curl_easy_strerror(result));
    }
}

} // namespace tellwave::server
