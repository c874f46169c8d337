#pragma once
// The stored form of users' passwords and the check of a password against
// it. EMPLOYEEPASSWD.PASSWD holds
//
//     pbkdf2$<iterations>$<salt hex>$<hash hex>
//
// the PBKDF2-HMAC-SHA256 of the password's UTF-8 bytes with the salt and
// iteration count stored beside it. A user without a password has an empty
// PASSWD, or no row.

#include <QtCore/QString>

class TqzPasswordHash
{
public:
    // Whether the password is the one stored, by an exact (case-sensitive)
    // comparison of the derived hash. An empty stored text matches only the
    // empty password; a stored text of another form matches nothing.
    static bool Matches(const QString &password, const QString &stored);
    // The stored form of a password, with a fresh random 16-byte salt,
    // 100000 iterations and 32 bytes of hash. Raises when the system has no
    // randomness to give.
    static QString StoredForm(const QString &password);
};
