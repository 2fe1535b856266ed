#include "voicepack/packfetcher.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>

namespace tellwave {

namespace {

class FolderFetcher final : public IPackFetcher {
public:
    FolderFetcher(std::filesystem::path folder, std::shared_ptr<const std::atomic<bool>> cancelled)
        : m_folder(std::move(folder))
        , m_cancelled(std::move(cancelled))
    {}

    FetchOutcome fetch(const std::string& name, const BlockSink& onBlock) override
    {
        // Only regular files are served: a pipe would wait for a writer, a device never end.
        const int fd =
            open((m_folder / name).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            return {false, 404};
        }
        const FetchOutcome outcome = serve(fd, onBlock);
        close(fd);
        return outcome;
    }

private:
    FetchOutcome serve(int fd, const BlockSink& onBlock) const
    {
        struct stat info {};
        if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            return {false, 404};
        }
        std::array<char, 1 << 16> buffer{};
        for (;;) {
            if (m_cancelled && *m_cancelled) {
                return {false, 0};
            }
            const ssize_t got = read(fd, buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                return {false, 0};
            }
            if (got == 0) {
                return {true, 200};
            }
            const auto size = static_cast<std::size_t>(got);
            if (!onBlock({reinterpret_cast<const std::uint8_t*>(buffer.data()), size})) {
                return {false, 200};
            }
        }
    }

    std::filesystem::path m_folder;
    std::shared_ptr<const std::atomic<bool>> m_cancelled;
};

class CurlFetcher final : public IPackFetcher {
public:
    CurlFetcher(std::string base, std::shared_ptr<const std::atomic<bool>> cancelled)
        : m_base(std::move(base))
        , m_cancelled(std::move(cancelled))
    {
        static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
        (void)initialised;
    }

    FetchOutcome fetch(const std::string& name, const BlockSink& onBlock) override
    {
        CURL* curl = curl_easy_init();
        if (!curl) {
            return {false, 0};
        }
        struct Context {
            const BlockSink* sink;
            long status;
            CURL* curl;
            bool abandoned;
        } context{&onBlock, 0, curl, false};

        const std::string url = m_base + name;
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
        // A stalled connection fails rather than hanging the download forever.
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &context);
        if (m_cancelled) {
            // Called about once a second even while resolving or connecting.
            curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
            curl_easy_setopt(curl, CURLOPT_XFERINFODATA, m_cancelled.get());
            curl_easy_setopt(
                curl, CURLOPT_XFERINFOFUNCTION,
                +[](void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
                    return static_cast<const std::atomic<bool>*>(user)->load() ? 1 : 0;
                });
        }
        curl_easy_setopt(
            curl, CURLOPT_WRITEFUNCTION,
            +[](char* data, std::size_t size, std::size_t count, void* user) -> std::size_t {
                auto* c = static_cast<Context*>(user);
                curl_easy_getinfo(c->curl, CURLINFO_RESPONSE_CODE, &c->status);
                const std::size_t bytes = size * count;
                if (c->status != 0 && (c->status < 200 || c->status >= 300)) {
                    return bytes; // an error page is not the file
                }
                if (!(*c->sink)({reinterpret_cast<const std::uint8_t*>(data), bytes})) {
                    c->abandoned = true;
                    return 0;
                }
                return bytes;
            });
        const CURLcode code = curl_easy_perform(curl);
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_cleanup(curl);

        const bool isFile = m_base.starts_with("file:");
        if (isFile) {
            status = code == CURLE_OK ? 200 : 404;
        }
        const bool success = code == CURLE_OK && status >= 200 && status < 300;
        return {success && !context.abandoned, static_cast<int>(status)};
    }

private:
    std::string m_base;
    std::shared_ptr<const std::atomic<bool>> m_cancelled;
};

} // namespace

std::unique_ptr<IPackFetcher> makePackFetcher(const std::string& base,
                                              std::shared_ptr<const std::atomic<bool>> cancelled)
{
    // A local file:// address is read as a folder, so its files get the same checks.
    if (base.starts_with("file:///") && base.find('%') == std::string::npos) {
        return std::make_unique<FolderFetcher>(base.substr(7), std::move(cancelled));
    }
    if (base.starts_with("http://") || base.starts_with("https://") ||
        base.starts_with("file://")) {
        return std::make_unique<CurlFetcher>(base.ends_with('/') ? base : base + "/",
                                             std::move(cancelled));
    }
    return std::make_unique<FolderFetcher>(base, std::move(cancelled));
}

} // namespace tellwave
