#pragma once
// The shared vocabulary of the schema comparison library: the enumerations
// and sets that name dialects, connection bindings, object kinds,
// statements and operations; the shapes of its events; three small clause
// records; and the helpers for terminators, string literals, qualified
// names, integer conversion and file names.
//
// Ordinals are contracts (stored values and sets use them): never reorder or
// insert members. The enumerations are registered with Qt's meta-object
// system and their members are also in the global scope (dbInterBase).

#include "qzSet.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <array>
#include <functional>
#include <initializer_list>

class TStatement;

namespace dbcTypes {
Q_NAMESPACE

// Dialect of a model, extractor, executor or comparer; dbInterBase stands
// for Firebird and InterBase.
enum TDatabaseType {
    dbAbstract, dbInterBase, dbSybaseASA, dbMySQL, dbOracle, dbMSSQL, dbPostgreSQL, dbDB2,
    dbSybaseASE, dbPervasiveSQL, dbMSAccess, dbParadox, dbDBASE, dbCustomOLEDB
};
Q_ENUM_NS(TDatabaseType)

// Connection binding of a connection component.
enum TconnectionType {
    cnAbstract, cnIBX, cnFIB, cnIBO, cnADO, cnZEOS, cnBDE, cnDBX, cnAnyDAC, cnUIB, cnODAC,
    cnSAVCL, cnMyDAC, cnPostgresDAC, cnIBDAC
};
Q_ENUM_NS(TconnectionType)

// Network protocol of a database path.
enum TDBCProtocol { ptTCP, ptSPX, ptNamedPipe, ptLocal };
Q_ENUM_NS(TDBCProtocol)

// Object kinds selected for extraction and comparison.
enum TCmpObjType {
    coDomain, coFunction, coGenerator, coException, coTable, coView, coProcedure, coTrigger,
    coIndex, coRole, coGrant, coRoleGrant, coUserGrant, coObjGrant, coPrimaryKey, coForeignKey,
    coUnique, coCheck, coRule, coDefault, coCtrDefault, coPackage, coDescription
};
Q_ENUM_NS(TCmpObjType)

// Role of a model side: master is the reference structure, target the
// database to be brought up to date.
enum TCompareRoleType { crUnknownRole, crMasterRole, crTargetRole };
Q_ENUM_NS(TCompareRoleType)

// Source an extractor reads.
enum TExtractFromType { efUnknown, efDatabase, efScript };
Q_ENUM_NS(TExtractFromType)

// Type of a script statement.
enum TStatType {
    stConnect, stReconnect, stCreateDb, stSet, stSetBlobFile, st_Commit, stStatement, stComment,
    stProcedure, stTrigger, stSetNames, stCharSet, stSqlDialect, stDescription, stSelect, stInsert,
    stUpdate, stDelete, stPackage
};
Q_ENUM_NS(TStatType)

// Kind of the object a statement concerns.
enum TDbObject {
    dboUnknown, dboTable, dboProcedure, dboTrigger, dboFunction, dboException, dboIndex,
    dboDomain, dboView, dboGenerator, dboEvent, dboField, dboParam, dboDatabase, dboConstraint,
    dboPKey, dboFKey, dboUnique, dboCheck, dboReferences, dboCtrDefault, dboRole, dboGrant,
    dboRule, dboDefault, dboPackage, dboPublication, dboSchema
};
Q_ENUM_NS(TDbObject)

// What a statement does to its object.
enum TDbOperation {
    odbUnknown, odbCreate, odbAlter, odbDrop, odbEmpty, odbRestore, odbEmptyCreate, odbEmptyDrop,
    odbSet, odbCommit, odbComment, odbDescription, odbInsert, odbUpdate, odbDelete
};
Q_ENUM_NS(TDbOperation)

// Direction of a procedure parameter.
enum TParamInOutType { ioUnknown, ioIn, ioOut, ioInout };
Q_ENUM_NS(TParamInOutType)

// ON COMMIT behaviour of a temporary table.
enum TTblOnCommit { tocUnknown, tocDelete, tocPreserve };
Q_ENUM_NS(TTblOnCommit)

// How Firebird descriptions are written: by updating the system tables, by
// DESCRIBE statements, by COMMENT ON statements.
enum TUpdateDescriptionType { udSysTables, udDescribe, udComment };
Q_ENUM_NS(TUpdateDescriptionType)

// Kind of an Oracle user type.
enum TOracleDataType { odUnknown, odSimple, odObject, odVArray, odAsTable, odIsTable };
Q_ENUM_NS(TOracleDataType)

// SQL Anywhere procedure dialect.
enum TASASQLDialect { asaSybaseSQL, asaTransactSQL };
Q_ENUM_NS(TASASQLDialect)

// Identifier quoting for custom OLE DB sources.
enum TIdentQuoteType { iqAutoQuote, iqNoneQuote, iqSingleQuote, iqDoubleQuote, iqBrackQuote };
Q_ENUM_NS(TIdentQuoteType)

// Privileges of a grant: the first eight are object privileges, the others
// system privileges but the last, Firebird's USAGE of a generator or an
// exception.
enum TGrantPrivilege {
    gntAll, gntInsert, gntUpdate, gntDelete, gntSelect, gntExecute, gntReferences, gntAlter,
    gntCreateDatabaseLink, gntCreateSequence, gntCreateSession, gntCreateTrigger,
    gntCreateProcedure, gntCreateType, gntCreateSynonym, gntCreatePublicSynonym, gntDropSynonym,
    gntDropPublicSynonym, gntCreateTable, gntCreateView, gntCreateIndexType, gntCreateRule,
    gntCreateDefault, gntCreateFunction, gntCreateDatabase, gntBackupDatabase, gntBackupLog,
    gntDumpDatabase, gntDumpTransaction, gntViewAnyDatabase, gntTruncateTable,
    gntUpdateStatistics, gntDeleteStatistics, gntUnlimitedTableSpace, gntDropTable, gntDropView,
    gntDropTrigger, gntDropProcedure, gntDropSequence, gntDropType, gntDropIndexType,
    gntForceAnyTransaction, gntUsage
};
Q_ENUM_NS(TGrantPrivilege)

} // namespace dbcTypes

