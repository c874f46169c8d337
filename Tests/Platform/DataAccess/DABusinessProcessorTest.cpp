// Deltas applied to a real embedded database: the client's road from a
// streamed table through its edits to the server's business processor.

#include "DABusinessProcessor.h"
#include "DADataStreamer.h"
#include "DADataset.h"
#include "DAError.h"
#include "DataAccessFixture.h"
#include "IBCError.h"
#include "IBCTransaction.h"

namespace {

// What the service base does before each delta: MD_ on inserts and updates,
// CD_ on inserts, when the delta has those fields.
void stamp(TDADelta &delta, const QDateTime &now)
{
    for (int i = 0; i < delta.Count(); ++i) {
        const TDAChangeType type = delta.Change(i).ChangeType;
        // A deleted row has no new values to stamp.
        if (type == TDAChangeType::Delete)
            continue;
        if (delta.HasField(QStringLiteral("MD_")))
            delta.SetNewValue(i, QStringLiteral("MD_"), now);
        if (type == TDAChangeType::Insert && delta.HasField(QStringLiteral("CD_")))
            delta.SetNewValue(i, QStringLiteral("CD_"), now);
    }
}

// The fixture plays both sides. The client table is filled from a stream and its delta travels
// back through another, so the processor works on what survives the trip and not on the client's
// own objects.
class BusinessProcessorTest : public DataAccessTest
{
protected:
    // The client's table of the Goods dataset, as the server streamed it.
    void loadClientTable()
    {
        // The writer is finalized before the reader opens the same bytes, since the stream is
        // complete only then. The rows arrive as loaded ones, so the client starts without
        // changes.
        TDADataset goods(*connection, schema.DatasetByName(QStringLiteral("Goods")));
        QByteArray bytes;
        TDADataStreamer w;
        w.Initialize(bytes, TDAStreamerInitialization::WriteAccess);
        w.WriteDataset(goods);
        w.Finalize();
        TDADataStreamer r;
        r.Initialize(bytes, TDAStreamerInitialization::ReadAccess);
        r.ReadDataset(QStringLiteral("Goods"), client);
    }

    // The client's delta as the server reads it from the stream.
    TDADelta sent()
    {
        // The result is a separate copy. The client keeps its own delta until the processed one is
        // merged back. EXPECT is used because gtest's ASSERT cannot return from a function that
        // has a result.
        QByteArray bytes;
        TDADataStreamer w;
        w.Initialize(bytes, TDAStreamerInitialization::WriteAccess);
        w.WriteDelta(client.GetDelta());
        w.Finalize();
        TDADataStreamer r;
        r.Initialize(bytes, TDAStreamerInitialization::ReadAccess);
        TDADelta delta;
        EXPECT_TRUE(r.ReadDelta(QStringLiteral("Goods"), delta));
        return delta;
    }

    // Leaves the cursor on the row it found, and the callers edit or delete there. When the id is
    // missing, or the table is empty, the cursor ends at Eof.
    bool goTo(qint64 id)
    {
        for (client.First(); !client.Eof(); client.Next()) {
            if (client.FieldByName(QStringLiteral("ID_")).AsLargeInt() == id)
                return true;
        }
        return false;
    }

    qint64 count(const QString &table) { return scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toLongLong(); }

