#include "qzDBCryptor.h"

#include "AES.h"
#include "AnsiCodePage.h"
#include "IBCConnection.h"
#include "IBCQuery.h"
#include "IBCTransaction.h"
#include "qzExceptions.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QScopeGuard>

#include <optional>

namespace {

QString &currentKey()
{
    static QString key = QStringLiteral("KORVE_TMEL_BQUIR_DWOPE");
    return key;
}

QString &olderKey()
{
    static QString key = QStringLiteral("Morvi_Tqel_Bhask");
    return key;
}

QString quoted(const QString &identifier)
{
    return QLatin1Char('"') + QString(identifier).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// A procedure's name with its source, plain or enciphered.
struct NamedText
{
    QString name;
    QString text;
};

void checkFile(const QString &fileName)
{
    if (fileName.isEmpty() || !QFile::exists(fileName))
        throw EqzError(QStringLiteral("没有指定数据库文件或数据库文件不存在！"));
}

// ---- deciphering -----------------------------------------------------------
//
// A source is deciphered to exactly its stored length: the zero bytes that
// fill the cipher's last block cannot travel in an SQL statement and were
// never part of the procedure.

std::optional<QByteArray> decipher(const QString &cipher, const QString &key)
{
    QByteArray data;
    try {
        data = HexToStr(cipher);
    } catch (const EqzError &) {
        return std::nullopt;
    }
    QBuffer source(&data);
    QByteArray plain;
    QBuffer dest(&plain);
    source.open(QIODevice::ReadOnly);
    dest.open(QIODevice::ReadWrite);
    try {
        DecryptStream(&source, key, &dest);
    } catch (const EqzError &) {
        return std::nullopt;
    }
    return plain;
}

// Whether the bytes can be a procedure's source: GBK text without control
// characters other than tab and line breaks. Bytes deciphered with a wrong
// key fail this at once but for a tiny chance.
bool isSourceText(const QByteArray &bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes.at(i));
        if (b < 0x20) {
            if (b != '\t' && b != '\n' && b != '\r')
                return false;
        } else if (b == 0x7F || b == 0x80 || b == 0xFF) {
            return false;
        } else if (AnsiCodePage::isLeadByte(b)) {
            if (++i >= bytes.size())
                return false;
            const auto t = static_cast<unsigned char>(bytes.at(i));
            if (t < 0x40 || t == 0x7F || t == 0xFF)
                return false;
        }
    }
    return true;
}

// The plain sources, deciphered with the key the version calls for. The
// version rule compares texts, so it names the wrong key for some versions
// (1.0.0.1 and 10.0.0.1 count as older than 5.0.0.210); when the sources are
// no text under that key but all are under the other one, the other one is
// the key they were enciphered with.
QStringList decipherAll(const QList<NamedText> &stored, const QString &preferredKey)
{
    const QString otherKey = preferredKey == currentKey() ? olderKey() : currentKey();
    for (const QString &key : {preferredKey, otherKey}) {
        QStringList texts;
        for (const NamedText &row : stored) {
            const std::optional<QByteArray> plain = decipher(row.text, key);
            if (!plain || !isSourceText(*plain))
                break;
            texts << AnsiCodePage::toUnicode(*plain);
        }
        if (texts.size() == stored.size())
            return texts;
    }
    // No key gives text: decipher as the rule says and let the engine refuse
    // the sources, which rolls everything back.
    QStringList texts;
    for (const NamedText &row : stored) {
        QString text = DecryptString(row.text, preferredKey);
        texts << text.left(text.indexOf(QChar(0)) < 0 ? text.size() : text.indexOf(QChar(0)));
    }
    return texts;
}

// ---- re-creating a procedure ------------------------------------------------
//
// Firebird 3 refuses writes to RDB$PROCEDURES but for clearing the source, so
// a procedure gets its source back by CREATE OR ALTER with the parameters the
// catalogue holds: same names, order, types, nullability, collations and
// defaults. ALTER keeps the procedure's grants, comments and dependants.

QString nullableText(TIBCField &field)
{
    return field.IsNull() ? QString() : field.AsTrimmedString();
}

