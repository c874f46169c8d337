#pragma once
// What the comparer's tests share: a statement list that keeps comments and
// reconnections as statements, extractors that fill their side from the
// fixture builder or from a script, a comparer wired to both, and the text
// form of a script that the case files hold.

#include "FixtureBuilder.h"

#include "dbcCustomExtract.h"
#include "dbcCustomSQLExec.h"
#include "dbcDBComparer.h"
#include "dbcDBStructure.h"
#include "dbcSQL_Exec.h"

#include <QtCore/QMetaEnum>
#include <QtCore/QStringList>

#include <functional>
#include <utility>

namespace dbcTest {

// Keeps every statement, comments and reconnections included, and every
// error reported to it.
class ScriptRecorder : public TCustomSQLExec
{
public:
    ScriptRecorder()
    {
        OnErrorMessage = [this](QObject *, const QString &text) { errors << text; };
    }
    TStatement *AddComment(const QString &Text) override
    {
        return Add(Text, stComment, QString(), dboUnknown, odbComment);
    }
    void AddReConnect() override { Add(QStringLiteral("RECONNECT"), stReconnect, QString(), dboDatabase, odbUnknown); }
    QStringList errors;
};

// The runnable statements of Exec, each as its text.
inline QStringList RunnableStatements(const TCustomSQLExec &Exec)
{
    QStringList out;
    for (int i = 0; i < Exec.GetStatementsCount(); ++i)
        if (IsRunnableStatType(Exec.GetStatement(i)->StatType))
            out << Exec.GetStatement(i)->Lines.join(u'\n');
    return out;
}

// Fills its side by reading a script with the dialect's parser, as a script
// extractor does; the parser's errors are collected.
template <typename Parser>
class ParsedScriptSide : public TCustomExtract
{
public:
    explicit ParsedScriptSide(TDatabaseType Db)
    {
        DatabaseType = Db;
        OnErrorMessage = [this](QObject *, const QString &text) { errors << text; };
    }
    bool ExtractDatabase() override
    {
        TCustomExtract::ExtractDatabase();
        TObjs *side = static_cast<TDBStructure *>(DBStructure())->GetMetadata();
        side->Clear();
        side->SetDatabaseType(DatabaseType);
        side->ExtractFrom = efScript;
        Parser parser(side);
        parser.OnErrorMessage = [this](QObject *, const QString &text) { errors << text; };
        parser.ScriptName = QStringLiteral("side.sql");
        parser.ParseScript(script, side);
        if (linkAfterParse)
            parser.Link_Depend();
        return parser.MsgManager().GetErrCount() == 0;
    }
    QStringList script;
    QStringList errors;
    // The dependency links the parser records once the whole script is read.
    bool linkAfterParse = false;
};

// Two sides of one dialect read from scripts, compared with a recording
// list.
template <typename Parser>
struct ScriptComparison
{
    explicit ScriptComparison(TDatabaseType Db) : master(Db), target(Db)
    {
        master.linkAfterParse = true;
        target.linkAfterParse = true;
        comparer.OnErrorMessage = [this](QObject *, const QString &text) { errors << text; };
        master.SetDBStructure(&masterSide);
        target.SetDBStructure(&targetSide);
        comparer.SetDBMaster(&masterSide);
        comparer.SetDBTarget(&targetSide);
        comparer.SetExtractorMaster(&master);
        comparer.SetExtractorTarget(&target);
        comparer.SetSQLExec(&exec);
    }
    bool Run(const QString &Master, const QString &Target)
    {
        master.script = Master.split(u'\n');
        target.script = Target.split(u'\n');
        if (!comparer.ExtractDatabases())
            return false;
        comparer.CompareDatabases();
        return true;
    }
    // The runnable statements, each as its text.
    QStringList Runnable() const { return RunnableStatements(exec); }

    ParsedScriptSide<Parser> master;
    ParsedScriptSide<Parser> target;
    TDBStructure masterSide;
    TDBStructure targetSide;
    ScriptRecorder exec;
    TDBComparer comparer;
    QStringList errors;
};

// Two sides of one dialect, each read by its own extractor (a Side has the
// members side and extract, and is made from MasterArg or TargetArg),
// compared with Exec; the comparer's errors are kept.
template <typename Side, typename Exec = ScriptRecorder>
struct SidesComparison
{
    template <typename MasterArg, typename TargetArg>
    SidesComparison(TDatabaseType Db, MasterArg &&Master, TargetArg &&Target)
        : master(std::forward<MasterArg>(Master)), target(std::forward<TargetArg>(Target))
    {
        comparer.OnErrorMessage = [this](QObject *, const QString &text) { errors << text; };
        comparer.DatabaseType = Db;
        comparer.SetDBMaster(&master.side);
        comparer.SetDBTarget(&target.side);
        comparer.SetExtractorMaster(&master.extract);
        comparer.SetExtractorTarget(&target.extract);
        comparer.SetSQLExec(&exec);
    }
    bool Run()
    {
        if (!comparer.ExtractDatabases())
            return false;
        comparer.CompareDatabases();
        return true;
    }
    // The runnable statements, each as its text.
    QStringList Runnable() const { return RunnableStatements(exec); }

