/*
 * Verifies RS256-signed identity tokens from one sign-in provider and returns the subject, email
 * and name they carry. verify splits and decodes the token, checks the header algorithm, asks
 * keyFor for the public key named by the header's kid, checks the signature, and then checks
 * issuer, audience, expiry, not-before and a verified email. keyFor guards the key cache with
 * m_mutex. Through refreshKeys it refetches the provider's key set over HTTP when the cache is an
 * hour old, or at most once a minute when a token names an unknown key. Keys are handed out as
 * shared pointers, so a refresh can replace the map while a verification still holds its key.
 */
#include "auth/identityverifier.h"

#include "auth/secrets.h"

#include <curl/curl.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include <nlohmann/json.hpp>

namespace tellwave::server {
namespace {

using Clock = std::chrono::steady_clock;
// After this long since the last successful fetch, keyFor refetches the key set whatever kid is
// asked for.
constexpr auto keysFreshFor = std::chrono::hours(1);
// An unknown key id may mean the provider rotated its keys, but forged tokens must not make
// us hammer the provider: refetch at most this often.
constexpr auto unknownKeyRefetch = std::chrono::seconds(60);
// Clock difference allowed in both directions: an exp up to 30 seconds past, or an nbf up to 30
// seconds ahead, still passes.
constexpr long long clockLeewaySeconds = 30;
// Cap on the key set body, 1 << 20 = 1,048,576 bytes, enforced by collect as bytes arrive.
constexpr std::size_t maxJwksBytes = 1 << 20;

// One shared failure value, so every rejection except expiry and a missing verified email reads
// the same to the caller.
const Result<VerifiedIdentity> invalidToken =
    Result<VerifiedIdentity>::failure("Invalid identity token");

// libcurl write callback that appends each chunk to the std::string passed as WRITEDATA. Returning
// 0 instead of size * count makes libcurl abort with a write error, so curl_easy_perform fails and
// fetch returns false. For example, with 1,048,000 bytes held, a 1,000-byte chunk passes the cap
// and ends the download.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* out = static_cast<std::string*>(user);
    if (out->size() + size * count > maxJwksBytes) {
        return 0;
    }
    out->append(data, size * count);
    return size * count;
}

// Returns true only when the transfer completed within 10 seconds and the status is exactly 200;
// any other status, including other 2xx codes, counts as failure. NOSIGNAL keeps libcurl from
// using signals for its timeout, which matters when several threads fetch.
bool fetch(const std::string& url, std::string& body)
{
    // The unique_ptr frees the handle on every return path.
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) {
        return false;
    }
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 10L);
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    long status = 0;
    if (curl_easy_perform(curl.get()) != CURLE_OK) {
        return false;
    }
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    return status == 200;
}

// Builds an RSA public key from big-endian modulus and exponent bytes through OpenSSL's parameter
// builder. Returns a key the caller owns, or nullptr when any allocation or step fails. All
// intermediates are freed on both paths, and the free functions accept null.
EVP_PKEY* rsaKey(const std::string& modulus, const std::string& exponent)
{
    BIGNUM* n = BN_bin2bn(reinterpret_cast<const unsigned char*>(modulus.data()),
                          static_cast<int>(modulus.size()), nullptr);
    BIGNUM* e = BN_bin2bn(reinterpret_cast<const unsigned char*>(exponent.data()),
                          static_cast<int>(exponent.size()), nullptr);
    OSSL_PARAM_BLD* build = OSSL_PARAM_BLD_new();
    OSSL_PARAM* params = nullptr;
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
    EVP_PKEY* key = nullptr;
    // Short-circuit order matters: params is only built once both numbers are pushed, and fromdata
    // runs only when every earlier step succeeded.
    if (n && e && build && context && OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_N, n) &&
        OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_E, e) &&
        (params = OSSL_PARAM_BLD_to_param(build)) && EVP_PKEY_fromdata_init(context) == 1) {
        if (EVP_PKEY_fromdata(context, &key, EVP_PKEY_PUBLIC_KEY, params) != 1) {
            key = nullptr;
        }
    }
    EVP_PKEY_CTX_free(context);
    OSSL_PARAM_free(params);
    OSSL_PARAM_BLD_free(build);
    BN_free(n);
    BN_free(e);
    return key;
}