// An implicit domain of a parameter declared with a plain type: RDB$<digits>.
bool isImplicitDomain(const QString &name)
{
    static const QRegularExpression implicit(QStringLiteral("^RDB\\$[0-9]+$"));
    return implicit.match(name).hasMatch();
}

QString builtInType(TIBCQuery &q, const QString &procedure, const QString &parameter)
{
    const int type = q.FieldByName(QStringLiteral("FIELD_TYPE")).AsInteger();
    const int subType = q.FieldByName(QStringLiteral("FIELD_SUB_TYPE")).AsInteger();
    const int scale = q.FieldByName(QStringLiteral("FIELD_SCALE")).AsInteger();
    int precision = q.FieldByName(QStringLiteral("FIELD_PRECISION")).AsInteger();
    const QString charSet = nullableText(q.FieldByName(QStringLiteral("CHARSET_NAME")));
    const QString withCharSet = charSet.isEmpty() ? QString() : QStringLiteral(" CHARACTER SET ") + charSet;
    const int length = q.FieldByName(QStringLiteral("CHARACTER_LEN")).AsInteger();

    switch (type) {
    case 7:
    case 8:
    case 16:
        if (subType == 1 || subType == 2 || scale < 0) {
            if (precision <= 0)
                precision = type == 7 ? 4 : type == 8 ? 9 : 18;
            return QStringLiteral("%1(%2,%3)")
                .arg(subType == 2 ? QStringLiteral("DECIMAL") : QStringLiteral("NUMERIC"))
                .arg(precision)
                .arg(-scale);
        }
        return type == 7 ? QStringLiteral("SMALLINT") : type == 8 ? QStringLiteral("INTEGER") : QStringLiteral("BIGINT");
    case 10:
        return QStringLiteral("FLOAT");
    case 27:
        return QStringLiteral("DOUBLE PRECISION");
    case 12:
        return QStringLiteral("DATE");
    case 13:
        return QStringLiteral("TIME");
    case 35:
        return QStringLiteral("TIMESTAMP");
    case 23:
        return QStringLiteral("BOOLEAN");
    case 14:
        return QStringLiteral("CHAR(%1)").arg(length) + withCharSet;
    case 37:
        return QStringLiteral("VARCHAR(%1)").arg(length) + withCharSet;
    case 261: {
        QString text = QStringLiteral("BLOB SUB_TYPE %1").arg(subType);
        const int segment = q.FieldByName(QStringLiteral("SEGMENT_LENGTH")).AsInteger();
        if (segment > 0)
            text += QStringLiteral(" SEGMENT SIZE %1").arg(segment);
        return subType == 1 ? text + withCharSet : text;
    }
    default:
        throw EqzError(QStringLiteral("存储过程%1的参数%2的数据类型无法识别！").arg(procedure, parameter));
    }
}