    TDADataTable client;
};

TEST_F(BusinessProcessorTest, DeltaInsertsUpdatesAndDeletesWithStampsInTheCallersTransaction)
{
    loadClientTable();
    // The three edits below become changes 0, 1 and 2 of the delta in this order: update of row 1,
    // insert, delete of row 3. Later checks rely on those positions.
    ASSERT_TRUE(goTo(1));
    client.Edit();
    // Quotes and SQL words in a value must reach the column as plain text. The name is compared
    // character by character further down.
    client.FieldByName(QStringLiteral("NAME_")).SetValue(QStringLiteral("O'Brien'; DROP TABLE GOODS; --"));
    client.FieldByName(QStringLiteral("PRICE")).SetValue(QStringLiteral("7.5"));
    client.FieldByName(QStringLiteral("REMARK")).Clear();
    // The delta carries this change, but the column belongs to FACTORY. It must be left out of the
    // update without being refused, and the factory keeps its name.
    client.FieldByName(QStringLiteral("FACTORYNAME")).SetValue(QStringLiteral("不写回")); // a joined column
    client.Post();
    client.Append(); // the id comes from the database's trigger
    client.FieldByName(QStringLiteral("NAME_")).SetValue(QStringLiteral("新货"));
    client.FieldByName(QStringLiteral("QTY")).SetValue(3);
    client.FieldByName(QStringLiteral("GOODSCLASS_ID")).SetValue(8);
    client.Post();
    ASSERT_TRUE(goTo(3));
    client.Delete();

    TDADelta delta = sent();
    ASSERT_EQ(delta.Count(), 3);
    // The 10 milliseconds show that fractions of a second survive the way into the database and
    // back.
    const QDateTime now(QDate(2024, 5, 6), QTime(7, 8, 9, 10));
    TDABusinessProcessor saver(schema);
    int calls = 0;
    // The hook runs inside ProcessDelta before the changes are written, so its stamps are part of
    // the statements. It must run once per delta, not once per change.
    saver.SetBeforeProcessDelta([&](TDABusinessProcessor &, TDADelta &d) {
        ++calls;
        stamp(d, now);
    });
    // Written in another case than the schema's Goods, and it must still be found.
    saver.SetReferencedDataset(QStringLiteral("GOODS"));

    // The caller owns the transaction: it starts it, and it alone decides between Commit and
    // Rollback.
    connection->StartTransaction();
    saver.ProcessDelta(*connection, delta);
    EXPECT_TRUE(connection->InTransaction()); // the processor commits nothing
    connection->Commit();
    EXPECT_EQ(calls, 1);
    for (int i = 0; i < delta.Count(); ++i)
        EXPECT_EQ(delta.Change(i).Status, TDAChangeStatus::Resolved) << i;

    EXPECT_EQ(scalar(QStringLiteral("SELECT NAME_ FROM GOODS WHERE ID_ = 1")),
              QVariant(QStringLiteral("O'Brien'; DROP TABLE GOODS; --")));
    EXPECT_EQ(scalar(QStringLiteral("SELECT PRICE FROM GOODS WHERE ID_ = 1")).toDouble(), 7.5);
    // An invalid value could also mean that there is no such row. The name check above has already
    // shown that row 1 exists.
    EXPECT_FALSE(scalar(QStringLiteral("SELECT REMARK FROM GOODS WHERE ID_ = 1")).isValid());
    EXPECT_EQ(scalar(QStringLiteral("SELECT MD_ FROM GOODS WHERE ID_ = 1")).toDateTime(), now);
    EXPECT_EQ(scalar(QStringLiteral("SELECT CD_ FROM GOODS WHERE ID_ = 1")).toDateTime(),
              QDateTime(QDate(2023, 1, 2), QTime(3, 4, 5, 678))); // an update keeps its CD_
    EXPECT_EQ(scalar(QStringLiteral("SELECT NAME_ FROM FACTORY WHERE ID_ = 1")), QVariant(QStringLiteral("上海第一螺丝厂")));
    EXPECT_FALSE(scalar(QStringLiteral("SELECT ID_ FROM GOODS WHERE ID_ = 3")).isValid());

    // The inserted row came back with the id the trigger gave it.
    const qint64 newId = delta.NewValue(1, QStringLiteral("ID_")).toLongLong();
    EXPECT_GT(newId, 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT NAME_ FROM GOODS WHERE ID_ = %1").arg(newId)), QVariant(QStringLiteral("新货")));
    EXPECT_EQ(scalar(QStringLiteral("SELECT CD_ FROM GOODS WHERE ID_ = %1").arg(newId)).toDateTime(), now);
    EXPECT_EQ(scalar(QStringLiteral("SELECT MD_ FROM GOODS WHERE ID_ = %1").arg(newId)).toDateTime(), now);

    // The answer goes back to the client's table.
    client.MergeDelta(&delta);
    EXPECT_FALSE(client.HasDelta());
    EXPECT_TRUE(goTo(newId));
    EXPECT_EQ(client.FieldByName(QStringLiteral("MD_")).AsDateTime(), now);
}

TEST_F(BusinessProcessorTest, WhatADeltaMayNotDoIsRefusedBeforeAnythingIsWritten)
{
    const QList<TDAFieldDef> fields{{QStringLiteral("ID_"), TDADataType::LargeInt},
                                    {QStringLiteral("NAME_"), TDADataType::String}};
    TDABusinessProcessor saver(schema);
    struct Case
    {
        const char *name;
        // A function instead of a finished delta, so each case is built just before its run and
        // handed over as a fresh object that the processor may change.
        std::function<TDADelta()> delta;
        // The kinds of change permitted, combined as bits.
        unsigned allowed;
        const char *referenced;
    };
    // Several cases put a good insert before the bad change. A processor that wrote as it went
    // along would leave a fourth row in GOODS, so the count of 3 shows that the whole delta is
    // examined first.
    const Case cases[] = {
        {"a field the dataset does not have",
         [&] {
             TDADelta d(QStringLiteral("Goods"), fields);
             // An unknown field refuses the whole delta. It is not quietly dropped, as a joined
             // column that the dataset does know is.
             d.AddField({QStringLiteral("PASSWD"), TDADataType::String});
             d.AddInsert({{"NAME_", "x"}, {"PASSWD", "x"}});
             return d;
         },
         AllowAllChanges, ""},
        {"a kind of change not allowed",
         [&] {
             TDADelta d(QStringLiteral("Goods"), fields);
             d.AddInsert({{"NAME_", "x"}});
             // The insert is permitted by the mask and the delete is not, so the insert must not
             // go through alone.
             d.AddDelete({{"ID_", 2}});
             return d;
         },
         AllowInsert | AllowUpdate, ""},
        {"an update without its key value",
         [&] {
             TDADelta d(QStringLiteral("Goods"), fields);
             d.AddInsert({{"NAME_", "x"}});
             // The delta has the field ID_, but this change gives it no value, so nothing says
             // which row is meant.
             d.AddUpdate({{"NAME_", "a"}}, {{"NAME_", "b"}});
             return d;
         },
         AllowAllChanges, ""},
        {"a delete of a delta without the key field",
         [&] {
             // Here the key is missing from the delta's fields altogether, not just from one
             // change.
             TDADelta d(QStringLiteral("Goods"), {{QStringLiteral("NAME_"), TDADataType::String}});
             d.AddDelete({{"NAME_", "x"}});
             return d;
         },
         AllowAllChanges, ""},
        {"a dataset the schema does not have",
         [&] {
             TDADelta d(QStringLiteral("Employees"), fields);
             d.AddInsert({{"NAME_", "x"}});
             return d;
         },
         AllowAllChanges, ""},
        {"a dataset without a target table",
         [&] {
             TDADelta d(QStringLiteral("ClassCount"), {{QStringLiteral("N"), TDADataType::LargeInt}});
             d.AddInsert({{"N", 1}});
             return d;
         },
         AllowAllChanges, ""},
        {"a procedure dataset",
         [&] {
             TDADelta d(QStringLiteral("x"), fields);
             d.AddInsert({{"NAME_", "x"}});
             return d;
         },
         AllowAllChanges, "P_GOODS_BY_CLASS"},
    };
    // One transaction spans all the cases. A refusal must leave it usable for the next one.
    connection->StartTransaction();
    for (const Case &c : cases) {
        TDADelta delta = c.delta();
        saver.SetReferencedDataset(QLatin1String(c.referenced));
        EXPECT_THROW(saver.ProcessDelta(*connection, delta, c.allowed), EDAException) << c.name;
        EXPECT_EQ(count(QStringLiteral("GOODS")), 3) << c.name;
    }
    connection->Rollback();

    // Outside a transaction nothing is applied at all.
    TDADelta delta(QStringLiteral("Goods"), fields);
    // The delta itself is a good one, so the missing transaction is the reason for the refusal.
    // The processor does not start one of its own.
    delta.AddInsert({{"NAME_", "x"}});
    // The loop ended with the procedure as referenced dataset. Left in place, it would cause an
    // exception by itself and hide what is tested here.
    saver.SetReferencedDataset(QString());
    EXPECT_THROW(saver.ProcessDelta(*connection, delta), EDAException);
    EXPECT_EQ(count(QStringLiteral("GOODS")), 3);
}

TEST_F(BusinessProcessorTest, AFailingChangeCarriesTheEnginesTextAndTheCallerRollsBack)
{
    TDADelta delta(QStringLiteral("Goods"), {{QStringLiteral("ID_"), TDADataType::LargeInt},
                                             {QStringLiteral("NAME_"), TDADataType::String},
                                             {QStringLiteral("QTY"), TDADataType::SmallInt}});
    // A valid change goes first, to show what becomes of work already done when a later change
    // fails.
    delta.AddUpdate({{"ID_", 2}, {"NAME_", "扳手'大号'"}, {"QTY", 0}}, {{"ID_", 2}, {"NAME_", "改名"}, {"QTY", 0}});
    delta.AddUpdate({{"ID_", 1}, {"QTY", 12}}, {{"ID_", 1}, {"QTY", -1}}); // breaks CHECK (QTY >= 0)
    TDABusinessProcessor saver(schema, QStringLiteral("Goods"));
    connection->StartTransaction();
    // Caught by hand instead of with EXPECT_THROW, because the message and the state of the delta
    // are compared with each other afterwards.
    try {
        saver.ProcessDelta(*connection, delta);
        FAIL() << "the check constraint did not stop the update";
    } catch (const EIBCError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("GOODS_QTY"))) << e.Message().toStdString();
        // Resolved means that the change was carried out, not that it is committed. The rollback
        // below undoes it although the status stays.
        EXPECT_EQ(delta.Change(0).Status, TDAChangeStatus::Resolved);
        EXPECT_EQ(delta.Change(1).Status, TDAChangeStatus::Failed);
        EXPECT_EQ(delta.Change(1).Message, e.Message());
        connection->Rollback();
    }
    // The old name, quotes included, is back, so the first update went with the rollback.
    EXPECT_EQ(scalar(QStringLiteral("SELECT NAME_ FROM GOODS WHERE ID_ = 2")), QVariant(QStringLiteral("扳手'大号'")));

