#pragma once
// A side of a comparison as a component: it owns the side's container and
// knows the extractor bound to it.

#include "dbcTypes.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <memory>

class TCustomExtract;
class TCustomObjs;
class TObjs;

class TCustomDBStructure : public QObject
{
    Q_OBJECT
public:
    explicit TCustomDBStructure(QObject *Owner = nullptr);
    ~TCustomDBStructure() override;

    // The side's container.
    TCustomObjs *Metadata() const { return m_metadata; }
    // The extractor bound to this side (set by its SetDBStructure); none
    // once that extractor is destroyed.
    TCustomExtract *Extractor() const { return m_extractor; }

    // Frees the side's objects.
    virtual void Clear();
    void SetDatabaseType(TDatabaseType Type);
    TDatabaseType GetDatabaseType() const;

protected:
    TCustomObjs *m_metadata = nullptr;

private:
    friend class TCustomExtract;
    QPointer<TCustomExtract> m_extractor;
};

// The concrete side: a TObjs container of its own.
class TDBStructure : public TCustomDBStructure
{
    Q_OBJECT
public:
    explicit TDBStructure(QObject *Owner = nullptr);
    ~TDBStructure() override;

    TObjs *GetMetadata() const;
    // The container's role, crUnknownRole without one.
    TCompareRoleType GetCompareRole() const;

private:
    std::unique_ptr<TObjs> m_objs;
};