// "(ins) RETURNS (outs)", or less when the procedure has none or is missing.
QString parameterClause(TIBCConnection &connection, const QString &procedure)
{
    TIBCQuery q(connection);
    q.SetSQL(QStringLiteral(
        "select p.rdb$parameter_name as PARAM_NAME, p.rdb$parameter_type as PARAM_TYPE,"
        " p.rdb$field_source as FIELD_SOURCE, p.rdb$default_source as DEFAULT_SOURCE,"
        " p.rdb$null_flag as NULL_FLAG, p.rdb$parameter_mechanism as MECHANISM,"
        " p.rdb$relation_name as RELATION_NAME, p.rdb$field_name as COLUMN_NAME,"
        " f.rdb$field_type as FIELD_TYPE, f.rdb$field_sub_type as FIELD_SUB_TYPE,"
        " f.rdb$field_precision as FIELD_PRECISION, f.rdb$field_scale as FIELD_SCALE,"
        " f.rdb$character_length as CHARACTER_LEN, f.rdb$segment_length as SEGMENT_LENGTH,"
        " cs.rdb$character_set_name as CHARSET_NAME,"
        " coalesce(pc.rdb$collation_name, fc.rdb$collation_name) as COLLATION_NAME"
        " from rdb$procedure_parameters p"
        " join rdb$fields f on f.rdb$field_name = p.rdb$field_source"
        " left join rdb$character_sets cs on cs.rdb$character_set_id = f.rdb$character_set_id"
        " left join rdb$collations pc on pc.rdb$character_set_id = f.rdb$character_set_id"
        "   and pc.rdb$collation_id = p.rdb$collation_id"
        " left join rdb$collations fc on fc.rdb$character_set_id = f.rdb$character_set_id"
        "   and fc.rdb$collation_id = f.rdb$collation_id and f.rdb$collation_id > 0"
        "   and f.rdb$field_name starting with 'RDB$'"
        " where p.rdb$procedure_name = ? and p.rdb$package_name is null"
        " order by p.rdb$parameter_type, p.rdb$parameter_number"));
    q.Param(0).SetAsString(procedure);
    QStringList inputs, outputs;
    for (q.Open(); !q.Eof(); q.Next()) {
        const QString name = q.FieldByName(QStringLiteral("PARAM_NAME")).AsTrimmedString();
        const QString domain = q.FieldByName(QStringLiteral("FIELD_SOURCE")).AsTrimmedString();
        const QString relation = nullableText(q.FieldByName(QStringLiteral("RELATION_NAME")));
        const bool typeOf = q.FieldByName(QStringLiteral("MECHANISM")).AsInteger() == 1;
        QString text = quoted(name) + QLatin1Char(' ');
        if (typeOf && !relation.isEmpty())
            text += QStringLiteral("TYPE OF COLUMN ") + quoted(relation) + QLatin1Char('.')
                    + quoted(q.FieldByName(QStringLiteral("COLUMN_NAME")).AsTrimmedString());
        else if (!isImplicitDomain(domain))
            text += (typeOf ? QStringLiteral("TYPE OF ") : QString()) + quoted(domain);
        else
            text += builtInType(q, procedure, name);
        if (q.FieldByName(QStringLiteral("NULL_FLAG")).AsInteger() == 1)
            text += QStringLiteral(" NOT NULL");
        const QString collation = nullableText(q.FieldByName(QStringLiteral("COLLATION_NAME")));
        if (!collation.isEmpty())
            text += QStringLiteral(" COLLATE ") + collation;
        const QString defaultSource = nullableText(q.FieldByName(QStringLiteral("DEFAULT_SOURCE")));
        if (!defaultSource.isEmpty())
            text += QLatin1Char(' ') + defaultSource;
        (q.FieldByName(QStringLiteral("PARAM_TYPE")).AsInteger() == 0 ? inputs : outputs) << text;
    }
    q.Close();
    QString clause;
    if (!inputs.isEmpty())
        clause += QStringLiteral(" (") + inputs.join(QStringLiteral(", ")) + QLatin1Char(')');
    if (!outputs.isEmpty())
        clause += QStringLiteral(" RETURNS (") + outputs.join(QStringLiteral(", ")) + QLatin1Char(')');
    return clause;
}

void recreateProcedure(TIBCConnection &connection, const QString &name, const QString &source)
{
    TIBCQuery ddl(connection);
    ddl.SetParamCheck(false);
    ddl.SetSQL(QStringLiteral("CREATE OR ALTER PROCEDURE ") + quoted(name) + parameterClause(connection, name)
               + QStringLiteral("\nAS\n") + source);
    ddl.ExecSQL();
}

} // namespace

QString TqzDBCryptor::CurrentKey()
{
    return currentKey();
}

void TqzDBCryptor::SetCurrentKey(const QString &key)
{
    currentKey() = key;
}

QString TqzDBCryptor::OlderKey()
{
    return olderKey();
}

void TqzDBCryptor::SetOlderKey(const QString &key)
{
    olderKey() = key;
}

// Versions are compared as plain text, byte by byte.
QString TqzDBCryptor::KeyForVersion(const QString &profileVersion)
{
    return AnsiCodePage::fromUnicode(profileVersion) <= QByteArrayLiteral("5.0.0.210") ? olderKey() : currentKey();
}

void TqzDBCryptor::CheckDBFileName()
{
    checkFile(DBFileName());
}

bool TqzDBCryptor::HasEncrypted()
{
    Database();
    qGeneral().Close();
    qGeneral().SetSQL(QStringLiteral("select count(1) as total from procedures_source"));
    qGeneral().Open();
    const bool encrypted = qGeneral().Field(0).AsLargeInt() > 0;
    qGeneral().Close();
    return encrypted;
}

