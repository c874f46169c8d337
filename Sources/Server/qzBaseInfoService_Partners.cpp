// The base-information service's operations on partners (customers and
// vendors) with their financial rows per shop and their licences (BL, CL),
// factories with their licences (BL, CL, PL), and logistics companies with
// their financial rows per shop.

#include "qzBaseInfoService_Impl.h"

#include "qzBusinessOpened.h"
#include "qzExceptions.h"
#include "qzGuardedActions.h"

#include "DACommand.h"
#include "DADelta.h"
#include "DASchema.h"
#include "DATypes.h"
#include "IBCQuery.h"

#include <optional>

namespace {

using Op = TDAWhereOperator;

// The columns a partner search looks in, in this order.
const QStringList kPartnerSearchColumns = {
    QStringLiteral("Name_"),      QStringLiteral("Code_"),   QStringLiteral("PY_"),        QStringLiteral("Telephone1"),
    QStringLiteral("Telephone2"), QStringLiteral("Address"), QStringLiteral("MobilPhone"), QStringLiteral("Linkman")};

// The licences a party's row points to through <kind>ID.
const QStringList kPartnerLicences = {QStringLiteral("BL"), QStringLiteral("CL")};
const QStringList kFactoryLicences = {QStringLiteral("BL"), QStringLiteral("CL"), QStringLiteral("PL")};

// The ids of the licences of the kinds given that the party's row (dataset
// `party`, by id) points to through <kind>ID, in the order of the kinds; 0
// for none, and for a party that is not there.
QList<qint64> licenceIds(TqzSuperService &service, const QString &party, qint64 id, const QStringList &kinds)
{
    auto row = service.NewDataSet(party);
    row->Where().AddCondition(QStringLiteral("id_"), TDAWhereOperator::Equal, id);
    row->Open();
    QList<qint64> ids;
    for (const QString &kind : kinds)
        ids << (row->Eof() ? 0 : row->FieldByName(kind + QStringLiteral("ID")).AsLargeInt());
    return ids;
}

// The party's row and, after it, the rows of its licences.
std::vector<std::unique_ptr<TDADataset>> partyWithLicences(TqzSuperService &service, const QString &party, qint64 id,
                                                           const QStringList &kinds)
{
    const QList<qint64> ids = licenceIds(service, party, id, kinds);
    std::vector<std::unique_ptr<TDADataset>> datasets;
    datasets.push_back(service.NewDataSet(party));
    datasets.back()->Where().AddCondition(QStringLiteral("id_"), TDAWhereOperator::Equal, id);
    for (qsizetype i = 0; i < kinds.size(); ++i) {
        datasets.push_back(service.NewDataSet(kinds.at(i)));
        datasets.back()->Where().AddCondition(QStringLiteral("ID_"), TDAWhereOperator::Equal, ids.at(i));
    }
    return datasets;
}

QList<TDAAbstractDataset *> inOrder(const std::vector<std::unique_ptr<TDADataset>> &datasets)
{
    QList<TDAAbstractDataset *> list;
    for (const auto &dataset : datasets)
        list << dataset.get();
    return list;
}

} // namespace

ROBinary TqzBaseInfoService::GetPartnerFinancialData(qint64 APartnerId, qint64 AShopId)
{
    auto financial = NewDataSet(QStringLiteral("PartnerFinacial"));
    if (APartnerId > 0)
        financial->Where().AddCondition(QStringLiteral("Partner_Id"), Op::Equal, APartnerId);
    financial->Where().AddCondition(QStringLiteral("Shop_Id"), Op::Equal, AShopId);
    return StreamDataSets({financial.get()});
}