    // A row that is gone is a failure, not a quiet success.
    for (const TDAChangeType type : {TDAChangeType::Update, TDAChangeType::Delete}) {
        // No row has the id 99, so the statement itself would succeed and touch nothing. The
        // processor has to notice that and report it.
        TDADelta stale(QStringLiteral("Goods"), {{QStringLiteral("ID_"), TDADataType::LargeInt},
                                                 {QStringLiteral("NAME_"), TDADataType::String}});
        if (type == TDAChangeType::Update)
            stale.AddUpdate({{"ID_", 99}, {"NAME_", "a"}}, {{"ID_", 99}, {"NAME_", "b"}});
        else
            stale.AddDelete({{"ID_", 99}});
        // Each pass needs a transaction of its own, as the rollback at its end closes the one
        // before.
        connection->StartTransaction();
        EXPECT_THROW(saver.ProcessDelta(*connection, stale), EDAException);
        EXPECT_EQ(stale.Change(0).Status, TDAChangeStatus::Failed);
        // The message names the key, so a user can tell which record has gone.
        EXPECT_TRUE(stale.Change(0).Message.contains(QStringLiteral("ID_ = 99"))) << stale.Change(0).Message.toStdString();
        connection->Rollback();
    }
}

TEST_F(BusinessProcessorTest, TableDatasetsAndAnOwnTransaction)
{
    TDABusinessProcessor saver(schema);
    // The insert brings its own id 2, so nothing has to be read back from the database.
    saver.SetRefreshAfterInsert(false);
    TDADelta delta(QStringLiteral("factory"), {{QStringLiteral("ID_"), TDADataType::LargeInt},
                                               {QStringLiteral("NAME_"), TDADataType::String}});
    delta.AddInsert({{"ID_", 2}, {"NAME_", "第二厂"}});
    delta.AddUpdate({{"ID_", 1}, {"NAME_", "上海第一螺丝厂"}}, {{"ID_", 1}, {"NAME_", "上海一厂"}});
    // A second transaction on the same connection, handed to ProcessDelta explicitly. The
    // connection's own transaction is not started here, so the changes can go through only this
    // one.
    TIBCTransaction own(*connection);
    own.StartTransaction();
    saver.ProcessDelta(*connection, delta, AllowAllChanges, &own);
    // The count and the query below know nothing of this transaction, so they see its rows only
    // after the commit: the one factory from before plus the inserted one makes 2.
    own.Commit();
    EXPECT_EQ(count(QStringLiteral("FACTORY")), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT NAME_ FROM FACTORY WHERE ID_ = 1")), QVariant(QStringLiteral("上海一厂")));
}

} // namespace
