/*
 * Answers a client's reads of the shop system's base records: lists, single records, existence
 * checks, print data and a company summary. Reads of a fixed dataset go through the plain dataset
 * calls, while a dataset name sent by the client goes through the client variants. Where SQL is
 * written by hand, a table name from the client first passes CheckedTableName and the query runs
 * on ClientConnection. Datasets mostly leave as one binary stream, narrowed by conditions added to
 * their Where before they are read. The shop of the current session limits the reads that are kept
 * per shop.
 */
#include "qzBaseInfoService_Impl.h"

#include "fServerDataModule.h"
#include "qzBaseInfoQueryHelper.h"
#include "qzExceptions.h"
#include "qzLibrary_qzBaseInfoService_Invk.h"
#include "qzServerMessageBroker.h"
#include "qzServiceRegistration.h"
#include "qzSessions.h"
#include "qzSrvBaseInfoObjects.h"

#include "DataAbstractService.h"
#include "IBCQuery.h"

namespace {

// Built during static initialisation, before any request can arrive, and held here so that the
// factory lives as long as the program.
const std::unique_ptr<TROClassFactory> kBaseInfoServiceFactory = qzServiceRegistration::PooledBusinessService<TqzBaseInfoService>(
    QStringLiteral("qzBaseInfoService"), TqzBaseInfoService_Invoker::ServiceInfo());

// The class column of the records of a logical name; empty for the names
// whose records have no class.
QString classColumn(const QString &logicalName)
{
    // Names are matched without regard to case and the first match wins, so "goods" gives
    // GoodsClass_Id. A name missing here makes GetBaseInfoByClassId return its records unfiltered,
    // so a new classed name needs a row.
    static const std::pair<const char *, const char *> columns[] = {
        {"Goods", "GoodsClass_Id"},           {"Partner", "PartnerClass_Id"},
        {"Employees", "Department_Id"},       {"Storehouse", "StorehouseClass_Id"},
        {"SCOREVIPCARD", "VIPCARDCLASS_ID"},  {"VIPCARD", "VIPCARDCLASS_ID"},
        {"RepairFault", "RepairFaultClassId"}, {"Factory", "FactoryClass_Id"},
    };
    for (const auto &[name, column] : columns) {
        if (Internal::IsName(logicalName, name))
            return QLatin1String(column);
    }
    return QString();
}

} // namespace