ROBinary TqzBaseInfoService::GetPartnerByClassId(qint64 APartnerClassId)
{
    auto partners = NewDataSet(QStringLiteral("Partner"));
    TDAWhere &where = partners->Where();
    if (APartnerClassId < 0) {
        // A negative class stands for the partners without a class.
        where.OpenBracket()
            .AddCondition(QStringLiteral("PartnerClass_id"), Op::IsNull)
            .AddCondition(QStringLiteral("PartnerClass_id"), Op::Equal, APartnerClassId, TDAWhereJoin::Or)
            .CloseBracket();
    } else {
        where.AddCondition(QStringLiteral("PartnerClass_id"), Op::Equal, APartnerClassId);
    }
    return StreamDataSets({partners.get()});
}

QList<TqzBaseInfoService::PartnerOpening> TqzBaseInfoService::TakePartnerOpenings(const QList<TDADelta *> &deltas,
                                                                               bool booksOpened)
{
    // The financial rows of partners and of logistics companies.
    const QString receive = QStringLiteral("INIRECIEVE"), pay = QStringLiteral("INIPAY"),
                  remain = QStringLiteral("INIREMAIN");
    QList<PartnerOpening> openings;
    for (TDADelta *delta : deltas) {
        const TDASchemaDataTable *definition = CheckedSchema().FindDataset(delta->LogicalName());
        const QString table = definition ? definition->TargetTable.trimmed().toUpper() : QString();
        if (table != QLatin1String("PARTNERFINACIAL") && table != QLatin1String("MATERIALFLOWFINACIAL"))
            continue;
        for (int i = 0; i < delta->Count(); ++i) {
            const TDAChangeType type = delta->Change(i).ChangeType;
            if (type == TDAChangeType::Delete)
                continue;
            const auto sent = [&](const QString &field) {
                if (!delta->HasField(field))
                    return false;
                const QVariant value = delta->NewValue(i, field);
                return type == TDAChangeType::Insert ? !TDAValue::IsNull(value) && value.toDouble() != 0
                                                     : !TDAValue::Equal(value, delta->OldValue(i, field));
            };
            if (!sent(receive) && !sent(pay) && !sent(remain))
                continue;
            // Once the books are open their openings are closed: amounts no
            // account holds would part the party's balance from the
            // ledger's. Who may not enter openings at all hears that first.
            if (booksOpened) {
                RequirePermit(qzGuardedActions::IniPartnerAccount);
                throw EqzError(table == QLatin1String("PARTNERFINACIAL")
                                   ? QStringLiteral("本账套已经开账，不能再修改往来单位的期初应收应付！")
                                   : QStringLiteral("本账套已经开账，不能再修改物流公司的期初应收应付！"));
            }
            // The row as the change leaves it: its key, and the amount it
            // keeps where the change sets only the other.
            PartnerOpening opening;
            const QVariant id = delta->HasField(QStringLiteral("ID_")) ? delta->NewValue(i, QStringLiteral("ID_")) : QVariant();
            if (TDAValue::IsNull(id))
                throw EqzError(QStringLiteral("往来单位的期初应收应付没有编号，不能保存！"));
            double stored[2] = {0, 0};
            if (type == TDAChangeType::Update) {
                TIBCQuery row(Connection());
                row.SetSQL(QStringLiteral("SELECT INIRECIEVE, INIPAY FROM %1 WHERE ID_ = :ID").arg(table));
                row.ParamByName(QStringLiteral("ID")).SetAsLargeInt(delta->OldValue(i, QStringLiteral("ID_")).toLongLong());
                row.Open();
                if (!row.Eof()) {
                    stored[0] = row.Field(0).AsFloat();
                    stored[1] = row.Field(1).AsFloat();
                }
                row.Close();
            }
            opening.table = table;
            opening.rowId = id.toLongLong();
            opening.receive = sent(receive) ? delta->NewValue(i, receive).toDouble() : stored[0];
            opening.pay = sent(pay) ? delta->NewValue(i, pay).toDouble() : stored[1];
            openings << opening;
            for (const QString &field : {receive, pay, remain}) {
                if (!delta->HasField(field))
                    continue;
                delta->SetNewValue(i, field, type == TDAChangeType::Insert ? QVariant() : delta->OldValue(i, field));
            }
        }
    }
    return openings;
}

