// Partners, factories and logistics companies through the base-information
// service over 127.0.0.1, on copies of the demo profile: saves of all of a
// party's tables in one transaction, deletions with the party's licences
// and financial rows, the deletion check and the reads.

#include "BaseInfoPartiesFixture.h"

#include <functional>

using namespace PartiesTest;

namespace {

// Parties are saved, deleted, checked and read through Service(), and what came of a change is
// then read straight from the test's database with Count and Value, so the service's own answer is
// not the only evidence. Licence and FinancialInsert build deltas that more than one test needs,
// and Deltas packs them into the single argument of a save. ReferenceLicences has to run before
// the call under test, because its foreign keys turn a wrong order of writes or deletions into a
// failure. The notice lists are compared whole, so one more announcing call in a test changes what
// it must expect.
const TDAFieldDef kBlId(QStringLiteral("BLID"), TDADataType::LargeInt);
const TDAFieldDef kClId(QStringLiteral("CLID"), TDADataType::LargeInt);

// The kind is also the table name: BL, CL or PL. ID_ is not in the field list although the insert
// sets it, so the key column is left to NewDelta.
TDADelta Licence(const QString &kind, qint64 id, const QString &code)
{
    TDADelta delta = NewDelta(kind, {kCode});
    delta.AddInsert({{QStringLiteral("ID_"), id}, {QStringLiteral("CODE_"), code}});
    return delta;
}

// Builds one financial row for a partner in a shop. The amounts default to zero, so a test that
// only needs a colliding row passes three arguments. The delta carries no INIREMAIN, so whatever
// that column holds later did not come from the client: 300 and 100 must become 200 on the
// server's side.
TDADelta FinancialInsert(qint64 id, qint64 partner, qint64 shop, double iniRecieve = 0, double iniPay = 0)
{
    TDADelta delta = NewDelta(QStringLiteral("PartnerFinacial"), {kShopId, kPartnerId, kIniRecieve, kIniPay});
    delta.AddInsert({{QStringLiteral("ID_"), id},
                     {QStringLiteral("SHOP_ID"), shop},
                     {QStringLiteral("PARTNER_ID"), partner},
                     {QStringLiteral("INIRECIEVE"), iniRecieve},
                     {QStringLiteral("INIPAY"), iniPay}});
    return delta;
}

// Adds to Profile what these tests share. The extra constraints are asked for test by test; the
// test about failing saves and deletions does without them and uses triggers instead.
class PartnerOperations : public Profile
{
protected:
    // A partner's and a factory's licences become real references, so that
    // a party written before its licences, or a licence deleted before the
    // party, fails.
    void ReferenceLicences()
    {
        // Both names are filled in by one arg call, so PARTNER with BL gives FK_TEST_PARTNER_BL on
        // the column BLID. Two owners times two kinds make four constraints.
        for (const char *owner : {"PARTNER", "FACTORY"})
            for (const char *kind : {"BL", "CL"})
                Exec(
                    QStringLiteral("alter table %1 add constraint FK_TEST_%1_%2 foreign key (%2ID) references %2 (ID_)")
                        .arg(QLatin1String(owner), QLatin1String(kind)));
        // PL stands outside the loop because only the factory gets this reference; the partner
        // read further down answers no PL dataset either.
        Exec(QStringLiteral(
            "alter table FACTORY add constraint FK_TEST_FACTORY_PL foreign key (PLID) references PL (ID_)"));
    }
    // Reads the opening debit of account 1131 in shop 2, the shop whose financial rows the saving
    // tests write. The query is bound to that shop, so a test that saves for another one needs its
    // own query.
    double Opening1131()
    {
        return Value(QStringLiteral("select inidebit from account where code_ = '1131' and shop_id = 2")).toDouble();
    }
};

// The partner refers to licences that arrive later in the same call. With the foreign keys in
// place the save can only succeed if the server writes BL and CL first, whatever the order of the
// stream.
TEST_F(PartnerOperations, SavePartnerWritesLicencesBeforeThePartnerStampsAndRecalculatesTheOpeningAccounts)
{
    ReferenceLicences();
    // Taken before the save, because the check below is on the growth of the account and not on a
    // fixed amount.
    const double opening = Opening1131();

    TDADelta partner = NewDelta(QStringLiteral("Partner"), {kName, kCode, kBlId, kClId});
    partner.AddInsert({{QStringLiteral("ID_"), 20001},
                       {QStringLiteral("NAME_"), QStringLiteral("新华超市")},
                       {QStringLiteral("CODE_"), QStringLiteral("K900")},
                       {QStringLiteral("BLID"), 20011},
                       {QStringLiteral("CLID"), 20012}});
    // The client writes the partner's deltas in its own order.
    Service().SavePartner(Deltas({partner, FinancialInsert(20002, 20001, 2, 300, 100),
                                  Licence(QStringLiteral("BL"), 20011, QStringLiteral("BL-900")),
                                  Licence(QStringLiteral("CL"), 20012, QStringLiteral("CL-900"))}));

    // CD_ and MD_ are not among the delta's fields, so values in them were filled in on the
    // server's side.
    EXPECT_EQ(
        Count(QStringLiteral("select count(*) from partner where id_ = 20001 and cd_ is not null and md_ is not null")),
        1);
    EXPECT_EQ(Value(QStringLiteral("select code_ from bl where id_ = 20011")).toString(), QStringLiteral("BL-900"));
    EXPECT_EQ(Value(QStringLiteral("select code_ from cl where id_ = 20012")).toString(), QStringLiteral("CL-900"));
    // The business is not opened: the opening amounts were recalculated.
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("select iniremain from partnerfinacial where id_ = 20002")).toDouble(), 200);
    // The account grows by the receivable of 300 alone; the payable of 100 lowers INIREMAIN to 200
    // but leaves 1131 as it is.
    EXPECT_DOUBLE_EQ(Opening1131(), opening + 300);
    // A save is announced with -1 in place of an id, and once for the party although four deltas
    // were saved. Both users get it.
    const QStringList notice = {QStringLiteral("Partner:-1")};
    EXPECT_EQ(clerk->NoticeTexts(), notice);
    EXPECT_EQ(admin->NoticeTexts(), notice);
}

