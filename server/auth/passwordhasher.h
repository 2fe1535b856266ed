#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tellwave::server {

/// Argon2id password hashes in libsodium's self-describing string form, so a change of cost
/// applies to new hashes while old ones still verify.
class PasswordHasher {
public:
    /// The default is libsodium's interactive cost (2 passes, 64 MiB): sound for sign-in and
    /// about 70 ms on one core here. Tests pass the minimum to stay fast.
    explicit PasswordHasher(unsigned long long opsLimit = 2, std::size_t memLimitBytes = 64u << 20);

    /// Slow on purpose: call from the worker pool, never from an I/O thread.
    [[nodiscard]] std::string hash(std::string_view password) const;
    [[nodiscard]] bool verify(const std::string& storedHash, std::string_view password) const;

private:
    unsigned long long m_opsLimit;
    std::size_t m_memLimit;
};

} // namespace tellwave::server
