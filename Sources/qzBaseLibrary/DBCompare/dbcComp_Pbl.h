#pragma once
// SQL Anywhere publications of the schema comparison model, with their
// articles, and their steps of the upgrade script. A publication is never
// altered: a changed one is dropped and created again.

#include "dbcDbObj.h"

#include <QtCore/QStringList>

#include <memory>
#include <vector>

class TCustomDBComparer;
class TPblData;

// One table of a publication, with the columns it publishes (all when the
// list is empty).
class TPblArtData
{
public:
    explicit TPblArtData(TPblData *Publication) : Publication(Publication) {}

    TPblData *Publication;
    QString TableName;
    QString TableOwner;
    QStringList Columns;

    // "    TABLE owner.table[(col, ...)]".
    QString Def() const;
};

class TPblData : public TDbObj
{
public:
    explicit TPblData(TCustomObjs *Objs);
    ~TPblData() override;
    const char *ClassName() const override { return "TPblData"; }
    TObjKindList KindList() const override { return okPublications; }

    // The articles, sorted by table owner and name.
    std::vector<std::unique_ptr<TPblArtData>> Articles;

    TPblArtData *AddArticle(const QString &TableOwner, const QString &TableName);

    QString Def() const override;
    QString DropDef() const override;
    // The owner and a point; DBA for a publication read without one.
    QString OwnerPrefix() const;
    // Creates the tables and columns it publishes first.
    void DoBeforeCreate() override;
};

namespace dbcPublications {
void GenScriptPblCreate(TCustomDBComparer *Comparer);
void GenScriptPblAlter(TCustomDBComparer *Comparer);
void GenScriptPblDrop(TCustomDBComparer *Comparer);
} // namespace dbcPublications