// Until the business opens a partner's opening amounts make its opening
// remain and the opening of 1131; afterwards they are refused, since no
// account would hold them, and the row keeps what it had.
TEST_F(PartnerOperations, AFinancialDeltaAloneIsSavedAndRecalculatedOnlyUntilTheBusinessOpens)
{
    // The unopened pass has to come first: its 40 is the amount that the check after the loop
    // still finds in 1131.
    for (const bool opened : {false, true}) {
        SCOPED_TRACE(opened ? "opened" : "not opened");
        Exec(QStringLiteral("update sysconfig set curvalue = ? where name_ = 'BusinessOpened'"),
             {opened ? QStringLiteral("1") : QStringLiteral("0")});
        // Each pass has a row of its own, so the refused one starts at 0 and cannot be mistaken
        // for the 40 saved before.
        const qint64 id = opened ? 10854 : 10853;
        TDADelta financial = NewDelta(QStringLiteral("PartnerFinacial"), {kIniRecieve});
        // The old values come first, then the new ones: 0 becomes 40. No partner delta goes with
        // it, so the service has to accept a stream with the financial table alone.
        financial.AddUpdate({{QStringLiteral("ID_"), id}, {QStringLiteral("INIRECIEVE"), 0.0}},
                            {{QStringLiteral("ID_"), id}, {QStringLiteral("INIRECIEVE"), 40.0}});
        // The refusal is compared whole: the operation's own prefix followed directly by the
        // cause.
        if (opened)
            EXPECT_EQ(RemoteRefusal([&] { Service().SavePartner(Deltas({financial})); }),
                      QStringLiteral("保存往来单位信息发生错误!本账套已经开账，不能再修改往来单位的期初应收应付！"));
        else
            Service().SavePartner(Deltas({financial}));
        EXPECT_DOUBLE_EQ(Value(QStringLiteral("select inirecieve from partnerfinacial where id_ = ?"), {id}).toDouble(),
                         opened ? 0 : 40);
        // INIREMAIN is not in the delta. With nothing payable it follows the receivable, 40 - 0 =
        // 40, and stays 0 where the save was refused.
        EXPECT_DOUBLE_EQ(Value(QStringLiteral("select iniremain from partnerfinacial where id_ = ?"), {id}).toDouble(),
                         opened ? 0 : 40);
    }
    // Only the first pass counts; had the refused 40 reached the account too, it would hold 80.
    EXPECT_DOUBLE_EQ(Opening1131(), 40);
}

