#include "dbcCatalogueExtract.h"

#include "dbcCompObj.h"
#include "dbcDBEngine.h"
#include "dbcDBStructure.h"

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

void TCatalogueExtract::Open(const QStringList &Lines, TDBCQuery *Query)
{
    TDBCQuery *q = Query ? Query : m_query.get();
    q->Close();
    *q->GetSQL() = Lines;
    q->Open();
}

void TCatalogueExtract::Done(TDBCQuery *Query)
{
    TDBCQuery *q = Query ? Query : m_query.get();
    q->Close();
    q->GetSQL()->clear();
}
