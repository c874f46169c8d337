/*
 * Carries the run of a catalogue query: Open puts the text into a query and starts it, the caller
 * walks the rows, and Done closes it and empties its text. Each of these goes through Use, which
 * settles on the given query or the main one. Kinds that are not read are gathered by NameNotRead
 * and reported together by ReportNotRead.
 */
#include "dbcCatalogueExtract.h"

#include "dbcCompObj.h"
#include "dbcDBEngine.h"
#include "dbcDBStructure.h"
#include "dbcMsgMngr.h"
#include "qzExceptions.h"

TCatalogueExtract::TCatalogueExtract(QObject *Owner) : TCustomExtract(Owner) {}

TCatalogueExtract::~TCatalogueExtract() = default;

TObjs *TCatalogueExtract::GetObjs() const
{
    return DBStructure() ? static_cast<TDBStructure *>(DBStructure())->GetMetadata() : nullptr;
}

void TCatalogueExtract::AddToLog(const QString &Text)
{
    if (OnLogNextLine)
        OnLogNextLine(this, Text);
}

void TCatalogueExtract::FullLog(const QString &Text)
{
    if (ShowFullLog)
        AddToLog(QStringLiteral("---") + Text);
}

void TCatalogueExtract::Step(int Position)
{
    ProgressPos = Position;
    DoProgressUpdate(Position, ProgressMax);
}

TDBCQuery *TCatalogueExtract::Use(TDBCQuery *Query) const
{
    TDBCQuery *q = Query ? Query : m_query.get();
    // The message starts with the class name of the actual extractor, taken from its meta-object.
    if (!q)
        throw EqzError(QLatin1String(metaObject()->className()) + QStringLiteral(": no query to read the catalogue with."));
    return q;
}

void TCatalogueExtract::Open(const QStringList &Lines, TDBCQuery *Query)
{
    TDBCQuery *q = Use(Query);
    // The query is closed before its text changes, so a result left open by an earlier step cannot
    // get in the way.
    q->Close();
    *q->GetSQL() = Lines;
    q->Open();
}

void TCatalogueExtract::Done(TDBCQuery *Query)
{
    TDBCQuery *q = Use(Query);
    q->Close();
    q->GetSQL()->clear();
}

void TCatalogueExtract::NameNotRead(const QStringList &Lines, const QString &Kind)
{
    QStringList &names = GetObjs()->NotReadObjects;
    TDBCQuery *q = Use(nullptr);
    // A name joined with ": " is no parameter.
    const bool paramCheck = q->GetParamCheck();
    q->SetParamCheck(false);
    try {
        Open(Lines);
        for (; !q->GetEof(); q->Next()) {
            const QString name = q->Field(0)->AsString().trimmed();
            // With Kind "SEQUENCE" a row holding "s1 " is listed as "SEQUENCE s1".
            const QString what = Kind.isEmpty() ? name : Kind + u' ' + name;
            if (!name.isEmpty() && !names.contains(what))
                names << what;
        }
    } catch (const std::exception &) {
    }
    // Runs after a failure too, so the main query is closed and empty for the next step; names
    // gathered before the failure stay listed.
    Done();
    q->SetParamCheck(paramCheck);
}

void TCatalogueExtract::ReportNotRead()
{
    QStringList &names = GetObjs()->NotReadObjects;
    names.sort();
    if (!names.isEmpty())
        GetMsgManager().AddMsg(QStringLiteral("Not read: ") + names.join(QStringLiteral("; ")), mt_Wrn);
}
