#pragma once
// The stored form of users' passwords and the check of a password against
// it. EMPLOYEEPASSWD.PASSWD holds
//
//     pbkdf2$<iterations>$<salt hex>$<hash hex>
//
// the PBKDF2-HMAC-SHA256 of the password's UTF-8 bytes with the salt and
// iteration count stored beside it. An empty password is stored as its hash
// like any other: a user without a row (or with an empty PASSWD) has no
// password yet and cannot log in until one is set. VIP card passwords are
// stored in the same form (VIPCARD.PASSWD).

#include <QtCore/QString>

class TqzPasswordHash
{
public:
    // Whether the password is the one stored, by an exact (case-sensitive)
    // comparison of the derived hash. An empty stored text (no password
    // set) and a stored text of another form match nothing.
    static bool Matches(const QString &password, const QString &stored);
    // The stored form of a password, with a fresh random 16-byte salt,
    // 100000 iterations and 32 bytes of hash. Raises when the system has no
    // randomness to give.
    static QString StoredForm(const QString &password);
    // Whether a stored text has the stored form (and is no password kept
    // in the clear, as older profiles kept VIP card passwords).
    static bool IsStoredForm(const QString &stored);
    // Whether two texts are the same, compared in constant time.
    static bool SameText(const QString &a, const QString &b);
};