// Both saves get the referring row ahead of the row it refers to, the factory before its licences
// and the balance before its company, so success depends on the server's own order of tables.
TEST_F(PartnerOperations, SaveFactoryAndLogisticsCompanySaveAllTheirTables)
{
    ReferenceLicences();
    // CLID is left out, so this factory is saved with two of its three possible licences.
    TDADelta factory =
        NewDelta(QStringLiteral("Factory"), {kName, kBlId, TDAFieldDef(QStringLiteral("PLID"), TDADataType::LargeInt)});
    factory.AddInsert({{QStringLiteral("ID_"), 20201},
                       {QStringLiteral("NAME_"), QStringLiteral("南方食品厂")},
                       {QStringLiteral("BLID"), 20211},
                       {QStringLiteral("PLID"), 20213}});
    Service().SaveFactory(Deltas({factory, Licence(QStringLiteral("PL"), 20213, QStringLiteral("SC-1")),
                                  Licence(QStringLiteral("BL"), 20211, QStringLiteral("BL-1"))}));
    // The inner joins drop the factory if either licence row is missing or not linked, so a count
    // of 1 proves three rows at once.
    EXPECT_EQ(
        Count(QStringLiteral("select count(*) from factory f join bl on bl.id_ = f.blid join pl on pl.id_ = f.plid "
                             "where f.id_ = 20201")),
        1);

    TDADelta company = NewDelta(QStringLiteral("MaterialFlowCompany"), {kName});
    company.AddInsert({{QStringLiteral("ID_"), 20301}, {QStringLiteral("NAME_"), QStringLiteral("飞达快运")}});
    // MATERIALFLOWCOMPANY_ID points to 20301, which exists only through the other delta of the
    // same call.
    TDADelta balance =
        NewDelta(QStringLiteral("MaterialFlowFinacial"),
                 {kShopId, TDAFieldDef(QStringLiteral("MATERIALFLOWCOMPANY_ID"), TDADataType::LargeInt)});
    balance.AddInsert({{QStringLiteral("ID_"), 20302},
                       {QStringLiteral("SHOP_ID"), 2},
                       {QStringLiteral("MATERIALFLOWCOMPANY_ID"), 20301}});
    Service().SaveMaterialFlowCompany(Deltas({balance, company}));
    EXPECT_EQ(Count(QStringLiteral("select count(*) from materialflowfinacial where materialflowcompany_id = 20301")),
              1);

    EXPECT_EQ(clerk->NoticeTexts(), (QStringList{QStringLiteral("Factory:-1"), QStringLiteral("MaterialFlowCompany:-1")}));
}

// The foreign keys demand the opposite order to a save: the partner has to go before the licences
// it points to.
TEST_F(PartnerOperations, DeletePartnerRemovesItsFinancialRowsOfEveryShopAndItsLicences)
{
    ReferenceLicences();
    // The demo's supplier 10801 has licences 16101 and 16102 and a row in
    // shop 2; it gets one in another shop too.
    Exec(QStringLiteral("insert into partnerfinacial (id_, shop_id, partner_id, inipay) values (20101, 3, 10801, 0)"));
    Service().DeletePartner(10801);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from partner where id_ = 10801")), 0);
    // Zero covers both shops, the demo's row in shop 2 and the one added for shop 3.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from partnerfinacial where partner_id = 10801")), 0);
    // The call names only the partner, and its row holds the licence ids, so they have to be known
    // before that row is deleted.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from bl where id_ = 16101")), 0);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from cl where id_ = 16102")), 0);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from bl where id_ = 16111")), 1) << "the factory's licence stays";

    // A partner that is not there deletes nothing and is still announced.
    Service().DeletePartner(999999);
    // Deletions are announced with the party's id, where saves send -1.
    EXPECT_EQ(clerk->NoticeTexts(), (QStringList{QStringLiteral("Partner:10801"), QStringLiteral("Partner:999999")}));
}

