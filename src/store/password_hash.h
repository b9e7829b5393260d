#pragma once
// Stored passwords: PBKDF2-HMAC-SHA256 with a salt of its own per account and the iteration count
// kept beside it, in a text that names its scheme:
//     pbkdf2-sha256$<iterations>$<salt, base64>$<derived key, base64>
// Older databases hold unsalted MD5 digests (32 upper-case hex digits); they are still accepted
// and replaced by the salted form at the next successful sign-in. A database upgraded so can no
// longer be signed into by a tool that only knows MD5.

#include <QByteArray>
#include <QString>

namespace kelvora::store {

// The iteration count of new hashes. Stored with each hash, so raising it later leaves existing
// passwords valid (they are rehashed at their next sign-in).
inline constexpr int kPasswordIterations = 210000;

// PBKDF2-HMAC-SHA256 (RFC 8018) of `password` with `salt`, `length` bytes.
QByteArray Pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations, int length = 32);

// A new stored form of `password` with a fresh random salt.
QString HashPassword(const QString& password, int iterations = kPasswordIterations);

struct PasswordCheck {
    bool matches = false;
    // The stored form is an old one (MD5, or fewer iterations than now): store HashPassword anew.
    bool needsRehash = false;
};
// Compares in constant time. An unknown or damaged stored form never matches.
PasswordCheck CheckPassword(const QString& stored, const QString& password);

}  // namespace kelvora::store
