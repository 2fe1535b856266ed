/*
 * Produces random tokens, ids and digit codes, SHA-256 hex digests, secret comparison and strict
 * base64url decoding on top of libsodium. Each of these calls ensureSodium first, so callers need
 * no setup order.
 */
#include "auth/secrets.h"

#include <sodium.h>

#include <array>
#include <stdexcept>

namespace tellwave::server {
namespace {

// The function-local static runs sodium_init once, thread-safely, and its result is checked on
// every call, so each later call throws again if initialisation failed.
void ensureSodium()
{
    static const int ready = sodium_init();
    if (ready < 0) {
        throw std::runtime_error("libsodium failed to start");
    }
}

// sodium_bin2hex writes a terminating NUL, hence the extra byte and then pop_back: 16 bytes give a
// 33-byte buffer and 32 hex characters.
std::string toHex(const unsigned char* data, std::size_t size)
{
    std::string hex(size * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), data, size);
    hex.pop_back();
    return hex;
}

} // namespace

std::string newToken()
{
    ensureSodium();
    std::array<unsigned char, 32> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    // ENCODED_LEN counts the terminating NUL; trimming at it leaves 43 characters for 32 bytes.
    std::string text(
        sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(),
                      sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    text.resize(text.find('\0'));
    return text;
}

std::string newId()
{
    ensureSodium();
    std::array<unsigned char, 16> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    return toHex(bytes.data(), bytes.size());
}

std::string newDigits(int digits)
{
    ensureSodium();
    std::string code;
    for (int i = 0; i < digits; ++i) {
        // randombytes_uniform(10) returns 0 to 9 without modulo bias, so each digit is equally
        // likely.
        code.push_back(static_cast<char>('0' + randombytes_uniform(10)));
    }
    return code;
}

std::string sha256Hex(std::string_view data)
{
    ensureSodium();
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(data.data()),
                       data.size());
    return toHex(digest.data(), digest.size());
}

bool equalSecrets(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    // Different sizes return at once. Equal sizes go through sodium_memcmp, whose time does not
    // depend on the bytes. Two empty strings are equal.
    return a.empty() || sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

bool decodeBase64Url(std::string_view text, std::string& out)
{
    ensureSodium();
    // Decoded output is never longer than the text, so this buffer always suffices; length then
    // gives the real size.
    out.assign(text.size(), '\0');
    std::size_t length = 0;
    const char* end = nullptr;
    // end must reach the end of the text, so characters libsodium stops at cause a failure rather
    // than a shorter result; on failure out is left empty.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                          text.size(), nullptr, &length, &end,
                          sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0 ||
        end != text.data() + text.size()) {
        out.clear();
        return false;
    }
    out.resize(length);
    return true;
}

} // namespace tellwave::server