TEST_F(PartnerOperations, DeleteFactoryAndLogisticsCompanyTakeTheirRowsWithThem)
{
    ReferenceLicences();
    // Even where the profile does not cascade the deletion, the company's
    // financial rows of every shop go with it.
    Exec(QStringLiteral("alter table MATERIALFLOWFINACIAL drop constraint FK_MATERIALFLOWFINACIAL_COMPANY"));
    // With the constraint dropped, the removal of this row is left to the service, and shop 3
    // shows that the deletion is not bound to one shop.
    Exec(QStringLiteral(
        "insert into materialflowfinacial (id_, shop_id, materialflowcompany_id) values (20401, 3, 10901)"));

    Service().DeleteFactory(10601);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from factory where id_ = 10601")), 0);
    // The three counts are added up; none can be negative, so a sum of 0 means that each licence
    // is gone.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from bl where id_ = 16111"))
                  + Count(QStringLiteral("select count(*) from cl where id_ = 16112"))
                  + Count(QStringLiteral("select count(*) from pl where id_ = 16113")),
              0);

    Service().DeleteMaterialFlowCompany(10901);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from materialflowcompany where id_ = 10901")), 0);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from materialflowfinacial where materialflowcompany_id = 10901")),
              0);

    EXPECT_EQ(clerk->NoticeTexts(),
              (QStringList{QStringLiteral("Factory:10601"), QStringLiteral("MaterialFlowCompany:10901")}));
    // The old text shows that the check clears the message itself when it answers true. Both ids
    // were deleted above, so the checks also cover parties that no longer exist.
    QString message = QStringLiteral("old");
    EXPECT_TRUE(Service().CanDeleteFactory(10601, message));
    EXPECT_TRUE(message.isEmpty());
    message = QStringLiteral("old");
    EXPECT_TRUE(Service().CanDeleteMaterialFlowCompany(10901, message));
    EXPECT_TRUE(message.isEmpty());
}

// Runs eight failing calls from one table. The saves fail on their data and the deletions on
// triggers. Afterwards the case's query has to give 1, and that one check serves both rows that
// must stay and rows that must not appear.
TEST_F(PartnerOperations, FailedSavesAndDeletionsUndoEverythingAnnounceNothingAndSayWhatFailed)
{
    // Rows the profile refuses to let go.
    for (const char *table : {"CL", "PL", "MATERIALFLOWCOMPANY", "VIPCARDCLASS", "VIPCARD"})
        Exec(QStringLiteral("create trigger T_TEST_KEEP_%1 for %1 before delete as begin "
                            "exception E_QZ_ERROR '此行不能删除'; end")
                 .arg(QLatin1String(table)));
    // Licences are written before the factory, so PL 20513 is already in when this row fails and
    // has to be taken back.
    TDADelta nameless = NewDelta(QStringLiteral("Factory"), {kName});
    nameless.AddInsert({{QStringLiteral("ID_"), 20501}}); // NAME_ is required
    // This company is valid by itself; it is there to be undone when the financial delta sent with
    // it fails.
    TDADelta company = NewDelta(QStringLiteral("MaterialFlowCompany"), {kName});
    company.AddInsert({{QStringLiteral("ID_"), 20601}, {QStringLiteral("NAME_"), QStringLiteral("新物流")}});
    TDADelta twice = NewDelta(QStringLiteral("MaterialFlowFinacial"),
                              {kShopId, TDAFieldDef(QStringLiteral("MATERIALFLOWCOMPANY_ID"), TDADataType::LargeInt)});
    twice.AddInsert({{QStringLiteral("ID_"), 20602},
                     {QStringLiteral("SHOP_ID"), 2},
                     {QStringLiteral("MATERIALFLOWCOMPANY_ID"), 10901}}); // the company has a row in shop 2

    struct Case
    {
        const char *prefix;
        // The calls capture the deltas above by reference, so they may only run while this test
        // body does.
        std::function<void()> call;
        // The insert cases select count(*) + 1: no row left gives 0 + 1 = 1, a row left behind
        // gives 2.
        const char *untouched; // a count that the failure must leave at 1
    };
    // PARTNER, FACTORY and BL have no trigger, so deleting 10801 or 10601 fails at another table
    // of the party, and the rows asked for must still be there afterwards.
    const Case cases[] = {
        {"保存往来单位信息发生错误!",
         [&] {
             Service().SavePartner(Deltas({Licence(QStringLiteral("BL"), 20511, QStringLiteral("X")),
                                           FinancialInsert(20512, 10801, 2)})); // 10801 has a row in shop 2
         },
         "select count(*) + 1 from bl where id_ = 20511"},
        {"保存厂商信息发生错误!",
         [&] {
             Service().SaveFactory(Deltas({nameless, Licence(QStringLiteral("PL"), 20513, QStringLiteral("X"))}));
         },
         "select count(*) + 1 from pl where id_ = 20513"},
        {"保存物流公司信息发生错误!",
         [&] {
             Service().SaveMaterialFlowCompany(Deltas({company, twice}));
         },
         "select count(*) + 1 from materialflowcompany where id_ = 20601"},
        {"删除往来单位信息发生错误!", [&] { Service().DeletePartner(10801); },
         "select count(*) from partnerfinacial where partner_id = 10801"},
        {"删除厂商信息发生错误!", [&] { Service().DeleteFactory(10601); },
         "select count(*) from factory f join bl on bl.id_ = f.blid where f.id_ = 10601"},
        {"删除物流公司信息发生错误!", [&] { Service().DeleteMaterialFlowCompany(10901); },
         "select count(*) from materialflowfinacial where materialflowcompany_id = 10901"},
        {"删除VIP卡类型发生错误!", [&] { Service().DeleteVipCardType(12201); },
         "select count(*) from vipcardclass where id_ = 12201"},
        {"删除VIP卡发生错误!", [&] { Service().DeleteVip(12301); }, "select count(*) from vipcard where id_ = 12301"},
    };
    for (const Case &c : cases) {
        const QString prefix = QString::fromUtf8(c.prefix);
        SCOPED_TRACE(prefix.toStdString());
        const QString refused = RemoteRefusal(c.call);
        EXPECT_TRUE(refused.startsWith(prefix)) << refused.toStdString();
        // At least six characters have to follow the prefix, so a bare prefix without a cause
        // fails.
        EXPECT_GT(refused.size(), prefix.size() + 5) << "the failing step's message follows";
        EXPECT_EQ(Count(QString::fromUtf8(c.untouched)), 1);
    }
    // Index 3 is DeletePartner, run a second time. It can fail the same way again because the
    // first failure left its rows in place; the trigger's own text has to reach the client.
    EXPECT_TRUE(RemoteRefusal(cases[3].call).contains(QStringLiteral("此行不能删除")));
    // Nine refused calls, and not one notice.
    EXPECT_EQ(clerk->NoticeTexts(), QStringList());
}

