#pragma once
// What the tests of the query service share: a client of the query service
// logged in to the test's copy of the demo profile, the condition lists
// and report parameters clients send, bills posted by the profile's engine
// or saved and posted through the bill service, and the rows of a report.

#include "BillFixture.h"

#include <QtCore/QStringList>

class QueryFixture : public BillFixture
{
protected:
    static constexpr qint64 kSaleReturn = 110;

    static QVariant day(const QDateTime &at) { return QVariant::fromValue(RODateTime::fromDateTime(at)); }
    static QVariant id(qint64 value) { return QVariant::fromValue<qlonglong>(value); }

    // One item of a client's condition list, or a report's parameter by name.
    struct Item
    {
        const char *name;
        int condition = 0;
        QVariant value = {};
        QVariant upper = {};
        bool between = false;
    };

    static std::unique_ptr<qzQueryParamList> ParamList(const QList<Item> &items)
    {
        auto list = std::make_unique<qzQueryParamList>();
        for (const Item &i : items) {
            qzQueryParam *p = list->Add();
            p->ParamName = QString::fromUtf8(i.name);
            p->Condition = i.condition;
            p->ParamValue = i.value;
            p->ParamValue_2 = i.upper;
            p->IsBetween = i.between;
        }
        return list;
    }

    std::shared_ptr<IqzQueryService> Query(qint64 userId = 0, const QString &userName = QStringLiteral("超级用户"))
    {
        const QUuid client = QUuid::createUuid();
        LogIn(client, userId, userName);
        return CoqzQueryService::Create(std::make_shared<TROBinMessage>(), ServerTest::NewChannel(client));
    }

    // A bill of the shop with one line of the goods in its base unit,
    // posted by the profile's engine; inOut 1 in, -1 out. A transfer moves
    // the line from `from` into `store`. Fails the test when refused.
    void Post(qint64 billId, qint64 typeId, const QDateTime &date, const QVariant &partner, double qty, double price,
              int inOut, qint64 store = kMainStore, const QVariant &from = QVariant(), qint64 goods = kCola,
              const QStringList &serials = {}, double cash = 0)
    {
        if (cash != 0)
            db->Exec(QStringLiteral("INSERT INTO BILLPAYMENT (ID_, BILL_ID, PAYMENTTYPE_ID, MONEY) "
                                    "VALUES (?, ?, 3001, ?)"),
                     {billId + 99, billId, cash});
        db->Exec(QStringLiteral("INSERT INTO BILL (ID_, CODE_, BILLDATE, BILLTYPE_ID, SRCSHOP_ID, BILLSTATUS, "
                                "PARTNER_ID, TOTALMONEY, DESTSTOREHOUSE_ID, SRCSTOREHOUSE_ID, OPERATOR_ID) "
                                "VALUES (?, ?, ?, ?, 2, 0, ?, ?, ?, ?, ?)"),
                 {billId, QStringLiteral("B%1").arg(billId), date, typeId, partner, qty * price, store, from, kClerk});
        db->Exec(QStringLiteral("INSERT INTO BILLDETAIL (ID_, BILL_ID, GOODS_ID, BASEGOODSID, GOODSRATE, QTY, PRICE, "
                                "DISCRATE, DISCPRICE, TOTALMONEY, TAX, INOUT, DESTSTOREHOUSE_ID, SRCSTOREHOUSE_ID, "
                                "POSINDEX) VALUES (?, ?, ?, ?, 1, ?, ?, 100, ?, ?, 0, ?, ?, ?, 1)"),
                 {billId + 1, billId, goods, goods, qty, price, price, qty * price, inOut, store, from});
        for (int i = 0; i < serials.size(); ++i)
            db->Exec(QStringLiteral("INSERT INTO SEQUENCEDETAIL (ID_, GOODSID, BILLID, BILLDETAILID, SEQUENCECODE, "
                                    "ISNEW) VALUES (?, ?, ?, ?, ?, ?)"),
                     {billId + 2 + i, goods, billId, billId + 1, serials[i], inOut == 1 ? 1 : 0});
        const QString refusal =
            Value(QStringLiteral("EXECUTE PROCEDURE P_AUDITBILL_EX(?, 0, '', 0, 1)"), {billId}).toString();
        ASSERT_TRUE(refusal.isEmpty()) << refusal.toStdString();
    }

    // A bill saved from the deltas the bill form sends (SaveBillData) with
    // its operator and production mission, then posted through the bill
    // service.
    void SaveAndPost(IqzBillService &bills, qint64 billId, const ROBinary &deltas, qint64 operatorId = kClerk,
                     const QString &mission = QString())
    {
        bills.SaveBillData(billId, deltas, true);
        db->Exec(QStringLiteral("UPDATE BILL SET OPERATOR_ID = ?, MISSION = ? WHERE ID_ = ?"),
                 {operatorId, mission.isEmpty() ? QVariant() : QVariant(mission), billId});
        bills.PostBill(PostInfo(billId).get());
        ASSERT_EQ(Status(billId), 1) << billId;
    }

    // The scenario the reports are checked on, cola (10701: 240 @1.6 in
    // 主仓库 at the start):
    //   day -10 purchase 160 @2.2 from the supplier
    //   day -8  sale of 100 @5 to 东方便利店
    //   day -6  sale return of 20 @5 from 东方便利店
    //   day -4  transfer of 50 from 主仓库 to 门店仓库
    void PostScenario()
    {
        Post(91000, kPurchase, DaysAgo(10), kVendor, 160, 2.2, 1);
        Post(91010, kSale, DaysAgo(8), kCustomer, 100, 5, -1);
        Post(91020, kSaleReturn, DaysAgo(6), kCustomer, 20, 5, 1);
        Post(91030, kTransfer, DaysAgo(4), QVariant(), 50, 0, 1, kShopStore, kMainStore);
    }

    // The rows of a report opened by name with parameters by name.
    std::unique_ptr<TDADataTable> Report(IqzQueryService &query, const QString &name, const QList<Item> &params)
    {
        return TestSupport::ReadTable(query.ExecuteQueryBySP(name, ParamList(params).get()), name.trimmed());
    }

    // The row of a report whose key field holds the key, as field -> value.
    static QVariantMap RowOf(TDADataTable &table, const QString &keyField, qint64 key)
    {
        for (table.First(); !table.Eof(); table.Next()) {
            if (table.FieldByName(keyField).AsLargeInt() != key)
                continue;
            return CurrentRow(table);
        }
        return {};
    }
    // Every row of a report in its order.
    static QList<QVariantMap> Rows(TDADataTable &table)
    {
        QList<QVariantMap> rows;
        for (table.First(); !table.Eof(); table.Next())
            rows << CurrentRow(table);
        return rows;
    }

    static void ExpectFigures(const QVariantMap &row, const QList<std::pair<const char *, double>> &expected,
                              const char *what)
    {
        ASSERT_FALSE(row.isEmpty()) << what << ": no row";
        for (const auto &[field, value] : expected)
            EXPECT_NEAR(row.value(QLatin1String(field)).toDouble(), value, 1e-6) << what << " " << field;
    }

    static QList<qint64> Ids(const ROBinary &stream, const QString &dataset, const QString &field = QStringLiteral("ID_"))
    {
        QList<qint64> ids;
        for (const QString &text : Column(stream, dataset, field))
            ids << text.toLongLong();
        return ids;
    }

private:
    static QVariantMap CurrentRow(TDADataTable &table)
    {
        QVariantMap row;
        for (int i = 0; i < table.FieldCount(); ++i)
            row.insert(table.Field(i).Name().toUpper(), table.Field(i).Value());
        return row;
    }
};
