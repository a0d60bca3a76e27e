#pragma once

#include <QString>

namespace app {

// The super-user account logs in without a post. Its name and a salted PBKDF2-HMAC-SHA256 hash of its
// password are kept in the per-user application settings, section "System", values "SuperUserName" and
// "SuperUserPassword"; the password itself is never stored. tools/set_superuser.cpp sets them.

// A new stored form of a password: "pbkdf2-sha256$<iterations>$<salt, base64>$<key, base64>", with a
// fresh random salt.
QString hashSuperUserPassword(const QString& password, int iterations = 120000);
// True when the password, exactly as given (blanks and case count), produces the stored key. A
// malformed or empty stored form matches nothing.
bool verifySuperUserPassword(const QString& password, const QString& stored);

// True when a super-user is configured and user name and password (both compared exactly, nothing
// trimmed) are its own.
bool isSuperUser(const QString& userName, const QString& password);

void setSuperUser(const QString& userName, const QString& password);
void clearSuperUser();

} // namespace app