void TqzBaseInfoService::WritePartnerOpenings(const QList<PartnerOpening> &openings)
{
    if (!openings.isEmpty())
        RequirePermit(qzGuardedActions::IniPartnerAccount);
    for (const PartnerOpening &opening : openings) {
        TIBCQuery write(Connection());
        write.SetSQL(QStringLiteral("UPDATE %1 SET INIRECIEVE = :RECEIVE, INIPAY = :PAY WHERE ID_ = :ID").arg(opening.table));
        write.ParamByName(QStringLiteral("RECEIVE")).SetAsFloat(opening.receive);
        write.ParamByName(QStringLiteral("PAY")).SetAsFloat(opening.pay);
        write.ParamByName(QStringLiteral("ID")).SetAsLargeInt(opening.rowId);
        write.ExecSQL();
    }
}

void TqzBaseInfoService::SavePartner(const ROBinary &ADeltas)
{
    // Until the business of the session's shop is opened, the partners'
    // opening amounts make the opening amounts of the shop's partner
    // accounts; afterwards they are refused, as opening stock is.
    const bool opened = businessOpened(Connection(), SessionShopId());

    TqzSaveOptions save{.errorPrefix = QStringLiteral("保存往来单位信息发生错误!"),
                        .announce = {QStringLiteral("Partner")}};
    // The opening amounts the rows carry are the books' start: they are
    // taken out of the rows, which are written with the client's rights,
    // and written by this save itself once it has found the administrator
    // or a user with the permit of "往来单位期初".
    QList<PartnerOpening> openings;
    save.prepare = [&](const QList<TDADelta *> &deltas) { openings = TakePartnerOpenings(deltas, opened); };
    save.then = [&] {
        WritePartnerOpenings(openings);
        if (!opened) {
            TDACommand recalc(Connection(),
                              CheckedSchema().CommandByName(QStringLiteral("P_INI_PARTNERACCOUNT_RECALC")));
            recalc.ParamByName(QStringLiteral("AShopId")).SetValue(SessionShopId());
            recalc.Execute();
        }
    };
    // Every such save rewrites the shop's two opening accounts.
    if (!opened)
        save.turn = QStringLiteral("PartnerOpeningAccounts");
    // The licences first: the partner points to them.
    ApplyDeltas(
        ADeltas,
        {QStringLiteral("BL"), QStringLiteral("CL"), QStringLiteral("Partner"), QStringLiteral("PartnerFinacial")},
        save);
}

void TqzBaseInfoService::SaveFactory(const ROBinary &ADeltas)
{
    ApplyDeltas(ADeltas, {QStringLiteral("BL"), QStringLiteral("CL"), QStringLiteral("PL"), QStringLiteral("Factory")},
                {.errorPrefix = QStringLiteral("保存厂商信息发生错误!"), .announce = {QStringLiteral("Factory")}});
}

void TqzBaseInfoService::SaveMaterialFlowCompany(const ROBinary &ADeltas)
{
    // The opening amounts as a partner's (SavePartner): written by the
    // save itself, and refused once the shop's business is opened.
    const bool opened = businessOpened(Connection(), SessionShopId());
    QList<PartnerOpening> openings;
    ApplyDeltas(ADeltas, {QStringLiteral("MaterialFlowCompany"), QStringLiteral("MaterialFlowFinacial")},
                {.then = [&] { WritePartnerOpenings(openings); },
                 .errorPrefix = QStringLiteral("保存物流公司信息发生错误!"),
                 .announce = {QStringLiteral("MaterialFlowCompany")},
                 .prepare = [&](const QList<TDADelta *> &deltas) { openings = TakePartnerOpenings(deltas, opened); }});
}

