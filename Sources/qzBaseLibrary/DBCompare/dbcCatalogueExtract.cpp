#include "dbcCatalogueExtract.h"

#include "dbcCompObj.h"
#include "dbcDBEngine.h"
#include "dbcDBStructure.h"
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
    if (!q)
        throw EqzError(QLatin1String(metaObject()->className()) + QStringLiteral(": no query to read the catalogue with."));
    return q;
}

void TCatalogueExtract::Open(const QStringList &Lines, TDBCQuery *Query)
{
    TDBCQuery *q = Use(Query);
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