    Side master;
    Side target;
    Exec exec;
    TDBComparer comparer;
    QStringList errors;
};

// The key column most fixture tables start with.
inline Col IdCol()
{
    return Col("ID", iftInteger).NotNull();
}

using Fill = std::function<void(FixtureBuilder &)>;

// Fills its side from a builder function, as a Firebird extractor would
// leave it; Fail makes the next extraction report an error instead.
class FixtureExtract : public TCustomExtract
{
public:
    explicit FixtureExtract(TDatabaseType db = dbInterBase)
    {
        DatabaseType = db;
        OnErrorMessage = [](QObject *, const QString &) {};
    }
    bool ExtractDatabase() override
    {
        TCustomExtract::ExtractDatabase();
        ++extractions;
        receivedObjects = CompareObjects;
        TObjs *side = static_cast<TDBStructure *>(DBStructure())->GetMetadata();
        side->Clear();
        side->SetDatabaseType(DatabaseType);
        side->IBServerOptions.SetSQLDialect(sqlDialect);
        side->IBServerOptions.SetDbCharSet(charSet);
        side->IBServerOptions.SetServerVersion(st_FireBird_2x);
        side->ConnectionOptions.DatabaseName = databaseName;
        side->ConnectionOptions.UserName = QStringLiteral("SYSDBA");
        side->ConnectionOptions.Password = QStringLiteral("masterkey");
        if (fill) {
            FixtureBuilder build(*side);
            fill(build);
        }
        if (!failure.isEmpty()) {
            DoErrorMessage(failure);
            return false;
        }
        return true;
    }

    Fill fill;
    QString failure;
    int sqlDialect = 3;
    QString charSet = QStringLiteral("GBK");
    QString databaseName;
    int extractions = 0;
    TCmpObjSetType receivedObjects;
};

// A Firebird comparison as the profile upgrade sets it up, with a recording
// statement list.
struct Comparison
{
    Comparison()
    {
        master.databaseName = QStringLiteral("/srv/template.fdb");
        target.databaseName = QStringLiteral("/srv/profile.fdb");
        comparer.setObjectName(QStringLiteral("Comparer"));
        comparer.OnErrorMessage = [this](QObject *, const QString &text) { errors << text; };
        comparer.IBServerOptions.SetServerVersion(st_FireBird_2x);
        master.SetDBStructure(&masterSide);
        target.SetDBStructure(&targetSide);
        comparer.SetDBMaster(&masterSide);
        comparer.SetDBTarget(&targetSide);
        comparer.SetExtractorMaster(&master);
        comparer.SetExtractorTarget(&target);
        comparer.SetSQLExec(&exec);
    }
    // Runs the extraction and the comparison once.
    bool Run(TCmpObjSetType objects = AllCmpObjects)
    {
        comparer.CompareObjects = objects;
        const bool ok = comparer.ExtractDatabases();
        if (ok)
            comparer.CompareDatabases();
        return ok;
    }
    TObjs &Master() { return *masterSide.GetMetadata(); }
    TObjs &Target() { return *targetSide.GetMetadata(); }

    FixtureExtract master;
    FixtureExtract target;
    TDBStructure masterSide;
    TDBStructure targetSide;
    ScriptRecorder exec;
    TDBComparer comparer;
    QStringList errors;
};

template <typename E>
QString EnumKey(E value)
{
    return QString::fromLatin1(QMetaEnum::fromType<E>().valueToKey(value));
}

// Per statement "-- <type> <kind> <operation> <object> [<owner>]", then its
// lines and its terminator, line breaks as "\n".
inline QString Render(const TCustomSQLExec &exec)
{
    QString out;
    for (int i = 0; i < exec.GetStatementsCount(); ++i) {
        const TStatement *st = exec.GetStatement(i);
        out += QStringLiteral("-- ") + EnumKey(st->StatType) + u' ' + EnumKey(st->ObjType) + u' ' +
               EnumKey(st->Operation) + u' ' + st->ObjName;
        if (!st->OwnName.isEmpty())
            out += QStringLiteral(" [") + st->OwnName + u']';
        out += u'\n' + st->Lines.join(u'\n') + st->Terminator + u'\n';
    }
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return out;
}

} // namespace dbcTest
