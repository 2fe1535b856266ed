/*
 * A JWKS endpoint and token signer for tests. Construction makes two RSA-2048 keys and publishes
 * only the first, as a JWKS document under kid key-1. A background thread answers every HTTP
 * request on a loopback port with that document and counts each one it reads. token() builds a
 * compact JWT from a fixed header and the given claims and signs it with either the published key
 * or the unpublished one.
 */
#include "standinprovider.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <sodium.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tellwave::server::test {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

std::string base64Url(const std::string& data)
{
    // The encoded length includes room for the terminating NUL that libsodium writes.
    std::string out(
        sodium_base64_ENCODED_LEN(data.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(data.data()),
                      data.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    // Cuts the string at that terminator. Empty input gives an empty string.
    out.resize(out.find('\0'));
    return out;
}

EVP_PKEY* newKey()
{
    EVP_PKEY* key = EVP_RSA_gen(2048);
    if (!key) {
        throw std::runtime_error("cannot make an RSA key");
    }
    return key;
}

std::string bigNumber(EVP_PKEY* key, const char* name)
{
    BIGNUM* number = nullptr;
    // The number comes back as minimal unsigned big-endian bytes, the form the JWK n and e fields
    // carry.
    EVP_PKEY_get_bn_param(key, name, &number);
    std::string bytes(static_cast<std::size_t>(BN_num_bytes(number)), '\0');
    BN_bn2bin(number, reinterpret_cast<unsigned char*>(bytes.data()));
    BN_free(number);
    return bytes;
}

std::string sign(EVP_PKEY* key, const std::string& data)
{
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    std::size_t length = 0;
    EVP_DigestSignInit(context, nullptr, EVP_sha256(), nullptr, key);
    // The first call, with a null buffer, only reports the largest signature size. The second
    // writes the signature and sets the real length, which is why the string is resized
    // afterwards.
    EVP_DigestSign(context, nullptr, &length, reinterpret_cast<const unsigned char*>(data.data()),
                   data.size());
    std::string signature(length, '\0');
    EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &length,
                   reinterpret_cast<const unsigned char*>(data.data()), data.size());
    EVP_MD_CTX_free(context);
    signature.resize(length);
    return signature;
}

} // namespace

struct StandInProvider::Impl {
    // Both keys are made when Impl is built and freed in ~Impl.
    EVP_PKEY* key = newKey();
    EVP_PKEY* forger = newKey();
    std::string jwks;
    net::io_context ioc;
    tcp::acceptor acceptor{ioc, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0)};
    std::thread thread;

    ~Impl()
    {
        EVP_PKEY_free(key);
        EVP_PKEY_free(forger);
    }

    // Each connection is read and answered synchronously inside the handler, which then re-arms.
    // Requests are served one at a time, and any path gets the JWKS. Only requests read without
    // error count as fetches.
    void accept(std::atomic<int>& fetches)
    {
        acceptor.async_accept([this, &fetches](beast::error_code ec, tcp::socket socket) {
            if (ec) {
                return;
            }
            beast::flat_buffer buffer;
            http::request<http::string_body> request;
            http::read(socket, buffer, request, ec);
            if (!ec) {
                ++fetches;
                http::response<http::string_body> response(http::status::ok, request.version());
                response.set(http::field::content_type, "application/json");
                response.body() = jwks;
                // One request per connection, then the socket closes when the handler returns.
                response.keep_alive(false);
                response.prepare_payload();
                http::write(socket, response, ec);
            }
            accept(fetches);
        });
    }
};

StandInProvider::StandInProvider()
    : m_impl(std::make_unique<Impl>())
{
    // Must succeed before base64Url is first used below.
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium failed");
    }
    m_impl->jwks =
        nlohmann::json{{"keys",
                        {{{"kty", "RSA"},
                          {"alg", "RS256"},
                          {"use", "sig"},
                          {"kid", "key-1"},
                          {"n", base64Url(bigNumber(m_impl->key, OSSL_PKEY_PARAM_RSA_N))},
                          {"e", base64Url(bigNumber(m_impl->key, OSSL_PKEY_PARAM_RSA_E))}}}}}
            .dump();
    // The accept is pending before the thread starts, so run() has work and does not return at
    // once.
    m_impl->accept(m_fetches);
    m_impl->thread = std::thread([this] { m_impl->ioc.run(); });
}

StandInProvider::~StandInProvider()
{
    // Stopping the context abandons the pending accept, so the join returns.
    m_impl->ioc.stop();
    m_impl->thread.join();
}

std::string StandInProvider::jwksUrl() const
{
    // The acceptor bound to port 0, so the chosen port is read back from the socket.
    return "http://127.0.0.1:" + std::to_string(m_impl->acceptor.local_endpoint().port()) + "/keys";
}

std::string StandInProvider::token(const nlohmann::json& claims, bool forged,
                                   const std::string& alg) const
{
    // alg is only written into the header. The signature is always SHA-256 with RSA, so another
    // alg makes header and signature disagree.
    const std::string header =
        nlohmann::json{{"alg", alg}, {"kid", "key-1"}, {"typ", "JWT"}}.dump();
    const std::string signedPart = base64Url(header) + "." + base64Url(claims.dump());
    // A forged token names the published kid but cannot verify against the published key.
    return signedPart + "." + base64Url(sign(forged ? m_impl->forger : m_impl->key, signedPart));
}

} // namespace tellwave::server::test