void TqzBaseInfoService::GetPartnerFinanceInfo(qint64 APartnerId, qint64 AShopId, ROCurrency &AReceive,
                                               ROCurrency &APay, ROCurrency &ARemain)
{
    auto financial = NewDataSet(QStringLiteral("PARTNERFINACIAL"));
    financial->Where()
        .AddCondition(QStringLiteral("partner_id"), Op::Equal, APartnerId)
        .AddCondition(QStringLiteral("shop_id"), Op::Equal, AShopId);
    financial->Open();
    const auto amount = [&](const char *field) {
        return financial->Eof() ? ROCurrency{}
                                : ROCurrency::fromRaw(financial->FieldByName(QLatin1String(field)).AsCurrency());
    };
    AReceive = amount("Recieve");
    APay = amount("Pay");
    ARemain = amount("Remain");
}

ROBinary TqzBaseInfoService::QueryPartner(const QString &AQueryStr)
{
    auto partners = NewDataSet(QStringLiteral("Partner"));
    if (!AQueryStr.trimmed().isEmpty()) {
        TDAWhere &where = partners->Where();
        where.OpenBracket();
        for (const QString &column : kPartnerSearchColumns)
            where.AddCondition(column, Op::Containing, AQueryStr, TDAWhereJoin::Or);
        where.CloseBracket();
    }
    return StreamDataSets({partners.get()});
}

ROBinary TqzBaseInfoService::GetPartnerInfoById(qint64 APartnerId, const StringArray *)
{
    auto datasets = partyWithLicences(*this, QStringLiteral("Partner"), APartnerId, kPartnerLicences);
    // The partner, its financial rows, then its licences.
    auto financial = NewDataSet(QStringLiteral("PartnerFinacial"));
    financial->Where().AddCondition(QStringLiteral("PARTNER_ID"), Op::Equal, APartnerId);
    QList<TDAAbstractDataset *> list = inOrder(datasets);
    list.insert(1, financial.get());
    return StreamDataSets(list);
}

ROBinary TqzBaseInfoService::GetFactoryInfoById(qint64 AFactoryId, const StringArray *)
{
    return StreamDataSets(inOrder(partyWithLicences(*this, QStringLiteral("Factory"), AFactoryId, kFactoryLicences)));
}

ROBinary TqzBaseInfoService::GetMaterialFlowCompanyInfoById(qint64 AMaterialFlowCompanyId, const StringArray *)
{
    auto company = NewDataSet(QStringLiteral("MaterialFlowCompany"));
    company->Where().AddCondition(QStringLiteral("id_"), Op::Equal, AMaterialFlowCompanyId);
    auto financial = NewDataSet(QStringLiteral("MATERIALFLOWFINACIAL"));
    financial->Where().AddCondition(QStringLiteral("MATERIALFLOWCOMPANY_ID"), Op::Equal, AMaterialFlowCompanyId);
    return StreamDataSets({company.get(), financial.get()});
}

void TqzBaseInfoService::DeletePartner(qint64 APartnerId)
{
    RunInTransaction(
        [&] {
            // Its amounts are the books': a partner that has some stays
            // (the profile keeps one that bills name).
            QString used;
            if (!CanDeletePartner(APartnerId, used))
                throw EqzError(used);
            const TqzClientRights rights(Connection(), SessionUserId());
            // The partner's financial rows of every shop go with it.
            TDACommand financial(Connection(), CheckedSchema().CommandByName(QStringLiteral("DeletePartnerFinancial")));
            financial.ParamByName(QStringLiteral("APARTNER_ID")).SetValue(APartnerId);
            financial.Execute();
            DeletePartyWithLicences(QStringLiteral("Partner"), APartnerId, kPartnerLicences);
        },
        QStringLiteral("删除往来单位信息发生错误!"));
    AnnounceDeleted(QStringLiteral("Partner"), APartnerId);
}