// The text at key, or empty when it is missing or not text (never throws, unlike value()).
std::string textOf(const nlohmann::json& object, const char* key)
{
    auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// True only for a boolean true or the exact text "true"; an absent flag, false, "True" or "1" give
// false.
bool verifiedEmail(const nlohmann::json& claims)
{
    auto found = claims.find("email_verified");
    if (found == claims.end()) {
        return false;
    }
    // Apple sends the flag as the text "true".
    return (found->is_boolean() && found->get<bool>()) ||
           (found->is_string() && found->get<std::string>() == "true");
}

// aud may be a single string or an array; a match on any array entry is enough, and non-string
// entries are skipped.
bool audienceMatches(const nlohmann::json& claims, const std::string& clientId)
{
    auto aud = claims.find("aud");
    if (aud == claims.end()) {
        return false;
    }
    if (aud->is_string()) {
        return aud->get<std::string>() == clientId;
    }
    if (aud->is_array()) {
        for (const auto& entry : *aud) {
            if (entry.is_string() && entry.get<std::string>() == clientId) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

// Owns one EVP_PKEY and frees it in the destructor; copying is deleted so the key is freed exactly
// once.
struct IdentityVerifier::Key {
    explicit Key(EVP_PKEY* key)
        : pkey(key)
    {}
    ~Key() { EVP_PKEY_free(pkey); }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    EVP_PKEY* pkey;
};

IdentityVerifier::IdentityVerifier(ProviderSettings settings)
    : m_settings(std::move(settings))
{}

IdentityVerifier::~IdentityVerifier() = default;

// Downloads and parses the key set, keeping only RSA entries whose string n and e decode and build
// into a key. Called by keyFor with m_mutex held. Returns false and leaves m_keys untouched when
// the download or the top-level JSON shape fails; otherwise it replaces the whole map, even with
// an empty one if no entry was usable.
bool IdentityVerifier::refreshKeys()
{
    std::string body;
    if (!fetch(m_settings.jwksUrl, body)) {
        return false;
    }
    // Parsing with exceptions off: bad JSON yields a discarded value instead of throwing.
    const auto jwks = nlohmann::json::parse(body, nullptr, false);
    if (jwks.is_discarded() || !jwks.is_object() || !jwks.contains("keys") ||
        !jwks["keys"].is_array()) {
        return false;
    }
    std::unordered_map<std::string, std::shared_ptr<Key>> keys;
    for (const auto& jwk : jwks["keys"]) {
        if (!jwk.is_object() || textOf(jwk, "kty") != "RSA" || !jwk.contains("n") ||
            !jwk.contains("e") || !jwk["n"].is_string() || !jwk["e"].is_string()) {
            continue;
        }
        std::string modulus;
        std::string exponent;
        if (!decodeBase64Url(jwk["n"].get<std::string>(), modulus) ||
            !decodeBase64Url(jwk["e"].get<std::string>(), exponent)) {
            continue;
        }
        if (EVP_PKEY* pkey = rsaKey(modulus, exponent)) {
            // Entries without a kid are stored under the empty string, and a repeated kid keeps
            // the last entry.
            keys[textOf(jwk, "kid")] = std::make_shared<Key>(pkey);
        }
    }
    m_keys = std::move(keys);
    return true;
}

// Returns the key for kid, refreshing first when needed. m_mutex is held across the network fetch,
// so concurrent callers queue behind one download.
std::shared_ptr<IdentityVerifier::Key> IdentityVerifier::keyFor(const std::string& kid)
{
    std::lock_guard lock(m_mutex);
    const auto now = Clock::now();
    // m_fetched and m_fetchedAt change only on a successful refresh, so after a failed download
    // the next call tries again.
    const bool stale = !m_fetched || now - m_fetchedAt > keysFreshFor;
    const bool unknown = m_keys.find(kid) == m_keys.end();
    // Example: fetched at T, an unknown kid at T+30 s uses the cache, and at T+61 s it triggers a
    // refetch; any kid just after T+1 h triggers one.
    if (stale || (unknown && now - m_fetchedAt > unknownKeyRefetch)) {
        if (refreshKeys()) {
            m_fetched = true;
            m_fetchedAt = now;
        }
    }
    auto found = m_keys.find(kid);
    // A token without a kid is matched to the only key when the set holds exactly one; with two or
    // more keys it gets none.
    if (found == m_keys.end() && kid.empty() && m_keys.size() == 1) {
        return m_keys.begin()->second;
    }
    return found == m_keys.end() ? nullptr : found->second;
}

Result<VerifiedIdentity> IdentityVerifier::verify(const std::string& idToken, long long nowSeconds)
{
    // A disabled verifier rejects everything, and tokens over 16384 bytes are rejected before any
    // decoding.
    if (!enabled() || idToken.size() > 16384) {
        return invalidToken;
    }
    const auto firstDot = idToken.find('.');
    const auto secondDot =
        firstDot == std::string::npos ? std::string::npos : idToken.find('.', firstDot + 1);
    // Exactly two dots are required: "a.b" and "a.b.c.d" both fail.
    if (secondDot == std::string::npos || idToken.find('.', secondDot + 1) != std::string::npos) {
        return invalidToken;
    }
    std::string headerText;
    std::string claimsText;
    std::string signature;
    if (!decodeBase64Url(std::string_view(idToken).substr(0, firstDot), headerText) ||
        !decodeBase64Url(std::string_view(idToken).substr(firstDot + 1, secondDot - firstDot - 1),
                         claimsText) ||
        !decodeBase64Url(std::string_view(idToken).substr(secondDot + 1), signature)) {
        return invalidToken;
    }
    const auto header = nlohmann::json::parse(headerText, nullptr, false);
    const auto claims = nlohmann::json::parse(claimsText, nullptr, false);
    if (!header.is_object() || !claims.is_object()) {
        return invalidToken;
    }
    // Only RS256: a token may not choose a weaker algorithm (or none) for itself.
    if (textOf(header, "alg") != "RS256") {
        return invalidToken;
    }
    // The header kid may be empty; keyFor then applies its single-key fallback.
    const auto key = keyFor(textOf(header, "kid"));
    if (!key) {
        return invalidToken;
    }
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                    &EVP_MD_CTX_free);
    // The signed input is the header and claims exactly as they appear in the token, up to but not
    // including the second dot, not the decoded JSON.
    const std::string_view signedPart = std::string_view(idToken).substr(0, secondDot);
    // EVP_DigestVerify with SHA-256 and the RSA key's default padding checks PKCS#1 v1.5
    // signatures, which is what RS256 denotes; only a return of 1 means valid.
    if (!context ||
        EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key->pkey) != 1 ||
        EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                         signature.size(),
                         reinterpret_cast<const unsigned char*>(signedPart.data()),
                         signedPart.size()) != 1) {
        return invalidToken;
    }
    const std::string issuer = textOf(claims, "iss");
    bool issuerKnown = false;
    // A missing or non-text iss becomes "", which matches only if "" is listed.
    for (const auto& accepted : m_settings.issuers) {
        issuerKnown = issuerKnown || issuer == accepted;
    }
    if (!issuerKnown || !audienceMatches(claims, m_settings.clientId)) {
        return invalidToken;
    }
    // exp is required and read as a double. Example: exp 1000 passes at now 1030 (1030 < 1030 is
    // false) and fails at 1031.
    if (!claims.contains("exp") || !claims["exp"].is_number() ||
        claims["exp"].get<double>() + clockLeewaySeconds < static_cast<double>(nowSeconds)) {
        return Result<VerifiedIdentity>::failure("Identity token expired");
    }
    // nbf is optional, and a missing or non-numeric value skips the check. Example: nbf 1000
    // rejects at now 969 (970 > 969) and passes at 970.
    if (claims.contains("nbf") && claims["nbf"].is_number() &&
        claims["nbf"].get<double>() - clockLeewaySeconds > static_cast<double>(nowSeconds)) {
        return invalidToken;
    }
    if (textOf(claims, "email").empty() || !verifiedEmail(claims)) {
        return Result<VerifiedIdentity>::failure("The provider did not confirm an email address");
    }
    VerifiedIdentity identity;
    // Fields are read through textOf, so a missing or non-text sub or name gives an empty string.
    identity.subject = textOf(claims, "sub");
    identity.email = textOf(claims, "email");
    identity.name = textOf(claims, "name");
    return identity;
}

} // namespace tellwave::server
