/*
 * Holds the two sides of a comparison and keeps their containers pointing at each other. Setting
 * either side goes through SetSide, which takes over the extractor's dialect, gives the container
 * its role and ends in LinkDB. The comparison itself is left to derived classes; the base supplies
 * the event reporting and the choice of statement list they work with.
 */
#include "dbcCustomDBComparer.h"

#include "dbcCompObj.h"
#include "dbcCustomExtract.h"
#include "dbcCustomSQLExec.h"
#include "dbcDBStructure.h"
#include "dbcDbObj.h"
#include "dbcMsg.h"

TCustomDBComparer::TCustomDBComparer(QObject *Owner) : QObject(Owner) {}

TCustomDBComparer::~TCustomDBComparer() = default;

TCustomDBStructure *TCustomDBComparer::DBStructureMaster() const { return m_master; }
TCustomDBStructure *TCustomDBComparer::DBStructureTarget() const { return m_target; }
TCustomExtract *TCustomDBComparer::ExtractorMaster() const { return m_extractorMaster; }
TCustomExtract *TCustomDBComparer::ExtractorTarget() const { return m_extractorTarget; }
void TCustomDBComparer::SetExtractorMaster(TCustomExtract *Value) { m_extractorMaster = Value; }
void TCustomDBComparer::SetExtractorTarget(TCustomExtract *Value) { m_extractorTarget = Value; }

void TCustomDBComparer::SetSide(QPointer<TCustomDBStructure> &Side, TCustomDBStructure *Value, TCompareRoleType Role)
{
    if (Side && Side != Value && Side->Metadata())
        Side->Metadata()->OtherObjs = nullptr;
    Side = Value;
    if (Side) {
        // The side set last decides DatabaseType: a dbMSSQL master followed by a dbInterBase
        // target leaves dbInterBase. The extractor must be bound to the structure beforehand, as a
        // later binding is not noticed here.
        if (TCustomExtract *extractor = Side->Extractor()) {
            extractor->ShowFullLog = m_showFullLog;
            DatabaseType = extractor->DatabaseType;
        }
        if (Side->Metadata())
            Side->Metadata()->SetCompareRole(Role);
    }
    LinkDB();
}

void TCustomDBComparer::SetDBMaster(TCustomDBStructure *Value)
{
    SetSide(m_master, Value, crMasterRole);
}

void TCustomDBComparer::SetDBTarget(TCustomDBStructure *Value)
{
    SetSide(m_target, Value, crTargetRole);
}

void TCustomDBComparer::LinkDB()
{
    // With one side or container still absent nothing is linked, so the order in which the sides
    // are set does not matter.
    if (!m_master || !m_target || !m_master->Metadata() || !m_target->Metadata())
        return;
    TCustomObjs *master = m_master->Metadata();
    TCustomObjs *target = m_target->Metadata();
    // Set again here because a container created after SetSide ran has not been given its role
    // yet.
    master->SetCompareRole(crMasterRole);
    target->SetCompareRole(crTargetRole);
    master->OtherObjs = target;
    target->OtherObjs = master;
}

void TCustomDBComparer::SetShowFullLog(bool Value)
{
    m_showFullLog = Value;
    // Reaches the extractors through the structures, not through m_extractorMaster and
    // m_extractorTarget.
    for (TCustomDBStructure *side : {m_master.data(), m_target.data()})
        if (side && side->Extractor())
            side->Extractor()->ShowFullLog = Value;
}

QString TCustomDBComparer::QuoteIdent(const QString &Name) const
{
    return Quote_Ident(Name, DatabaseType, IBServerOptions.GetServerVersion(), quint8(IBServerOptions.SQLDialect()));
}

TObjs *TCustomDBComparer::GetMObjs() const
{
    // Null without a master side, without a container, or when the container is not a TObjs.
    return m_master ? dynamic_cast<TObjs *>(m_master->Metadata()) : nullptr;
}

TObjs *TCustomDBComparer::GetTObjs() const
{
    return m_target ? dynamic_cast<TObjs *>(m_target->Metadata()) : nullptr;
}

void TCustomDBComparer::DoProgressUpdate(int Value, int MaxValue)
{
    if (OnProgressUpdate)
        OnProgressUpdate(this, Value, MaxValue);
}

void TCustomDBComparer::DoLogNextLine(const QString &Text)
{
    if (OnLogNextLine)
        OnLogNextLine(this, Text);
}

void TCustomDBComparer::DoErrorMessage(const QString &Text)
{
    if (OnErrorMessage)
        OnErrorMessage(this, Text);
    else
        dbcMsg::ShowMessage(Text);
}

TCustomSQLExec *TCustomDBComparer::GetSQLExec() const
{
    // The guarded pointer turns null when an assigned list is destroyed, and the comparer's own
    // list is used again.
    if (m_sqlExec)
        return m_sqlExec;
    return OwnSQLExec.get();
}

void TCustomDBComparer::SetSQLExec(TCustomSQLExec *Value)
{
    // The own list is freed only while it is the assigned one; assigning it once more keeps it,
    // and assigning null frees it too.
    if (OwnSQLExec && m_sqlExec == OwnSQLExec.get() && Value != OwnSQLExec.get())
        OwnSQLExec.reset();
    m_sqlExec = Value;
}

void TCustomDBComparer::ExtractAndCompareDatabases()
{
    if (ExtractDatabases())
        CompareDatabases();
}
