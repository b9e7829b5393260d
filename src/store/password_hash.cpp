/*
 * Stores passwords as PBKDF2-HMAC-SHA256 text and checks a typed password against either that form
 * or a 32-hex-digit legacy digest. HashPassword draws a random salt, derives the key and joins
 * scheme, iteration count, salt and key with '$'. CheckPassword splits that text apart and derives
 * again with the stored salt, count and key length. It then compares the result with SameBytes and
 * reports whether the stored form should be replaced.
 */
#include "store/password_hash.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QStringList>
#include <algorithm>
#include <array>

#include "store/accounts.h"
#include "store/sha256.h"

namespace kelvora::store {
namespace {

using namespace Qt::StringLiterals;

constexpr QLatin1StringView kScheme{"pbkdf2-sha256"};
constexpr int kSaltBytes = 16;
constexpr int kMaxIterations = 10'000'000;  // a damaged row must not hang the sign-in

// ORs the XOR of every byte pair, so the loop always runs the whole length wherever the first
// difference lies; only a size mismatch returns early.
bool SameBytes(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// Accepts hex digits of either case; CheckPassword upper-cases the stored text before comparing.
bool IsLegacyDigest(const QString& stored) {
    if (stored.size() != 32) return false;
    for (QChar c : stored)
        if (!c.isDigit() && !(c >= u'A' && c <= u'F') && !(c >= u'a' && c <= u'f')) return false;
    return true;
}

}  // namespace

QByteArray Pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations, int length) {
    // HMAC-SHA256 keyed with the password: the states after the inner and the outer padded key
    // are computed once and copied for every HMAC of the run.
    std::array<uint8_t, Sha256::kBlockSize> key{};
    // As HMAC requires, a password longer than one SHA-256 block is first hashed down to its
    // digest. A shorter one stays zero-padded by the array's value initialization.
    if (static_cast<size_t>(password.size()) > Sha256::kBlockSize) {
        Sha256 h;
        h.Add(password.constData(), static_cast<size_t>(password.size()));
        const Sha256::Digest d = h.Finish();
        std::copy(d.begin(), d.end(), key.begin());
    } else {
        std::copy(password.begin(), password.end(), key.begin());
    }
    std::array<uint8_t, Sha256::kBlockSize> inner, outer;
    for (size_t i = 0; i < key.size(); ++i) {
        inner[i] = key[i] ^ 0x36;
        outer[i] = key[i] ^ 0x5c;
    }
    Sha256 innerStart, outerStart;
    innerStart.Add(inner.data(), inner.size());
    outerStart.Add(outer.data(), outer.size());
    auto mac = [&](const void* data, size_t size, const void* more = nullptr, size_t moreSize = 0) {
        Sha256 in = innerStart;
        in.Add(data, size);
        if (more) in.Add(more, moreSize);
        const Sha256::Digest innerDigest = in.Finish();
        Sha256 out = outerStart;
        out.Add(innerDigest.data(), innerDigest.size());
        return out.Finish();
    };

    QByteArray result;
    // Block indexes start at 1 and are appended big-endian to the salt. With 32-byte blocks, a
    // length of 40 runs blocks 1 and 2, and left() trims the 64 bytes to 40.
    for (quint32 block = 1; result.size() < length; ++block) {
        const std::array<uint8_t, 4> index{uint8_t(block >> 24), uint8_t(block >> 16), uint8_t(block >> 8),
                                           uint8_t(block)};
        Sha256::Digest u =
            mac(salt.constData(), static_cast<size_t>(salt.size()), index.data(), index.size());
        Sha256::Digest t = u;
        // An iteration count of 1 or less leaves each block as its first MAC.
        for (int i = 1; i < iterations; ++i) {
            u = mac(u.data(), u.size());
            for (size_t k = 0; k < t.size(); ++k) t[k] ^= u[k];
        }
        result.append(reinterpret_cast<const char*>(t.data()), static_cast<qsizetype>(t.size()));
    }
    return result.left(length);
}

QString HashPassword(const QString& password, int iterations) {
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    const QByteArray key = Pbkdf2Sha256(password.toUtf8(), salt, iterations);
    return kScheme + u'$' + QString::number(iterations) + u'$' + QString::fromLatin1(salt.toBase64()) + u'$' +
           QString::fromLatin1(key.toBase64());
}

PasswordCheck CheckPassword(const QString& stored, const QString& password) {
    PasswordCheck check;
    if (IsLegacyDigest(stored)) {
        // A legacy form always asks for a rehash, whether or not the password matched.
        check.matches = SameBytes(stored.toUpper().toLatin1(), PasswordDigest(password).toLatin1());
        check.needsRehash = true;
        return check;
    }
    const QStringList parts = stored.split(u'$');
    // Any other part count or scheme name returns the default: no match and no rehash.
    if (parts.size() != 4 || parts[0] != kScheme) return check;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations < 1 || iterations > kMaxIterations) return check;
    const auto salt =
        QByteArray::fromBase64Encoding(parts[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto key =
        QByteArray::fromBase64Encoding(parts[3].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // The key must decode to 1 to 64 bytes, and derivation uses that length, so SameBytes compares
    // equal sizes. An empty salt passes.
    if (!salt || !key || key.decoded.isEmpty() || key.decoded.size() > 64) return check;
    check.matches = SameBytes(
        Pbkdf2Sha256(password.toUtf8(), salt.decoded, iterations, static_cast<int>(key.decoded.size())),
        key.decoded);
    // Set even when the password does not match.
    check.needsRehash = iterations < kPasswordIterations;
    return check;
}

}  // namespace kelvora::store
