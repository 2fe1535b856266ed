#include "serveroptions.h"

#include <charconv>
#include <map>

namespace tellwave::server {
namespace {

using Failure = Result<ServerOptions>;

template <typename Number> bool readNumber(const std::string& text, Number& out)
{
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

bool readListen(const std::string& text, std::string& host, std::uint16_t& port)
{
    std::string portText;
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find("]:");
        if (close == std::string::npos) {
            return false;
        }
        host = text.substr(1, close - 1);
        portText = text.substr(close + 2);
    } else {
        const auto colon = text.rfind(':');
        if (colon == std::string::npos) {
            return false;
        }
        host = text.substr(0, colon);
        portText = text.substr(colon + 1);
    }
    return !host.empty() && readNumber(portText, port);
}

} // namespace

std::string serverUsage()
{
    return R"(Usage: tellwave-server [options]

  --listen HOST:PORT       where to listen (default 127.0.0.1:8787)
  --data DIR               SQLite storage folder (default: the user's data folder)
  --database URL           PostgreSQL instead, postgresql://user:pass@host/db; several
                           instances on one database serve one user base
  --mail-dir DIR           write emailed codes as .eml files into DIR
  --smtp URL               send emailed codes through smtp://user:pass@host:port
  --mail-from ADDRESS      sender of those emails
  --web-origin URL         the website, allowed to call the service from its pages
  --updates DIR            offer the releases in DIR (one folder per release)
  --google-client-id ID    enable sign-in with Google
  --apple-client-id ID     enable sign-in with Apple
  --google-jwks URL        Google's published keys (default Google's own address)
  --apple-jwks URL         Apple's published keys (default Apple's own address)
  --google-issuer TEXT     issuer to accept instead of Google's
  --apple-issuer TEXT      issuer to accept instead of Apple's
  --tls-cert FILE          serve HTTPS and WSS with this certificate chain (PEM) …
  --tls-key FILE           … and this private key (PEM)
  --argon2-ops N           password hashing passes (default 2)
  --argon2-mem-kib N       password hashing memory in KiB (default 65536)
  --workers N              worker threads for storage and hashing
  --io-threads N           network threads
  --relay-queue-limit N    unsent relay bytes after which a slow connection is closed
  --relay-idle-seconds N   relay silence before a ping; twice that closes
  --help                   this text
)";
}

Result<ServerOptions> parseServerOptions(const std::vector<std::string>& args,
                                         const std::function<std::string(const char*)>& env)
{
    ServerOptions options;
    std::map<std::string, std::string*> texts = {
        {"--data", &options.dataDir},
        {"--database", &options.databaseUrl},
        {"--mail-dir", &options.mailDir},
        {"--smtp", &options.smtpUrl},
        {"--mail-from", &options.mailFrom},
        {"--web-origin", &options.webOrigin},
        {"--updates", &options.updatesDir},
        {"--google-client-id", &options.googleClientId},
        {"--apple-client-id", &options.appleClientId},
        {"--google-jwks", &options.googleJwksUrl},
        {"--apple-jwks", &options.appleJwksUrl},
        {"--google-issuer", &options.googleIssuer},
        {"--apple-issuer", &options.appleIssuer},
        {"--tls-cert", &options.tlsCert},
        {"--tls-key", &options.tlsKey},
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool hasValue = false;
        if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            hasValue = true;
        }
        if (name == "--help" || name == "-h") {
            options.help = true;
            continue;
        }
        if (!hasValue) {
            if (i + 1 >= args.size()) {
                return Failure::failure(name + " needs a value (see --help)");
            }
            value = args[++i];
        }
        bool good = true;
        if (auto text = texts.find(name); text != texts.end()) {
            *text->second = value;
        } else if (name == "--listen") {
            good = readListen(value, options.host, options.port);
        } else if (name == "--argon2-ops") {
            good = readNumber(value, options.argon2Ops) && options.argon2Ops >= 1;
        } else if (name == "--argon2-mem-kib") {
            good = readNumber(value, options.argon2MemKiB) && options.argon2MemKiB >= 8;
        } else if (name == "--workers") {
            good = readNumber(value, options.workerThreads);
        } else if (name == "--io-threads") {
            good = readNumber(value, options.ioThreads);
        } else if (name == "--relay-queue-limit") {
            good =
                readNumber(value, options.relayQueueLimitBytes) && options.relayQueueLimitBytes > 0;
        } else if (name == "--relay-idle-seconds") {
            good = readNumber(value, options.relayIdleSeconds) && options.relayIdleSeconds >= 2;
        } else {
            return Failure::failure("unknown option " + name + " (see --help)");
        }
        if (!good) {
            return Failure::failure("bad value for " + name + ": " + value);
        }
    }
    if (!options.dataDir.empty() && !options.databaseUrl.empty()) {
        return Failure::failure("--data and --database exclude each other");
    }
    if (!options.mailDir.empty() && !options.smtpUrl.empty()) {
        return Failure::failure("--mail-dir and --smtp exclude each other");
    }
    if (options.tlsCert.empty() != options.tlsKey.empty()) {
        return Failure::failure("--tls-cert and --tls-key go together");
    }
    if (options.databaseUrl.empty() && options.dataDir.empty()) {
        const std::string xdg = env("XDG_DATA_HOME");
        const std::string home = env("HOME");
        if (xdg.empty() && home.empty()) {
            return Failure::failure("no data folder: give --data DIR");
        }
        options.dataDir =
            (xdg.empty() ? home + "/.local/share" : xdg) + "/app.tellwave.desktop/server";
    }
    return options;
}

} // namespace tellwave::server