// Opening receivable is looked at before opening payable, and both before the accumulated amounts;
// the first above zero gives its label to the message. With 1, 2, 3, 4 that is 期初应收款, and with the
// first at 0 it is 期初应付款.
TEST_F(PartnerOperations, CanDeletePartnerNamesTheFirstAmountAboveZero)
{
    struct Case
    {
        double iniRecieve, iniPay, recieve, pay;
        const char *label; // none: the partner may go
    };
    // Negative amounts do not hold a partner back, while 0.01 is enough to do so.
    const Case cases[] = {
        {0, 0, 0, 0, nullptr},      {-3, -1, 0, -0.5, nullptr}, {0, 0, 5, 0, "累计应收款"},
        {1, 2, 3, 4, "期初应收款"}, {0, 2, 3, 4, "期初应付款"}, {0, 0, 0, 0.01, "累计应付款"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label ? c.label : "none");
        // Sets the four amounts in each pass, so nothing is carried over from the case before.
        Exec(QStringLiteral(
                 "update partnerfinacial set inirecieve = ?, inipay = ?, recieve = ?, pay = ? where id_ = 10853"),
             {c.iniRecieve, c.iniPay, c.recieve, c.pay});
        QString message = QStringLiteral("old");
        // The label doubles as the expected answer: null means true.
        EXPECT_EQ(Service().CanDeletePartner(10803, message), c.label == nullptr);
        EXPECT_EQ(message,
                  c.label ? QStringLiteral("当前往来单位的%1大于0,不能删除此往来单位！").arg(QString::fromUtf8(c.label))
                          : QString());
    }

    // A partner without financial rows may go; one with an amount in any
    // shop may not, since deleting it deletes the rows of every shop.
    QString message;
    EXPECT_TRUE(Service().CanDeletePartner(999999, message));
    Exec(QStringLiteral("insert into partnerfinacial (id_, shop_id, partner_id, pay) values (20701, 3, 10803, 8)"));
    EXPECT_FALSE(Service().CanDeletePartner(10803, message));
    EXPECT_EQ(message, QStringLiteral("当前往来单位的累计应付款大于0,不能删除此往来单位！"));
}

