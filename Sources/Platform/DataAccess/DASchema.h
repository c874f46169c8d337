#pragma once
// A service's schema: its named datasets and commands, kept as data in one
// readable XML file per service. Names are found without regard to case.
//
//   <Schema Name="qzBaseInfoService">
//     <Datasets>
//       <Dataset Name="GOODS" TargetTable="GOODS" KeyFields="ID_">
//         <SQL>SELECT G.*, F.NAME_ AS FACTORYNAME FROM GOODS G
//              LEFT JOIN FACTORY F ON F.ID_ = G.FACTORYID WHERE {Where}</SQL>
//         <Fields>
//           <Field Name="REMARK" Dictionary="REMARK"/>
//           <Field Name="FACTORYNAME" WriteBack="false"/>
//         </Fields>
//       </Dataset>
//       <Dataset Name="SYSCONFIG" Type="Table" TargetTable="SYSCONFIG" KeyFields="ID_"/>
//       <Dataset Name="GOODSCLASS" TargetTable="SYSCLASSES" KeyFields="ID_">
//         <SQL>SELECT * FROM SYSCLASSES WHERE {Where}</SQL>
//         <Filter>CLASSTYPE = 'GOODSCLASS'</Filter>
//         <OrderBy>ID_</OrderBy>
//       </Dataset>
//       <Dataset Name="P_GETSTOCKINFO" Type="StoredProcedure" Procedure="P_GETSTOCKINFO">
//         <Params><Param Name="ABASEGOODSID" Type="LargeInt"/> ...</Params>
//       </Dataset>
//     </Datasets>
//     <Commands>
//       <Command Name="SetAccountIniDebitValue" ClientCallable="true">
//         <SQL>UPDATE ACCOUNT SET INIDEBIT = :INIDEBITVALUE WHERE CODE_ = '1131' AND SHOP_ID = :SHOPID</SQL>
//       </Command>
//       <Command Name="P_ACCOUNT_RECALC" Type="StoredProcedure" Procedure="P_ACCOUNT_RECALC"/>
//     </Commands>
//     <Relationships>
//       <Relationship Name="FK_BILLDETAIL_BILL" MasterDataset="BILL" MasterFields="ID_"
//                     DetailDataset="BILLDETAIL" DetailFields="BILL_ID"/>
//     </Relationships>
//   </Schema>
//
// Statements: {Where} stands for the conditions that a caller adds (and the
// fixed filter), or for a condition that is always true; a statement
// without it takes them as its WHERE part. Fields listed describe the
// statement's columns of that name (type, size, label, key, written back);
// columns not listed are described by the database. Only columns of the
// target table are ever written back. A command runs for a client (the
// service's ExecuteCommand) only when it says ClientCallable="true"; the
// others serve the server's own code. A relationship ties the rows of a
// detail dataset to those of a master dataset of the schema: the detail
// fields, in order, hold the values of the master fields (several fields
// separated by ";" or ","). It tells clients how datasets belong together;
// the server enforces nothing by it.

#include "DAField.h"
#include "DAParam.h"

#include <QtCore/QStringList>

class TDADataDictionary;

enum class TDAStatementType {
    SQL,            // the statement given
    Table,          // SELECT of the listed fields (or all) from the target table
    StoredProcedure // SELECT * FROM the procedure (datasets) or EXECUTE PROCEDURE (commands)
};

struct TDASchemaDataTable
{
    QString Name;
    TDAStatementType StatementType = TDAStatementType::SQL;
    QString ConnectionName;
    QString SQL;
    QString TargetTable; // where deltas of this dataset are written
    QString Procedure;
    QStringList KeyFields;
    QString Filter;  // a fixed condition, always added
    QString GroupBy;
    QString OrderBy;
    QList<TDAFieldDef> Fields;
    QList<TDAParamDef> Params;

    const TDAFieldDef *FindField(const QString &name) const;
    bool IsKeyField(const QString &name) const;
};

struct TDASchemaCommand
{
    QString Name;
    TDAStatementType StatementType = TDAStatementType::SQL; // SQL or StoredProcedure
    QString ConnectionName;
    QString SQL;
    QString Procedure;
    bool ClientCallable = false; // clients may run it through ExecuteCommand
    QList<TDAParamDef> Params;
};

struct TDASchemaRelationship
{
    QString Name;
    QString MasterDataset;
    QStringList MasterFields;
    QString DetailDataset;
    QStringList DetailFields;
};

class TDASchema
{
public:
    const QString &Name() const { return m_name; }
    void SetName(const QString &name) { m_name = name; }

    // Replace the schema's content; a field naming a dictionary entry takes
    // its type, size and label from it. Raise EDAException, naming the
    // dataset or command, on anything that does not hold together.
    void LoadFromXml(const QString &xml, const TDADataDictionary *dictionary = nullptr);
    void LoadFromFile(const QString &fileName, const TDADataDictionary *dictionary = nullptr);
    void Clear();

    // Checked as a loaded one is; a name that is taken raises.
    void AddDataset(TDASchemaDataTable dataset);
    void AddCommand(TDASchemaCommand command);
    // Its datasets must be in the schema already.
    void AddRelationship(TDASchemaRelationship relationship);

    int DatasetCount() const { return int(m_datasets.size()); }
    const TDASchemaDataTable &Dataset(int index) const { return m_datasets[index]; }
    const TDASchemaDataTable *FindDataset(const QString &name) const;
    const TDASchemaDataTable &DatasetByName(const QString &name) const; // raises when unknown
    QStringList DatasetNames() const;

    int CommandCount() const { return int(m_commands.size()); }
    const TDASchemaCommand &Command(int index) const { return m_commands[index]; }
    const TDASchemaCommand *FindCommand(const QString &name) const;
    const TDASchemaCommand &CommandByName(const QString &name) const; // raises when unknown
    QStringList CommandNames() const;

    int RelationshipCount() const { return int(m_relationships.size()); }
    const TDASchemaRelationship &Relationship(int index) const { return m_relationships[index]; }
    const TDASchemaRelationship *FindRelationship(const QString &name) const;

private:
    QString m_name;
    QList<TDASchemaDataTable> m_datasets;
    QList<TDASchemaCommand> m_commands;
    QList<TDASchemaRelationship> m_relationships;
};
