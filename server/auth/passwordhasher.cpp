/*
 * Hashes passwords into libsodium's Argon2id string form and checks passwords against such
 * strings, with the costs fixed for each instance.
 */
#include "auth/passwordhasher.h"

#include <sodium.h>

#include <algorithm>
#include <stdexcept>

namespace tellwave::server {

// Costs below libsodium's minimums are raised to them, so tests can pass 0 for the cheapest
// setting. Throws if libsodium cannot start.
PasswordHasher::PasswordHasher(unsigned long long opsLimit, std::size_t memLimitBytes)
    : m_opsLimit(std::max<unsigned long long>(opsLimit, crypto_pwhash_OPSLIMIT_MIN))
    , m_memLimit(std::max<std::size_t>(memLimitBytes, crypto_pwhash_MEMLIMIT_MIN))
{
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium failed to start");
    }
}

std::string PasswordHasher::hash(std::string_view password) const
{
    // crypto_pwhash_STRBYTES includes room for the terminating NUL; the string is then cut back at
    // the first NUL.
    std::string out(crypto_pwhash_STRBYTES, '\0');
    if (crypto_pwhash_str_alg(out.data(), password.data(), password.size(), m_opsLimit, m_memLimit,
                              crypto_pwhash_ALG_ARGON2ID13) != 0) {
        throw std::runtime_error("out of memory while hashing a password");
    }
    out.resize(out.find('\0'));
    return out;
}

bool PasswordHasher::verify(const std::string& storedHash, std::string_view password) const
{
    // The stored string carries its own algorithm and costs, so hashes made with other settings
    // still verify.
    return crypto_pwhash_str_verify(storedHash.c_str(), password.data(), password.size()) == 0;
}

} // namespace tellwave::server