using dbcTypes::TDatabaseType;
using dbcTypes::TconnectionType;
using dbcTypes::TDBCProtocol;
using dbcTypes::TCmpObjType;
using dbcTypes::TCompareRoleType;
using dbcTypes::TExtractFromType;
using dbcTypes::TStatType;
using dbcTypes::TDbObject;
using dbcTypes::TDbOperation;
using dbcTypes::TParamInOutType;
using dbcTypes::TTblOnCommit;
using dbcTypes::TUpdateDescriptionType;
using dbcTypes::TOracleDataType;
using dbcTypes::TASASQLDialect;
using dbcTypes::TIdentQuoteType;
using dbcTypes::TGrantPrivilege;
using enum dbcTypes::TDatabaseType;
using enum dbcTypes::TconnectionType;
using enum dbcTypes::TDBCProtocol;
using enum dbcTypes::TCmpObjType;
using enum dbcTypes::TCompareRoleType;
using enum dbcTypes::TExtractFromType;
using enum dbcTypes::TStatType;
using enum dbcTypes::TDbObject;
using enum dbcTypes::TDbOperation;
using enum dbcTypes::TParamInOutType;
using enum dbcTypes::TTblOnCommit;
using enum dbcTypes::TUpdateDescriptionType;
using enum dbcTypes::TOracleDataType;
using enum dbcTypes::TASASQLDialect;
using enum dbcTypes::TIdentQuoteType;
using enum dbcTypes::TGrantPrivilege;

using TDatabaseSetType = TqzSet<TDatabaseType>;
using TConnectionSetType = TqzSet<TconnectionType>;
using TDbObjectSet = TqzSet<TDbObject>;
using TGrantPrivilegeSet = TqzSet<TGrantPrivilege>;
// Bit n stands for the kind of ordinal n; toMask() is the stored 32-bit word.
using TCmpObjSetType = TqzSet<TCmpObjType>;

// All 23 object kinds (mask 0x7FFFFF): the default of every CompareObjects.
inline constexpr TCmpObjSetType AllCmpObjects = TCmpObjSetType::fromMask(0x7FFFFF);

// A set of byte values 0..255.
class TByteSet
{
public:
    constexpr TByteSet() noexcept = default;
    constexpr TByteSet(std::initializer_list<int> members) noexcept
    {
        for (int m : members)
            include(m);
    }

    // Values outside 0..255 are never members.
    constexpr bool contains(int m) const noexcept
    {
        return m >= 0 && m < 256 && (m_words[m >> 6] >> (m & 63)) & 1;
    }
    constexpr TByteSet &include(int m) noexcept
    {
        if (m >= 0 && m < 256)
            m_words[m >> 6] |= quint64(1) << (m & 63);
        return *this;
    }
    constexpr TByteSet &exclude(int m) noexcept
    {
        if (m >= 0 && m < 256)
            m_words[m >> 6] &= ~(quint64(1) << (m & 63));
        return *this;
    }
    constexpr bool isEmpty() const noexcept
    {
        return (m_words[0] | m_words[1] | m_words[2] | m_words[3]) == 0;
    }
    constexpr int count() const noexcept
    {
        int n = 0;
        for (int m = 0; m < 256; ++m)
            n += contains(m) ? 1 : 0;
        return n;
    }

    friend constexpr TByteSet operator+(TByteSet a, TByteSet b) noexcept
    {
        for (int i = 0; i < 4; ++i)
            a.m_words[i] |= b.m_words[i];
        return a;
    }
    friend constexpr TByteSet operator-(TByteSet a, TByteSet b) noexcept
    {
        for (int i = 0; i < 4; ++i)
            a.m_words[i] &= ~b.m_words[i];
        return a;
    }
    friend constexpr TByteSet operator*(TByteSet a, TByteSet b) noexcept
    {
        for (int i = 0; i < 4; ++i)
            a.m_words[i] &= b.m_words[i];
        return a;
    }
    friend constexpr bool operator==(const TByteSet &a, const TByteSet &b) noexcept = default;

private:
    std::array<quint64, 4> m_words{};
};