QString TqzDBCryptor::GetProfileVersion()
{
    Database();
    qGeneral().Close();
    qGeneral().SetSQL(QStringLiteral("SELECT CURVALUE FROM SYSCONFIG WHERE NAME_='ProfileVersion'"));
    qGeneral().Open();
    const QString version = qGeneral().Eof() ? QString() : qGeneral().Field(0).AsString();
    qGeneral().Close();
    return version;
}

void TqzDBCryptor::Encrypt()
{
    CheckDBFileName();
    const auto disconnect = qScopeGuard([this] { Disconnect(); });

    TIBCConnection &db = Database();
    TIBCTransactionGuard transaction(db);

    // The user's procedures that have a source to hide; a procedure whose
    // source is already gone keeps the row PROCEDURES_SOURCE may hold for it.
    QList<NamedText> sources;
    {
        TIBCQuery q(db);
        q.SetSQL(QStringLiteral("select rdb$procedure_name, rdb$procedure_source from rdb$procedures"
                                " where coalesce(rdb$system_flag, 0) = 0 and rdb$package_name is null"
                                " and rdb$procedure_source is not null order by rdb$procedure_name"));
        for (q.Open(); !q.Eof(); q.Next()) {
            const QString source = q.Field(1).AsString();
            if (!source.trimmed().isEmpty())
                sources.append({q.Field(0).AsTrimmedString(), source});
        }
    }

    TIBCQuery store(db);
    store.SetSQL(QStringLiteral("update or insert into procedures_source (procedure_name, procedure_source)"
                                " values (?, ?) matching (procedure_name)"));
    TIBCQuery clear(db);
    clear.SetSQL(QStringLiteral("update rdb$procedures set rdb$procedure_source = null where rdb$procedure_name = ?"));
    for (const NamedText &procedure : std::as_const(sources)) {
        // The cipher holds GBK bytes: a character GBK cannot hold would come
        // back as "?", so such a source stays in plain form rather than lost.
        if (!AnsiCodePage::canEncode(procedure.text))
            throw EqzError(QStringLiteral("存储过程%1的源码含有GBK字符集以外的字符，不能加密！").arg(procedure.name));
        store.Param(0).SetAsString(procedure.name);
        store.Param(1).SetAsMemo(EncryptString(procedure.text, currentKey()));
        store.ExecSQL();
        clear.Param(0).SetAsString(procedure.name);
        clear.ExecSQL();
    }
    transaction.Commit();
}

void TqzDBCryptor::Decrypt()
{
    CheckDBFileName();
    const auto disconnect = qScopeGuard([this] { Disconnect(); });

    const QString key = KeyForVersion(GetProfileVersion());
    TIBCConnection &db = Database();
    TIBCTransactionGuard transaction(db);

    QList<NamedText> stored;
    {
        TIBCQuery q(db);
        q.SetSQL(QStringLiteral("select procedure_name, procedure_source from procedures_source order by procedure_name"));
        for (q.Open(); !q.Eof(); q.Next())
            stored.append({q.Field(0).AsTrimmedString(), q.Field(1).AsString()});
    }

    const QStringList sources = decipherAll(stored, key);
    for (qsizetype i = 0; i < stored.size(); ++i) {
        // An empty source has nothing to give back to its procedure.
        if (!sources.at(i).trimmed().isEmpty())
            recreateProcedure(db, stored.at(i).name, sources.at(i));
    }
    TIBCQuery empty(db);
    empty.SetSQL(QStringLiteral("delete from procedures_source"));
    empty.ExecSQL();
    transaction.Commit();
}

void TqzDBCryptor::EncryptDB(const QString &fileName)
{
    if (!QFile::exists(fileName))
        throw EqzError(QStringLiteral("找不到数据库文件：%1").arg(fileName));
    TqzDBCryptor cryptor;
    cryptor.SetDBFileName(fileName);
    if (!cryptor.HasEncrypted())
        cryptor.Encrypt();
}

void TqzDBCryptor::DecryptDB(const QString &fileName)
{
    checkFile(fileName);
    TqzDBCryptor cryptor;
    cryptor.SetDBFileName(fileName);
    if (cryptor.HasEncrypted())
        cryptor.Decrypt();
}
