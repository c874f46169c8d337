#pragma once
// Hides and restores the source texts of a profile database's stored
// procedures. Enciphered, each source is kept as the string cipher's hex text
// in PROCEDURES_SOURCE and the catalogue's copy is cleared (the procedures
// keep working from their compiled form); deciphered, each procedure is
// re-created from its source and PROCEDURES_SOURCE is emptied. A database is
// in exactly one of the two forms; each step runs in one transaction and a
// failure leaves the database in the form it had.

#include "qzToolObject.h"

#include <QtCore/QString>

class TqzDBCryptor : public TqzToolObject
{
public:
    // Raises "没有指定数据库文件或数据库文件不存在！" for an empty name or a
    // missing file.
    void CheckDBFileName();
    // Whether PROCEDURES_SOURCE holds a row.
    bool HasEncrypted();
    // SYSCONFIG's "ProfileVersion"; empty when it has none.
    QString GetProfileVersion();

    // Stores every procedure source enciphered with the current key and
    // clears it in the catalogue. Procedures without a source are left alone.
    // Disconnects at the end.
    void Encrypt();
    // Re-creates every procedure stored in PROCEDURES_SOURCE from its
    // deciphered source, then empties the table. Disconnects at the end.
    void Decrypt();

    // EncryptDB raises "找不到数据库文件：<file>" for a missing file; each
    // changes the database only when it is in the other form.
    static void EncryptDB(const QString &fileName);
    static void DecryptDB(const QString &fileName);

    // The cipher keys, settings whose defaults are the built-in key texts:
    // the current key enciphers; the older one deciphers databases of
    // profile version "5.0.0.210" or smaller (compared as text).
    static QString CurrentKey();
    static void SetCurrentKey(const QString &key);
    static QString OlderKey();
    static void SetOlderKey(const QString &key);
    // The key the sources of a database of that version are deciphered with.
    static QString KeyForVersion(const QString &profileVersion);
};