TEST_F(PartnerOperations, ReadsAnswerThePartyWithItsRowsInOrder)
{
    const ROBinary partner = Service().GetPartnerInfoById(10801, nullptr);
    // The names are compared in upper case, while the lookups below also use spellings such as
    // Partner, so letter case does not matter to them.
    EXPECT_EQ(DatasetNames(partner), (QStringList{"PARTNER", "PARTNERFINACIAL", "BL", "CL"}));
    EXPECT_EQ(Column(partner, "Partner", "BLCODE"), QVariantList{QStringLiteral("440105000123456")});
    EXPECT_EQ(Ids(partner, "PartnerFinacial"), QList<qint64>{10851});
    EXPECT_EQ(Ids(partner, "BL"), QList<qint64>{16101});
    EXPECT_EQ(Ids(partner, "CL"), QList<qint64>{16102});
    // An unknown id still answers the four datasets, only without rows, and is not refused.
    const ROBinary unknown = Service().GetPartnerInfoById(999999, nullptr);
    EXPECT_EQ(DatasetNames(unknown).size(), 4);
    for (const QString &name : DatasetNames(unknown))
        EXPECT_TRUE(Table(unknown, name)->IsEmpty()) << name.toStdString();

    // A factory has PL in addition, and no financial dataset.
    const ROBinary factory = Service().GetFactoryInfoById(10601, nullptr);
    EXPECT_EQ(DatasetNames(factory), (QStringList{"FACTORY", "BL", "CL", "PL"}));
    EXPECT_EQ(Ids(factory, "PL"), QList<qint64>{16113});
    const ROBinary company = Service().GetMaterialFlowCompanyInfoById(10901, nullptr);
    EXPECT_EQ(DatasetNames(company), (QStringList{"MATERIALFLOWCOMPANY", "MATERIALFLOWFINACIAL"}));
    EXPECT_EQ(Ids(company, "MATERIALFLOWFINACIAL"), QList<qint64>{10951});

    // Partners without a class, the financial rows of a shop, a search.
    Exec(QStringLiteral("update partner set partnerclass_id = null where id_ = 10804"));
    // -1 stands for partners whose class is null; the update above puts 10804 among them.
    EXPECT_EQ(Ids(Service().GetPartnerByClassId(-1), "Partner"), QList<qint64>{10804});
    EXPECT_EQ(Ids(Service().GetPartnerByClassId(10211), "Partner"), (QList<qint64>{10801, 10802}));
    Exec(QStringLiteral("insert into partnerfinacial (id_, shop_id, partner_id) values (20801, 3, 10801)"));
    // Partner 0 means no restriction to one partner. The row just added for shop 3 must not show
    // up among the four of shop 2.
    EXPECT_EQ(Ids(Service().GetPartnerFinancialData(0, 2), "PartnerFinacial"),
              (QList<qint64>{10851, 10852, 10853, 10854}));
    EXPECT_EQ(Ids(Service().GetPartnerFinancialData(10801, 3), "PartnerFinacial"), QList<qint64>{20801});
    // A text of blanks is no restriction and finds four partners.
    EXPECT_EQ(Ids(Service().QueryPartner(QStringLiteral("   ")), "Partner").size(), 4);
    EXPECT_EQ(Ids(Service().QueryPartner(QStringLiteral("13900000003")), "Partner"), QList<qint64>{10803});
    EXPECT_EQ(Ids(Service().QueryPartner(QStringLiteral("hnyp")), "Partner"), QList<qint64>{10801});
    // The quote is searched for as text. Taken as SQL, 1=1 would have matched the partners and not
    // given an empty list.
    EXPECT_EQ(Ids(Service().QueryPartner(QStringLiteral("' or 1=1 --")), "Partner"), QList<qint64>{});

    Exec(QStringLiteral("update partnerfinacial set recieve = 12.5, pay = 2.25, remain = 10.25 where id_ = 10853"));
    // The outputs start at the smallest raw amount and not at 0, so a value the call leaves alone
    // shows up.
    ROCurrency receive = ROCurrency::fromRaw(1), pay = receive, remain = receive;
    Service().GetPartnerFinanceInfo(10803, 2, receive, pay, remain);
    // Raw amounts count ten-thousandths: 12.5 is 125000, 2.25 is 22500 and 10.25 is 102500.
    EXPECT_EQ(receive, ROCurrency::fromRaw(125000));
    EXPECT_EQ(pay, ROCurrency::fromRaw(22500));
    EXPECT_EQ(remain, ROCurrency::fromRaw(102500));
    // The partner has no row in shop 3. The call must set the outputs to zero and not leave the
    // amounts of shop 2 in them.
    Service().GetPartnerFinanceInfo(10803, 3, receive, pay, remain);
    EXPECT_EQ(receive, ROCurrency{});
    EXPECT_EQ(remain, ROCurrency{});
}

} // namespace