// Object codes (the ObjCode values of the model objects) a dependency lookup
// may resolve a name to.
using TDbObjSet = TByteSet;
// Parser symbol codes.
using TSymSet = TByteSet;

// Event shapes. The handlers are bound to an object; Sender is the object
// that raises the event.
using TProgressUpdateEvent = std::function<void(QObject *Sender, int Value, int MaxValue)>;
using TProgressUpdateExEvent =
    std::function<void(QObject *Sender, bool Detailed, const QString &aText, int Value, int MaxValue)>;
using TLogNextLineEvent = std::function<void(QObject *Sender, const QString &LogText)>;
using TErrorMessageEvent = std::function<void(QObject *Sender, const QString &ErrText)>;
using TLoadScriptEvent =
    std::function<void(QObject *Sender, const QString &FileName, QStringList &aScript, bool &Loaded)>;
// The handler makes the statement and answers it in Statement (none when it
// refuses it).
using TAddStatementEvent =
    std::function<void(QObject *Sender, const QString &aText, TStatType aTyp, const QString &aObjName,
                       TDbObject aObjType, TDbOperation aOperation, const QString &aOwnName,
                       TStatement *&Statement)>;

// Display names of the statement types, indexed by TStatType.
inline constexpr std::array<const char *, 19> StatTypeStr = {
    "Connect", "ReConnect", "CreateDb", "Set", "BlobFile", "Commit", "Statement",
    "Comment", "Procedure", "Trigger", "SetNames", "CharSet", "SqlDialect", "Description",
    "Select", "Insert", "Update", "Delete", "Package"};

// Switches on trace lines of script parsing and two table routines; false at
// start, set by no code of the system.
extern bool DebugLog;

// Oracle storage clause of a table, index or constraint. 0 and empty mean
// "not given".
class TTableSpace
{
public:
    qint32 PctFree = 0;
    qint32 PctUsed = 0;
    qint32 IniTrans = 0;
    qint32 MaxTrans = 0;
    QString Storage;

    // "pctfree 10" CR LF "   storage" CR LF ... for the members given.
    QString Def() const;
    void Clear();
    bool IsEmpty() const;
    // Completes both records from each other: members missing on one side
    // take the other's; members given on both sides keep their own values.
    void AssignDiffs(TTableSpace &Other);
};

// Oracle type directives of a user type or member procedure.
class TTypeDirective
{
public:
    bool NotInstantiable = false;
    bool NotFinal = false;
    bool Final = false;
    bool Instantiable = false;
    bool Overriding = false;

    // "OVERRIDING NOT INSTANTIABLE NOT FINAL INSTANTIABLE FINAL " for those set.
    QString Def() const;
};

// MS SQL Server WITH options of an index or constraint. 0 means "not given"
// for the two numbers.
class TIndexOptions
{
public:
    bool PadIndex = false;
    int FillFactor = 0;
    bool IgnoreDupKey = false;
    bool StatisticsNoRecompute = false;
    bool AllowRowLocks = false;
    bool AllowPageLocks = false;
    bool SortInTempDb = false;
    bool Online = false;
    int MaxDop = 0;

    void Clear();
    // Appends "(PAD_INDEX = ON, FILLFACTOR = 80, ...)" for the options set to
    // Text, which callers pass empty; nothing when none is set.
    void Def(QString &Text) const;
};

// The line break of scripts.
inline const QString CRLF = QStringLiteral("\r\n");

// The terminator written after a statement of the dialect: CR LF "go" CR LF
// for SQL Anywhere and ASE, CR LF "GO" CR LF for MS SQL Server, ";" CR LF
// for every other dialect.
QString GenScriptTerm(TDatabaseType DatabaseType);

// S as a string literal of the dialect: MySQL with backslash escapes,
// PostgreSQL with doubled quotes and escapes of backslash, backspace, tab and
// NUL, every other dialect in single quotes with each quote doubled.
QString ScriptQuotedStr(const QString &S, TDatabaseType DatabaseType);

// S in single quotes with each quote doubled: the string literal of every
// SQL dialect's own statements.
inline QString SQLString(const QString &S)
{
    return ScriptQuotedStr(S, dbInterBase);
}

// Schema + "." + Name, or Name alone when Schema is empty.
QString SchObjName(const QString &Schema, const QString &Name);

// True when the whole of S is a decimal 32-bit integer with an optional sign
// (no blanks); Value is then set to it and is left alone otherwise.
bool TryStrToInt(const QString &S, int &Value);

// S with each of " * + / : ; < = > ? \ | replaced by a blank.
QString ValidateFileName(const QString &S);
