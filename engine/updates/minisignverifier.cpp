/*
 * Verifies minisign signatures with libsodium's Ed25519 against one stored public key. verify and
 * verifyFile choose the message: the data itself for the legacy form, or its 64-byte BLAKE2b hash
 * for the pre-hashed form. verifyFile computes that hash in 64 KiB pieces without holding the
 * whole file. Both end in verifySigned, which checks the key id, then the signature over the
 * message, then the global signature over the signature plus the trusted comment.
 */
#include "updates/minisignverifier.h"

#include <sodium.h>

#include <array>
#include <fstream>
#include <vector>

namespace tellwave::updates {

namespace {

using Digest = std::array<std::uint8_t, crypto_generichash_BYTES_MAX>;

template <typename T> Result<T> failed(const char* why)
{
    return Result<T>::failure(why);
}

bool sodiumReady()
{
    // sodium_init runs once per process, from the first call, and every later call reuses its
    // result.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace

MinisignVerifier::MinisignVerifier(MinisignPublicKey key)
    : m_key(key)
{}

Result<std::monostate> MinisignVerifier::verifySigned(const MinisignSignature& signature,
                                                      std::span<const std::uint8_t> message) const
{
    if (!sodiumReady()) {
        return failed<std::monostate>("libsodium could not start");
    }
    // The key id is compared first, so a signature from another key gets its own message instead
    // of a plain mismatch.
    if (signature.keyId != m_key.keyId) {
        return failed<std::monostate>("the signature was made with another key");
    }
    if (crypto_sign_verify_detached(signature.signature.data(), message.data(), message.size(),
                                    m_key.key.data()) != 0) {
        return failed<std::monostate>("the signature does not match the file");
    }
    // The global signature covers the raw signature bytes followed by the trusted comment. An
    // edited comment therefore fails here even when the signature over the file matched.
    std::vector<std::uint8_t> global(signature.signature.begin(), signature.signature.end());
    global.insert(global.end(), signature.trustedComment.begin(), signature.trustedComment.end());
    if (crypto_sign_verify_detached(signature.globalSignature.data(), global.data(), global.size(),
                                    m_key.key.data()) != 0) {
        return failed<std::monostate>("the signature's trusted comment was changed");
    }
    return std::monostate{};
}

Result<std::monostate> MinisignVerifier::verify(const MinisignSignature& signature,
                                                std::span<const std::uint8_t> data) const
{
    if (!signature.prehashed) {
        return verifySigned(signature, data);
    }
    if (!sodiumReady()) {
        return failed<std::monostate>("libsodium could not start");
    }
    Digest digest{};
    // The hash uses no key and the full output length, which matches the digest verifyFile builds
    // piece by piece.
    crypto_generichash(digest.data(), digest.size(), data.data(), data.size(), nullptr, 0);
    return verifySigned(signature, digest);
}

Result<std::monostate> MinisignVerifier::verifyFile(const MinisignSignature& signature,
                                                    const std::filesystem::path& file) const
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return failed<std::monostate>("the file cannot be read");
    }
    if (!signature.prehashed) {
        // The legacy form signs the whole file at once, so it is read whole.
        const std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)),
                                             std::istreambuf_iterator<char>());
        if (in.bad()) {
            return failed<std::monostate>("the file cannot be read");
        }
        return verifySigned(signature, data);
    }
    if (!sodiumReady()) {
        return failed<std::monostate>("libsodium could not start");
    }
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
    std::vector<unsigned char> piece(1 << 16);
    std::filebuf* source = in.rdbuf();
    while (true) {
        const std::streamsize n =
            source->sgetn(static_cast<char*>(static_cast<void*>(piece.data())),
                          static_cast<std::streamsize>(piece.size()));
        // A count of zero or less ends the loop, so every piece up to the last partial one is
        // hashed.
        if (n <= 0) {
            break;
        }
        crypto_generichash_update(&state, piece.data(), static_cast<unsigned long long>(n));
    }
    if (in.bad()) {
        return failed<std::monostate>("the file cannot be read");
    }
    Digest digest{};
    crypto_generichash_final(&state, digest.data(), digest.size());
    return verifySigned(signature, digest);
}

} // namespace tellwave::updates