bool Internal::IsName(const QString &text, const char *name)
{
    // The name is read as Latin-1, so only plain literals belong in it.
    return text.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// --- the service -----------------------------------------------------

std::shared_ptr<const TDASchema> TqzBaseInfoService::BaseInfoSchema()
{
    // The path is a Qt resource, so the XML has to be built into the binary. The schema is shared
    // and const: an instance cannot change it through this pointer.
    return ClassSchema<TqzBaseInfoService>(QStringLiteral(":/qzServer/Schemas/qzBaseInfoService.xml"),
                                           ServerDataDictionary());
}

TqzBaseInfoService::TqzBaseInfoService()
{
    SetSchema(BaseInfoSchema());
    SetAllowExecuteSQL(true);
    SetAllowWhereSQL(true);
    SetAllowExecuteCommands(true);
}

TqzBaseInfoService::~TqzBaseInfoService() = default;

TqzServiceHelperClass TqzBaseInfoService::GetServiceHelperClass() const
{
    // QueryHelper casts to this same class without a check, so the two must be changed together.
    return &NewServiceHelper<TqzBaseInfoQueryHelper>;
}

TqzBaseInfoQueryHelper &TqzBaseInfoService::QueryHelper()
{
    return static_cast<TqzBaseInfoQueryHelper &>(ServiceHelper());
}

qint64 TqzBaseInfoService::SessionShopId()
{
    // Without a session object the shop is 0, and the reads limited by shop then compare with 0
    // instead of failing.
    return SessionObject() ? SessionObject()->GetShopId() : 0;
}

// --- generic reads -----------------------------------------------------------------

ROBinary TqzBaseInfoService::GetBillTypes()
{
    return ReadDataSet(QStringLiteral("BillType"));
}

ROBinary TqzBaseInfoService::GetEmployees()
{
    return ReadDataSet(QStringLiteral("Employees"));
}

ROBinary TqzBaseInfoService::GetStoreHouses()
{
    return ReadDataSet(QStringLiteral("StoreHouse"));
}

ROBinary TqzBaseInfoService::GetEmployeesByDeptId(qint64 ADeptId)
{
    // Matches this one department only; the departments below it are not included, unlike the
    // class branch of GetBaseInfoPrintData.
    return ReadDataSet(QStringLiteral("Employees"), [&](TDADataset &ds) {
        ds.Where().AddCondition(QStringLiteral("department_id"), TDAWhereOperator::Equal, ADeptId);
    });
}

// Reads the same dataset as GetBillTypes, but into objects the caller owns. No rows give an empty
// list, not a null pointer.
std::unique_ptr<qzBillTypes> TqzBaseInfoService::GetBillTypeList()
{
    auto types = std::make_unique<qzBillTypes>();
    const std::unique_ptr<TDADataset> ds = NewDataSet(QStringLiteral("BillType"));
    for (ds->Open(); !ds->Eof(); ds->Next()) {
        BillTypeInfo *info = types->Add();
        info->BillTypeId = ds->FieldByName(QStringLiteral("id_")).AsLargeInt();
        info->TypeCode = ds->FieldByName(QStringLiteral("code_")).AsString();
        info->TypeName = ds->FieldByName(QStringLiteral("name_")).AsString();
    }
    return types;
}

ROBinary TqzBaseInfoService::GetBaseInfoByClassId(const QString &ALogicalName, qint64 AClassId)
{
    const QString column = classColumn(ALogicalName);
    // With "Partner" and 12 the condition is PartnerClass_Id = 12. For a name without a class
    // column AClassId is ignored and no condition is added.
    return ReadClientDataSet(ALogicalName, [&](TDADataset &ds) {
        if (!column.isEmpty())
            ds.Where().AddCondition(column, TDAWhereOperator::Equal, AClassId);
    });
}

bool TqzBaseInfoService::CheckHasClasses(const QString &AClassTypeName)
{
    const std::unique_ptr<TDADataset> ds = NewClientDataSet(AClassTypeName);
    ds->Open();
    // Standing at the end right after opening means there are no rows, so one row is enough for
    // true and nothing is counted.
    return !ds->Eof();
}

bool TqzBaseInfoService::BaseInfoObjectExists(qint64 AObjectId, const QString &ATableName)
{
    // The table is the client's: he counts with his own rights.
    TIBCQuery query(ClientConnection());
    // A table name cannot be a query parameter, so it is put into the text after its check; the id
    // is bound. A count always yields one row, so the field can be read without testing for the
    // end.
    query.SetSQL(QStringLiteral("select count(1) as cnt from %1 where id_ = :ID").arg(CheckedTableName(ATableName)));
    query.ParamByName(QStringLiteral("ID")).SetAsLargeInt(AObjectId);
    query.Open();
    return query.Field(0).AsLargeInt() > 0;
}

// AQueryType decides what AQueryCondition means: 0 takes it as a class id, any other value as text
// to search for in AQueryFields. The dataset's SQL must use the alias B for its own rows and S for
// the class, since the conditions name them.
ROBinary TqzBaseInfoService::GetBaseInfoPrintData(const QString &ADataTableName, qint32 AQueryType,
                                                  const QVariant &AQueryCondition, const QString &AQueryFields)
{
    const bool goods = Internal::IsName(ADataTableName, "PRINT_GOODS");
    const bool materialFlow = Internal::IsName(ADataTableName, "PRINT_MATERIALFLOWCOMPANY");
    const std::unique_ptr<TDADataset> ds = NewClientDataSet(ADataTableName);
    // Keeps only the goods rows that are their own base goods. Both query types add it for goods,
    // with or without a search text.
    const QString baseGoods = QStringLiteral("B.ID_ = B.BASEGOODSID");
    TDAWhere &where = ds->Where();
    if (materialFlow)
        return StreamDataSets({ds.get()}); // every company; the other arguments do not apply
    if (AQueryType != 0) {
        const QVariant condition = DAVariant::FromRemote(AQueryCondition);
        const QString text = condition.isNull() ? QString() : condition.toString();
        // An empty or null text means no search: the fields are then not even checked, and all
        // rows are printed, apart from the goods condition.
        if (!text.isEmpty()) {
            // The field names come from the client: each must be a field of
            // the print dataset, searched in its rows' own table (B).
            const QStringList fields = TqzBaseInfoQueryHelper::BuildFieldList(AQueryFields);
            // All fields are checked before the first condition is added, because their names go
            // into the SQL as text. One unknown field ends the whole call with the error.
            for (const QString &field : fields) {
                if (!ds->FindField(field))
                    throw EqzError(QStringLiteral("查询字段 %1 不存在！").arg(field));
            }
            if (goods)
                where.AddText(baseGoods);
            // The bracket holds the alternatives together, apart from the goods condition. Fields
            // CODE_ and NAME_ with the text "ab" ask for rows where either contains "ab". Without
            // fields it is left out, as it would be empty.
            if (!fields.isEmpty()) {
                where.OpenBracket();
                for (const QString &field : fields)
                    where.AddCondition(QStringLiteral("B.") + field, TDAWhereOperator::Containing, text,
                                       TDAWhereJoin::Or);
                where.CloseBracket();
            }
        } else if (goods) {
            where.AddText(baseGoods);
        }
    } else {
        // A class prints with the classes below it, as its list shows them.
        const QVariant root = DAVariant::FromRemote(AQueryCondition);
        // A null root is kept apart because toLongLong would turn it into 0 and walk the tree from
        // class 0. Employees are classed by department, so their tree is read from DEPARTMENT and
        // that of the other datasets from SYSCLASSES.
        if (root.isNull())
            where.AddCondition(QStringLiteral("S.ID_"), TDAWhereOperator::Equal, root);
        else
            where.AddCondition(QStringLiteral("S.ID_"), TDAWhereOperator::In,
                               classAndBelow(Internal::IsName(ADataTableName, "PRINT_EMPLOYEE")
                                                 ? QStringLiteral("DEPARTMENT")
                                                 : QStringLiteral("SYSCLASSES"),
                                             root.toLongLong()));
        if (goods)
            where.AddText(baseGoods);
    }
    return StreamDataSets({ds.get()});
}

// Level by level down the parents; a class met again (a loop in the
// parents) is not followed twice.
QVariantList TqzBaseInfoService::classAndBelow(const QString &table, qint64 root)
{
    // The root is in the result from the start, even if it has no row or no children, so the list
    // is never empty. If 5 has the children 7 and 8, and 5 is also listed under 8, the second
    // query meets 5 again, adds nothing, and the result is 5, 7, 8.
    QList<qint64> found{root};
    QList<qint64> level{root};
    while (!level.isEmpty()) {
        QStringList ids;
        for (qint64 id : std::as_const(level))
            ids << QString::number(id);
        TIBCQuery query(Connection());
        // One query per level. The table goes into the text unchecked, so callers must pass a
        // fixed name, never one from the client; the ids are numbers.
        query.SetSQL(QStringLiteral("select id_ from %1 where parentid in (%2)").arg(table, ids.join(u',')));
        // Cleared only after its ids are in the SQL; from here it collects the next level, and
        // staying empty ends the loop.
        level.clear();
        for (query.Open(); !query.Eof(); query.Next()) {
            const qint64 child = query.Field(0).AsLargeInt();
            if (!found.contains(child)) {
                found << child;
                level << child;
            }
        }
    }
    QVariantList values;
    for (qint64 id : std::as_const(found))
        values << id;
    return values;
}

ROBinary TqzBaseInfoService::GetBaseInfoById(const QString &ALogicalName, qint64 AObjectId, const StringArray *)
{
    const std::unique_ptr<TDADataset> record =
        NewClientDataSet(Internal::IsName(ALogicalName, "Goods") ? QStringLiteral("GoodsWithPhoto") : ALogicalName);
    // Goods are read from a dataset of another name, but the key is id_ for every logical name.
    record->Where().AddCondition(QStringLiteral("id_"), TDAWhereOperator::Equal, AObjectId);
    record->Open();
    if (!Internal::IsName(ALogicalName, "Employees"))
        return StreamDataSets({record.get()});
    // An employee comes with the push-money plans of the session's shop.
    const std::unique_ptr<TDADataset> plans = NewDataSet(QStringLiteral("EMPLOYEEPUSHMONEYPLAN"));
    plans->Where()
        .AddCondition(QStringLiteral("A.EMPLOYEEID"), TDAWhereOperator::Equal, AObjectId)
        .AddCondition(QStringLiteral("B.SHOPID"), TDAWhereOperator::Equal, SessionShopId());
    plans->Open();
    // Employees yield two datasets in one stream, the record first and the plans second; a reader
    // has to expect that order. Other names yield one.
    return StreamDataSets({record.get(), plans.get()});
}

ROBinary TqzBaseInfoService::QueryAnyBaseInfo(const QString &ALogicalName, const QString &AQueryFields,
                                              const QString &AQueryStr, const QString &AWhereClause)
{
    // The helper builds and runs the query; the four arguments are handed on as they came.
    return ROBinary(QueryHelper().QueryAnyBaseInfo(ALogicalName, AQueryFields, AQueryStr, AWhereClause));
}

bool TqzBaseInfoService::BaseInfoObjectExistsByCode(const QString &AObjectCode, const QString &ATableName)
{
    const QString table = CheckedTableName(ATableName);
    // A code is looked for in the session's shop where the rows belong to
    // a shop; the goods, which every shop shares, have no shop of their own.
    TIBCQuery columns(Connection());
    // The system table has one row per column of a table, so the count is 1 or 0. The comparison
    // is exact: the table name must be spelled as the database stores it.
    columns.SetSQL(QStringLiteral("select count(*) from rdb$relation_fields where rdb$relation_name = :T "
                                  "and rdb$field_name = 'SHOP_ID'"));
    columns.ParamByName(QStringLiteral("T")).SetAsString(table);
    columns.Open();
    const bool ofAShop = columns.Field(0).AsLargeInt() > 0;
    columns.Close();
    TIBCQuery query(ClientConnection());
    // Both places are filled by a single arg call, so a percent sign in the first value is not
    // taken for the second place.
    query.SetSQL(QStringLiteral("select count(1) as cnt from %1 where code_ = :CODE%2")
                     .arg(table, ofAShop ? QStringLiteral(" and shop_id = :SHOPID") : QString()));
    query.ParamByName(QStringLiteral("CODE")).SetAsString(AObjectCode);
    // The same flag decides on the condition and its parameter: SHOPID may be set only when the
    // text contains it.
    if (ofAShop)
        query.ParamByName(QStringLiteral("SHOPID")).SetAsLargeInt(SessionShopId());
    query.Open();
    return query.Field(0).AsLargeInt() > 0;
}

ROBinary TqzBaseInfoService::GetValidateBaseInfo(const QString &ATableName, qint64 AObjectId)
{
    return ReadClientDataSet(ATableName, [&](TDADataset &ds) {
        TDAWhere &where = ds.Where();
        // The two financial datasets are looked up by their owner's id together with the session's
        // shop; all other names by their own id.
        if (Internal::IsName(ATableName, "PARTNERFINACIAL")) {
            where.AddCondition(QStringLiteral("Partner_Id"), TDAWhereOperator::Equal, AObjectId)
                .AddCondition(QStringLiteral("SHOP_ID"), TDAWhereOperator::Equal, SessionShopId());
        } else if (Internal::IsName(ATableName, "MATERIALFLOWFINACIAL")) {
            where.AddCondition(QStringLiteral("MATERIALFLOWCOMPANY_ID"), TDAWhereOperator::Equal, AObjectId)
                .AddCondition(QStringLiteral("SHOP_ID"), TDAWhereOperator::Equal, SessionShopId());
        } else {
            where.AddCondition(QStringLiteral("Id_"), TDAWhereOperator::Equal, AObjectId);
        }
    });
}

std::unique_ptr<CompanyReport> TqzBaseInfoService::GetCompanyReport()
{
    auto report = std::make_unique<CompanyReport>();
    const std::unique_ptr<TDADataset> ds = NewDataSet(QStringLiteral("P_COMPANYREPORT"));
    ds->Open();
    // Without a row the report goes back as constructed, so the caller never gets a null pointer.
    if (ds->Eof())
        return report;
    // Reads from the row the dataset stands on, which is the first; later rows are not looked at.
    // Counts and amounts alike are read as floating point.
    const auto total = [&](const char *column) { return ds->FieldByName(QLatin1String(column)).AsFloat(); };
    report->EmployeeTotal = total("EMPLOYEETOTAL");
    report->PartnerTotal = total("PARTNERTOTAL");
    report->StoreHouseTotal = total("STOREHOUSETOTAL");
    report->GoodsTotal = total("GOODSTOTAL");
    report->CashTotal = total("CASHTOTAL");
    report->CashBankTotal = total("CASHBANKTOTAL");
    report->ReceiveTotal = total("RECEIVETOTAL");
    report->PayTotal = total("PAYTOTAL");
    report->CostTotal = total("COSTTOTAL");
    report->ProfitTotal = total("PROFITTOTAL");
    return report;
}

double TqzBaseInfoService::GetNewPosIndex(const QString &ATableName)
{
    TIBCQuery query(ClientConnection());
    query.SetSQL(QStringLiteral("select max(posindex) from %1 where posindex is not null").arg(CheckedTableName(ATableName)));
    query.Open();
    // The maximum of no rows is null, so an empty table starts at 1. Positions may be fractions: a
    // maximum of 7.5 gives 8.5.
    return query.Field(0).IsNull() ? 1 : query.Field(0).AsFloat() + 1;
}
