#pragma once
// What the tests of the retail service share: the bill tests' copy of the
// demo profile for each test, clients of the retail service logged in to it
// over 127.0.0.1 that hear the server's notices, and retail bills as the
// point of sale sends them.
//
// The demo's rows the tests use besides the bill tests' ones: the terminal
// 收银台一 (10401, code "01"), the cash payment type 3001 (account 1001),
// the gold card 12301 (class 金卡: 10 yuan of money earn 1 point, 95%
// discount; score 100), 可乐's retail price 3.0 and member price 2.8.

#include "BillFixture.h"
#include "RemoteRefusal.h"
#include "RetailDeltas.h"

#include "qzMessageClasses.h"

#include "TROEventReceiver.h"

class RetailFixture : public BillFixture
{
protected:
    void SetUp() override
    {
        BillFixture::SetUp();
        checkBooks = true;
    }

    static constexpr qint64 kPos = 10401;
    static constexpr qint64 kGoldCard = 12301;
    static constexpr qint64 kCash = 3001;

    // A point of sale: a client of the retail service that hears the
    // terminals going on and off line.
    struct Terminal : public ISendMessageSink
    {
        Terminal(const QString &profile, qint64 userId, const QString &userName) : channel(ServerTest::NewChannel())
        {
            ServerTest::LogIn(channel->ClientID(), userId, profile, userName);
            retail = CoqzRetailService::Create(std::make_shared<TROBinMessage>(), channel);
            receiver.SetChannel(channel);
            receiver.SetServiceName(QStringLiteral("qzMessageService"));
            receiver.RegisterEventHandler(this, QStringLiteral("SendMessageSink"));
        }
        void NotifyMessage(const QString &AMessageXMLString) override { received << AMessageXMLString; }

        // The terminal changes heard since the last look, as
        // "<enter|leave>:<terminal>:<user>".
        QStringList PosChanges()
        {
            receiver.CheckEvents();
            QStringList changes;
            TqzMessageBroker reader;
            for (const QString &xml : std::exchange(received, {})) {
                const std::unique_ptr<TqzMessageObject> message = reader.CreatMessageObject(xml);
                if (const auto *change = dynamic_cast<const TqzPosChangedMessageObject *>(message.get()))
                    changes << QStringLiteral("%1:%2:%3")
                                   .arg(change->PosChangeType() == pctEnter ? QStringLiteral("enter")
                                                                            : QStringLiteral("leave"))
                                   .arg(change->PosId())
                                   .arg(change->UserId());
            }
            return changes;
        }

        std::shared_ptr<TROSuperTcpChannel> channel;
        std::shared_ptr<IqzRetailService> retail;
        TROEventReceiver receiver;
        QStringList received;
    };

    std::unique_ptr<Terminal> Cashier(qint64 userId = 0, const QString &userName = QStringLiteral("超级用户"))
    {
        return std::make_unique<Terminal>(profile, userId, userName);
    }
    // A client of the retail service at a terminal it has registered (none
    // with pos 0): a sale is saved only at the cashier's own terminal.
    std::shared_ptr<IqzRetailService> Retail(qint64 userId = 0, const QString &userName = QStringLiteral("超级用户"),
                                             qint64 pos = kPos)
    {
        const QUuid client = QUuid::createUuid();
        LogIn(client, userId, userName);
        auto retail = CoqzRetailService::Create(std::make_shared<TROBinMessage>(), ServerTest::NewChannel(client));
        if (pos > 0)
            retail->RegisterPos(pos);
        return retail;
    }

    using RetailBill = TestSupport::RetailBill;
    static ROBinary Deltas(const RetailBill &bill) { return TestSupport::NewRetailDeltas(bill); }

    // Rows of a bill in every table that holds rows of bills.
    qint64 RowsOfBill(qint64 billId)
    {
        qint64 rows = 0;
        for (const char *sql : {"SELECT COUNT(*) FROM BILL WHERE ID_ = ?", "SELECT COUNT(*) FROM BILLDETAIL WHERE BILL_ID = ?",
                                "SELECT COUNT(*) FROM BILLPAYMENT WHERE BILL_ID = ?",
                                "SELECT COUNT(*) FROM RETAILPAYMENT WHERE BILL_ID = ?",
                                "SELECT COUNT(*) FROM SEQUENCEDETAIL WHERE BILLID = ?"})
            rows += Count(QString::fromLatin1(sql), {billId});
        return rows;
    }
    double Score(qint64 cardId)
    {
        return Value(QStringLiteral("SELECT CURSCORE FROM VIPCARD WHERE ID_ = ?"), {cardId}).toDouble();
    }
};
