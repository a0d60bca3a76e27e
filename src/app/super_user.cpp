/*
 * Keeps the super-user's credentials in the settings store. setSuperUser saves the name together
 * with a salted PBKDF2-SHA256 stored form from hashSuperUserPassword. isSuperUser first requires
 * an exact name match, then verifySuperUserPassword splits that form, derives the key again from
 * its salt and iteration count, and compares the bytes. clearSuperUser writes empty values, which
 * isSuperUser reads as no super-user.
 */
#include "app/super_user.h"

#include "platform/settings_store.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace app {
namespace {

const QString kSection = QStringLiteral("System");
const QString kName = QStringLiteral("SuperUserName");
const QString kPassword = QStringLiteral("SuperUserPassword");
const QString kScheme = QStringLiteral("pbkdf2-sha256");
constexpr int kKeyLength = 32;
constexpr int kMaxIterations = 10'000'000;  // a stored form asking for more is refused, not computed

// Derives a 32-byte key from the password's UTF-8 bytes, so the same password, salt and count
// always give the same key and verification can derive again rather than decrypt.
QByteArray deriveKey(const QString& password, const QByteArray& salt, int iterations) {
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations,
                                              kKeyLength);
}

// Compares without stopping at the first difference, so the time taken tells nothing about the key.
bool sameBytes(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

QString hashSuperUserPassword(const QString& password, int iterations) {
    QByteArray salt(16, Qt::Uninitialized);
    // The 16 bytes are filled as four 32-bit words from the system generator, so each call gets a
    // fresh salt.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), salt.size() / 4);
    const QByteArray key = deriveKey(password, salt, iterations);
    // With the default 120000 iterations this gives four '$'-joined fields: scheme, "120000", salt
    // and key in base64, which has no '$', so splitting on it is unambiguous.
    return QStringList{kScheme, QString::number(iterations), QString::fromLatin1(salt.toBase64()),
                       QString::fromLatin1(key.toBase64())}
        .join(u'$');
}

bool verifySuperUserPassword(const QString& password, const QString& stored) {
    const QStringList parts = stored.split(u'$');
    // Any text that is not exactly four fields with the known scheme fails here, an empty stored
    // form included.
    if (parts.size() != 4 || parts[0] != kScheme)
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    // A count that doesn't parse, is below 1 or is above the cap is refused before any key is
    // derived.
    if (!ok || iterations < 1 || iterations > kMaxIterations)
        return false;
    const auto salt = QByteArray::fromBase64Encoding(parts[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto key = QByteArray::fromBase64Encoding(parts[3].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Base64 errors abort decoding and fail the check, as do an empty salt and a key that is not
    // exactly 32 bytes.
    if (!salt || !key || salt.decoded.isEmpty() || key.decoded.size() != kKeyLength)
        return false;
    return sameBytes(deriveKey(password, salt.decoded, iterations), key.decoded);
}

bool isSuperUser(const QString& userName, const QString& password) {
    const QString name = platform::getSetting(kSection, kName);
    // An empty configured name means no super-user, so even an empty user name never matches.
    if (name.isEmpty() || userName != name)
        return false;
    return verifySuperUserPassword(password, platform::getSetting(kSection, kPassword));
}

void setSuperUser(const QString& userName, const QString& password) {
    platform::saveSetting(kSection, kName, userName);
    platform::saveSetting(kSection, kPassword, hashSuperUserPassword(password));
}

void clearSuperUser() {
    // With both values emptied, isSuperUser stops at its name check.
    platform::saveSetting(kSection, kName, QString());
    platform::saveSetting(kSection, kPassword, QString());
}

} // namespace app