void TqzBaseInfoService::DeleteFactory(qint64 AFactoryId)
{
    RunInTransaction(
        [&] {
            const TqzClientRights rights(Connection(), SessionUserId());
            DeletePartyWithLicences(QStringLiteral("Factory"), AFactoryId, kFactoryLicences);
        },
                     QStringLiteral("删除厂商信息发生错误!"));
    AnnounceDeleted(QStringLiteral("Factory"), AFactoryId);
}

void TqzBaseInfoService::DeleteMaterialFlowCompany(qint64 AMaterialFlowCompanyId)
{
    RunInTransaction(
        [&] {
            const TqzClientRights rights(Connection(), SessionUserId());
            // The company's financial rows of every shop go with it, as a
            // partner's do, whether or not the profile cascades the deletion.
            TIBCQuery financial(Connection());
            financial.SetSQL(QStringLiteral("delete from MaterialFlowFinacial where MaterialFlowCompany_Id = ?"));
            financial.Param(0).SetAsLargeInt(AMaterialFlowCompanyId);
            financial.ExecSQL();
            DeleteById(QStringLiteral("MaterialFlowCompany"), AMaterialFlowCompanyId);
        },
        QStringLiteral("删除物流公司信息发生错误!"));
    AnnounceDeleted(QStringLiteral("MaterialFlowCompany"), AMaterialFlowCompanyId);
}

bool TqzBaseInfoService::CanDeletePartner(qint64 APartnerId, QString &AMessageText)
{
    AMessageText.clear();
    auto financial = NewDataSet(QStringLiteral("PARTNERFINACIAL"));
    financial->Where().AddCondition(QStringLiteral("Partner_Id"), Op::Equal, APartnerId);
    // Deleting a partner deletes its financial rows of every shop, so an
    // amount left in any shop keeps it, not only one in the first row.
    static const std::pair<const char *, const char *> kAmounts[] = {
        {"IniRecieve", "期初应收款"}, {"IniPay", "期初应付款"}, {"Recieve", "累计应收款"}, {"Pay", "累计应付款"}};
    for (financial->Open(); !financial->Eof(); financial->Next()) {
        for (const auto &[field, label] : kAmounts) {
            if (financial->FieldByName(QLatin1String(field)).AsCurrency() > 0) {
                AMessageText =
                    QStringLiteral("当前往来单位的%1大于0,不能删除此往来单位！").arg(QString::fromUtf8(label));
                return false;
            }
        }
    }
    return true;
}

bool TqzBaseInfoService::CanDeleteFactory(qint64, QString &AMessageText)
{
    AMessageText.clear();
    return true;
}

bool TqzBaseInfoService::CanDeleteMaterialFlowCompany(qint64, QString &AMessageText)
{
    AMessageText.clear();
    return true;
}

// --- What the operations share --------------------------------------------------

void TqzBaseInfoService::DeleteById(const QString &table, qint64 id)
{
    if (id <= 0)
        return;
    TIBCQuery remove(Connection());
    remove.SetSQL(QStringLiteral("delete from %1 where id_ = ?").arg(table));
    remove.Param(0).SetAsLargeInt(id);
    remove.ExecSQL();
}

void TqzBaseInfoService::DeletePartyWithLicences(const QString &party, qint64 id, const QStringList &licences)
{
    // The party first: a licence may not go while a row points to it.
    const QList<qint64> ids = licenceIds(*this, party, id, licences);
    DeleteById(party, id);
    for (qsizetype i = 0; i < licences.size(); ++i)
        DeleteById(licences.at(i), ids.at(i));
}

void TqzBaseInfoService::DeleteAndAnnounce(const QString &table, qint64 id, const QString &errorPrefix, bool asClient)
{
    RunInTransaction(
        [&] {
            std::optional<TqzClientRights> rights;
            if (asClient)
                rights.emplace(Connection(), SessionUserId());
            DeleteById(table, id);
        },
        errorPrefix);
    AnnounceDeleted(table, id);
}
