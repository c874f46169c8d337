/*
 * Gives the base class a borrowed pointer to the container that the concrete class owns, so base
 * calls do nothing without one.
 */
#include "dbcDBStructure.h"

#include "dbcCompObj.h"
#include "dbcCustomExtract.h"

TCustomDBStructure::TCustomDBStructure(QObject *Owner) : QObject(Owner) {}

TCustomDBStructure::~TCustomDBStructure() = default;

void TCustomDBStructure::Clear()
{
    if (m_metadata)
        m_metadata->Clear();
}

void TCustomDBStructure::SetDatabaseType(TDatabaseType Type)
{
    // Without a container the type is not remembered, and GetDatabaseType still returns
    // dbAbstract.
    if (m_metadata)
        m_metadata->SetDatabaseType(Type);
}

TDatabaseType TCustomDBStructure::GetDatabaseType() const
{
    return m_metadata ? m_metadata->DatabaseType : dbAbstract;
}

TDBStructure::TDBStructure(QObject *Owner) : TCustomDBStructure(Owner), m_objs(std::make_unique<TObjs>())
{
    m_objs->Structure = this;
    m_metadata = m_objs.get();
}

// The other side must not keep pointing at a container that goes away.
TDBStructure::~TDBStructure()
{
    // A peer since paired with another container keeps that link.
    if (m_objs->OtherObjs && m_objs->OtherObjs->OtherObjs == m_objs.get())
        m_objs->OtherObjs->OtherObjs = nullptr;
    // The container is freed before the base destructor runs, so the borrowed pointer goes first.
    m_metadata = nullptr;
}

TObjs *TDBStructure::GetMetadata() const
{
    return m_objs.get();
}

TCompareRoleType TDBStructure::GetCompareRole() const
{
    return m_objs ? m_objs->CompareRole : crUnknownRole;
}
