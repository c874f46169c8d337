// The binary data stream: datasets and deltas written and read back, table
// edits as deltas, and bytes that are not a stream of ours.

#include "DADataStreamer.h"
#include "DADataset.h"
#include "DAError.h"
#include "DataAccessFixture.h"

#include <QtCore/QDataStream>
#include <QtCore/QRandomGenerator>

namespace {

// Sends datasets and deltas through the binary stream and compares what comes back, turns table
// edits into a delta, and feeds damaged bytes to the reader. Most tests follow one path: write()
// collects the bytes, a second streamer is initialized on them, and entries are read by name into
// tables or deltas. The damage cases patch fixed offsets of smallStream(), and nullRows() builds
// the same format by hand, so a change of the format has to be carried into both. Damage has to
// end in an exception, not in a partly trusted result.
TDAFieldDef keyField(const QString &name)
{
    TDAFieldDef f(name, TDADataType::LargeInt);
    f.Required = true;
    f.InPrimaryKey = true;
    return f;
}

// Runs the body between Initialize() and Finalize(), so a caller gets the bytes only when the
// stream is finished. The body decides what is written and in which order.
QByteArray write(const std::function<void(TDADataStreamer &)> &body)
{
    QByteArray bytes;
    TDADataStreamer w;
    w.Initialize(bytes, TDAStreamerInitialization::WriteAccess);
    body(w);
    w.Finalize();
    return bytes;
}

// Compares two field lists by position. A failed ASSERT leaves only this helper, not the test that
// called it. Calculated is not among the properties compared.
void expectSameFields(const QList<TDAFieldDef> &a, const QList<TDAFieldDef> &b)
{
    ASSERT_EQ(a.size(), b.size());
    for (int i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].Name, b[i].Name);
        EXPECT_EQ(a[i].DataType, b[i].DataType) << a[i].Name.toStdString();
        EXPECT_EQ(a[i].Size, b[i].Size) << a[i].Name.toStdString();
        EXPECT_EQ(a[i].Scale, b[i].Scale) << a[i].Name.toStdString();
        EXPECT_EQ(a[i].Required, b[i].Required) << a[i].Name.toStdString();
        EXPECT_EQ(a[i].InPrimaryKey, b[i].InPrimaryKey) << a[i].Name.toStdString();
        EXPECT_EQ(a[i].LogChanges, b[i].LogChanges) << a[i].Name.toStdString();
        EXPECT_EQ(a[i].DisplayLabel, b[i].DisplayLabel) << a[i].Name.toStdString();
        EXPECT_EQ(a[i].Description, b[i].Description) << a[i].Name.toStdString();
    }
}

// Compares rows by position and values by TDAValue::Equal(), so two values may be held in
// different variant types as long as that function takes them as equal.
void expectSameRows(const TDADataTable &a, const TDADataTable &b)
{
    ASSERT_EQ(a.RecordCount(), b.RecordCount());
    for (int r = 0; r < a.RecordCount(); ++r) {
        const QList<QVariant> &x = a.RowValues(r), &y = b.RowValues(r);
        ASSERT_EQ(x.size(), y.size());
        for (int i = 0; i < x.size(); ++i) {
            // A null is an invalid QVariant. It is checked apart from the value, so that a null
            // read back as an empty string or zero shows up whatever Equal() makes of it.
            EXPECT_EQ(x[i].isValid(), y[i].isValid()) << "row " << r << " field " << i;
            EXPECT_TRUE(TDAValue::Equal(x[i], y[i])) << "row " << r << " field " << i << ": "
                                                     << TDAValue::ToString(x[i]).toStdString() << " / "
                                                     << TDAValue::ToString(y[i]).toStdString();
        }
    }
}

TEST_F(DataAccessTest, DatasetStreamWrittenAndReadBackEqual)
{
    TDADataset goods(*connection, schema.DatasetByName(QStringLiteral("Goods")));
    TDADataset factory(*connection, schema.DatasetByName(QStringLiteral("Factory")));
    TDADataset classes(*connection, schema.DatasetByName(QStringLiteral("ClassCount")));
    const QByteArray bytes = write([&](TDADataStreamer &w) {
        w.WriteDataset(factory);
        w.WriteDataset(goods);
        // The second argument limits the rows written; one row is read back below.
        w.WriteDataset(classes, 1);
    });

    TDADataStreamer r;
    r.Initialize(bytes);
    EXPECT_EQ(r.DatasetNames(), (QStringList{"Factory", "Goods", "ClassCount"})); // in the order written
    EXPECT_TRUE(r.DeltaNames().isEmpty());

    TDADataTable read;
    // Entries are found whatever the case of the name, while the table takes the name as it was
    // written: LogicalName() gives Goods.
    r.ReadDataset(QStringLiteral("GOODS"), read);
    // The same dataset loaded without the stream serves as the yardstick for fields and rows.
    TDADataTable direct;
    direct.LoadFromDataset(goods);
    expectSameFields(read.Fields().Defs(), direct.Fields().Defs());
    expectSameRows(read, direct);
    EXPECT_EQ(read.RecordCount(), 3);
    EXPECT_EQ(read.LogicalName(), QStringLiteral("Goods"));
    EXPECT_EQ(read.FieldByName(QStringLiteral("NAME_")).AsString(), QStringLiteral("镕钢螺丝刀 M6"));
    // Rows that come from a stream count as loaded, not as inserted, so there is nothing to send
    // back.
    EXPECT_FALSE(read.HasDelta());

    TDADataTable limited;
    r.ReadDataset(QStringLiteral("ClassCount"), limited);
    EXPECT_EQ(limited.RecordCount(), 1);

    // Into a table with fields of its own: filled by name, the rest null.
    TDADataTable mine;
    mine.AddField(TDAFieldDef{QStringLiteral("NAME_"), TDADataType::String, 60});
    mine.AddField(TDAFieldDef{QStringLiteral("LOCAL"), TDADataType::Integer});
    // The last argument, false, keeps the table's own fields instead of taking those of the
    // stream.
    r.ReadDataset(QStringLiteral("Factory"), mine, false);
    ASSERT_EQ(mine.RecordCount(), 1);
    EXPECT_EQ(mine.RowValues(0), (QList<QVariant>{QStringLiteral("上海第一螺丝厂"), QVariant()}));

    // Taking the stream's fields keeps the table's calculated ones, filled
    // for every row, and read after read; a streamed field of that name
    // takes the place of one.
    TDADataTable shown;
    TDAFieldDef label(QStringLiteral("LABEL"), TDADataType::String, 80);
    label.Calculated = true;
    // Spelled name_ to clash with the streamed NAME_ in all but case.
    TDAFieldDef name(QStringLiteral("name_"), TDADataType::String, 60);
    name.Calculated = true;
    shown.AddField(label);
    shown.AddField(name);
    shown.SetOnCalcFields([](TDADataTable &t) {
        t.FieldByName(QStringLiteral("LABEL")).SetValue(QStringLiteral("[%1]").arg(t.FieldByName(QStringLiteral("NAME_")).AsString()));
    });
    // Read twice, as a second read meets the fields left by the first and must neither lose LABEL
    // nor add it again.
    for (int read = 0; read < 2; ++read) {
        r.ReadDataset(QStringLiteral("Goods"), shown);
        ASSERT_EQ(shown.RecordCount(), 3);
        // Two calculated fields were added but only LABEL is extra: name_ gave way to the streamed
        // field.
        EXPECT_EQ(shown.Fields().Count(), direct.Fields().Count() + 1);
        EXPECT_FALSE(shown.FieldByName(QStringLiteral("NAME_")).Calculated());
        EXPECT_TRUE(shown.FieldByName(QStringLiteral("LABEL")).Calculated());
        EXPECT_EQ(shown.FieldByName(QStringLiteral("LABEL")).AsString(), QStringLiteral("[镕钢螺丝刀 M6]"));
    }

    // A missing dataset throws, unlike a missing delta, for which ReadDelta() returns false.
    EXPECT_THROW(r.ReadDataset(QStringLiteral("Partner"), read), EDAException);
    r.Finalize();
}

TEST(DADataStreamerTest, DeltaWrittenAndReadBackEqual)
{
    // Twelve fields, each of a different type, so that each of these encodings is used at least
    // once.
    const QList<TDAFieldDef> fields{
        keyField(QStringLiteral("ID_")),
        {QStringLiteral("NAME_"), TDADataType::String, 60},
        {QStringLiteral("PRICE"), TDADataType::Currency},
        {QStringLiteral("AMOUNT"), TDADataType::Decimal, 18, 2},
        {QStringLiteral("QTY"), TDADataType::Float},
        {QStringLiteral("MD_"), TDADataType::DateTime},
        {QStringLiteral("BORN"), TDADataType::Date},
        {QStringLiteral("OPENS"), TDADataType::Time},
        {QStringLiteral("ACTIVE"), TDADataType::Boolean},
        {QStringLiteral("PHOTO"), TDADataType::Blob},
        {QStringLiteral("N"), TDADataType::SmallInt},
        {QStringLiteral("REMARK"), TDADataType::Memo},
    };
    TDADelta delta(QStringLiteral("Goods"), fields);
    // Values at the edges of their types: a moment in 1899 with milliseconds, the first day of
    // year 1, midnight, a blob that starts with a zero byte, the lowest 16-bit number, and an
    // empty text that must not turn into null.
    const QVariantMap row{
        {"ID_", 9},
        {"NAME_", QStringLiteral("镕钢'螺丝刀")},
        {"PRICE", 12.3456},
        {"AMOUNT", QStringLiteral("-0.05")},
        {"QTY", 1.5},
        {"MD_", QDateTime(QDate(1899, 12, 30), QTime(23, 59, 59, 999))},
        {"BORN", QDate(1, 1, 1)},
        {"OPENS", QTime(0, 0)},
        {"ACTIVE", false},
        {"PHOTO", QByteArray("\0\1\2", 3)},
        {"N", -32768},
        {"REMARK", QString()},
    };
    delta.AddInsert(row);
    // PRICE is given only among the new values, so the old side has a field without a value.
    delta.AddUpdate({{"ID_", 9}, {"NAME_", "a"}}, {{"ID_", 9}, {"NAME_", "b"}, {"PRICE", 1}});
    // The change is returned by reference, so the status and message set below become part of the
    // delta that is written.
    TDADeltaChange &failed = delta.AddDelete({{"ID_", 10}});
    failed.Status = TDAChangeStatus::Failed;
    failed.Message = QStringLiteral("violation of FOREIGN KEY constraint \"FK_1\"");

    const QByteArray bytes = write([&](TDADataStreamer &w) { w.WriteDelta(delta); });
    TDADataStreamer r;
    r.Initialize(bytes);
    EXPECT_EQ(r.DeltaNames(), QStringList{"Goods"});
    TDADelta back;
    ASSERT_TRUE(r.ReadDelta(QStringLiteral("goods"), back));
    // A name the stream does not hold gives false and leaves back as it was; the checks below
    // still use the delta read just before.
    EXPECT_FALSE(r.ReadDelta(QStringLiteral("BillDetail"), back));
    expectSameFields(back.Fields(), delta.Fields());
    ASSERT_EQ(back.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        const TDADeltaChange &a = delta.Change(i), &b = back.Change(i);
        EXPECT_EQ(a.ChangeType, b.ChangeType);
        EXPECT_EQ(a.RecID, b.RecID);
        EXPECT_EQ(a.Status, b.Status);
        EXPECT_EQ(a.Message, b.Message);
        ASSERT_EQ(a.OldValues.size(), b.OldValues.size());
        ASSERT_EQ(a.NewValues.size(), b.NewValues.size());
        for (int f = 0; f < a.OldValues.size(); ++f)
            EXPECT_TRUE(TDAValue::Equal(a.OldValues[f], b.OldValues[f])) << i << "/" << f;
        for (int f = 0; f < a.NewValues.size(); ++f) {
            EXPECT_TRUE(TDAValue::Equal(a.NewValues[f], b.NewValues[f])) << i << "/" << f;
            EXPECT_EQ(a.NewValues[f].isValid(), b.NewValues[f].isValid()) << i << "/" << f;
        }
    }
    // Decimals are compared as unscaled number and scale, so no rounding can hide: 12.3456 is
    // 123456 with scale 4, and -0.05 is -5 with scale 2.
    EXPECT_EQ(back.NewValue(0, QStringLiteral("PRICE")).value<TIBCDecimal>(), (TIBCDecimal{123456, 4}));
    EXPECT_EQ(back.NewValue(0, QStringLiteral("AMOUNT")).value<TIBCDecimal>(), (TIBCDecimal{-5, 2}));
    EXPECT_EQ(back.NewValue(0, QStringLiteral("REMARK")), QVariant(QString())); // empty is not null
}

TEST(DADataStreamerTest, TableEditsBecomeADeltaInTheOrderMade)
{
    TDADataTable t(QStringLiteral("Goods"));
    t.AddField(keyField(QStringLiteral("ID_")));
    t.AddField({QStringLiteral("NAME_"), TDADataType::String, 60});
    TDAFieldDef shown{QStringLiteral("FACTORYNAME"), TDADataType::String, 60};
    // A field shown to the user but not written back; edits to it must leave no trace in the
    // delta.
    shown.LogChanges = false;
    t.AddField(shown);
    // Loaded rows are the starting state and are not logged, which the check after Open()
    // confirms.
    for (qlonglong id = 1; id <= 5; ++id)
        t.AddLoadedRow({id, QStringLiteral("n%1").arg(id), QStringLiteral("厂")});
    t.Open();
    EXPECT_FALSE(t.HasDelta());

    // Record numbers start at 1, so go(2) lands on the row with ID_ 2 as long as no earlier row
    // has been deleted.
    auto go = [&](int recNo) { t.SetRecNo(recNo); };
    go(2);
    t.Edit();
    t.FieldByName(QStringLiteral("NAME_")).SetValue(QStringLiteral("改"));
    t.Post(); // update of 2
    t.Append();
    t.FieldByName(QStringLiteral("ID_")).SetValue(6);
    t.FieldByName(QStringLiteral("NAME_")).SetValue(QStringLiteral("新"));
    t.Post(); // insert of 6
    t.Append();
    t.FieldByName(QStringLiteral("ID_")).SetValue(7);
    t.Post();
    t.Delete(); // inserted and deleted: nothing
    go(3);
    t.Edit();
    t.FieldByName(QStringLiteral("NAME_")).SetValue(QStringLiteral("x"));
    t.Post();
    t.Delete(); // updated, then deleted: a delete with the original values
    go(1);
    t.Edit();
    t.FieldByName(QStringLiteral("NAME_")).SetValue(QStringLiteral("n1"));
    t.Post(); // the same value: no change
    // Record 3 is now the row with ID_ 4, since the row with ID_ 3 has just been deleted.
    go(3);
    t.Edit();
    t.FieldByName(QStringLiteral("FACTORYNAME")).SetValue(QStringLiteral("别的厂"));
    t.Post(); // a field that is not written back: no change
    EXPECT_THROW(t.FieldByName(QStringLiteral("NAME_")).SetValue(1), EDAException); // not in edit state
    // The edit state is needed first, so that the exception below comes from the text that is no
    // number and not from a missing Edit().
    t.Edit();
    EXPECT_THROW(t.FieldByName(QStringLiteral("ID_")).SetValue(QStringLiteral("seven")), EDAException);
    t.Cancel();

    ASSERT_TRUE(t.HasDelta());
    const TDADelta delta = t.GetDelta();
    EXPECT_EQ(delta.LogicalName(), QStringLiteral("Goods"));
    ASSERT_EQ(delta.Fields().size(), 2); // FACTORYNAME is not sent
    // What is left of the edits is the update of 2, the insert of 6 and the delete of 3, in that
    // order. The pair on row 7 cancels out, and the last two edits changed nothing that is sent.
    ASSERT_EQ(delta.Count(), 3);
    EXPECT_EQ(delta.Change(0).ChangeType, TDAChangeType::Update);
    EXPECT_EQ(delta.OldValue(0, QStringLiteral("NAME_")), QVariant(QStringLiteral("n2")));
    EXPECT_EQ(delta.NewValue(0, QStringLiteral("NAME_")), QVariant(QStringLiteral("改")));
    EXPECT_EQ(delta.Change(1).ChangeType, TDAChangeType::Insert);
    EXPECT_EQ(delta.NewValue(1, QStringLiteral("ID_")), QVariant(qlonglong(6)));
    EXPECT_EQ(delta.Change(2).ChangeType, TDAChangeType::Delete);
    EXPECT_EQ(delta.OldValue(2, QStringLiteral("NAME_")), QVariant(QStringLiteral("n3")));
    // Five loaded rows, one more for 6 and one less for 3; row 7 came and went.
    EXPECT_EQ(t.RecordCount(), 5);

    // The server's answer: the insert came back with a value it set.
    TDADelta result = delta;
    result.Change(1).Status = TDAChangeStatus::Resolved;
    result.SetNewValue(1, QStringLiteral("NAME_"), QStringLiteral("新（已存）"));
    // Merging takes the server's values into the rows and empties the change log, so the merged
    // state becomes the new base for later edits.
    t.MergeDelta(&result);
    EXPECT_FALSE(t.HasDelta());
    t.Last();
    EXPECT_EQ(t.FieldByName(QStringLiteral("NAME_")).AsString(), QStringLiteral("新（已存）"));

    // CancelUpdates undoes what was not applied yet.
    t.First();
    t.Edit();
    t.FieldByName(QStringLiteral("NAME_")).SetValue(QStringLiteral("y"));
    t.Post();
    t.Delete();
    t.Append();
    t.FieldByName(QStringLiteral("ID_")).SetValue(8);
    t.Post();
    // Goes back to the state after the merge, not to the rows first loaded: n1 returns and row 8
    // goes, while the merged values stay.
    t.CancelUpdates();
    EXPECT_FALSE(t.HasDelta());
    EXPECT_EQ(t.RecordCount(), 5);
    QStringList names;
    for (t.First(); !t.Eof(); t.Next())
        names << t.FieldByName(QStringLiteral("NAME_")).AsString();
    // Sorted, so the check does not depend on where the restored row is put back.
    names.sort();
    EXPECT_EQ(names, (QStringList{"n1", "n4", "n5", "改", "新（已存）"}));
}

// A stream of one dataset (one LargeInt field, one row) and one delta, whose
// byte positions the damage cases below name.
QByteArray smallStream()
{
    TDADataTable t(QStringLiteral("T"));
    t.AddField({QStringLiteral("ID"), TDADataType::LargeInt});
    // One row of one 8-byte value keeps the stream short enough to name each byte. Changing a
    // name, a type or the order of the two entries moves the offsets listed below.
    t.AddLoadedRow({qlonglong(42)});
    TDADelta d(QStringLiteral("D"), {{QStringLiteral("S"), TDADataType::String}});
    d.AddInsert({{"S", "x"}});
    return write([&](TDADataStreamer &w) {
        w.WriteDataset(t);
        w.WriteDelta(d);
    });
}

// Offsets in smallStream(): header 0..4; dataset entry kind 5, name 6..8,
// payload length 9..12, field count 13..14, field name 15..18, type 19, size
// 20..23, scale 24, flags 25, label 26..27, description 28..31, row count
// 32..35, null map 36, value 37..44; delta entry kind 45, name 46..48,
// payload length 49..52, field 53..70, change count 71..74, change kind 75,
// status 76, record id 77..80, message length 81..84, null map 85, string
// length 86..89, string 90; end 91.
void expectDamaged(const QByteArray &bytes, const char *what)
{
    QByteArray copy = bytes;
    TDADataStreamer r;
    // Damage may show at once or only when an entry is read, so opening and both reads stand in
    // the same block. Only EDAStreamError counts as a proper refusal; an exception of another type
    // escapes and fails the test.
    try {
        r.Initialize(copy, TDAStreamerInitialization::ReadAccess);
        TDADataTable t;
        r.ReadDataset(QStringLiteral("T"), t);
        TDADelta d;
        r.ReadDelta(QStringLiteral("D"), d);
        ADD_FAILURE() << what << ": read without complaint";
    } catch (const EDAStreamError &) {
    }
}

// A stream of one dataset "T" of LargeInt fields whose rows are all null,
// written byte by byte.
QByteArray nullRows(int fieldCount, quint32 rowCount)
{
    QByteArray payload;
    QDataStream s(&payload, QIODevice::WriteOnly);
    // QDataStream writes big-endian unless told otherwise, while the stream's numbers have their
    // lowest byte first.
    s.setByteOrder(QDataStream::LittleEndian);
    s << quint16(fieldCount);
    for (int i = 0; i < fieldCount; ++i) {
        const QByteArray name = "F" + QByteArray::number(i);
        s << quint16(name.size());
        // Written raw, because the stream operator for a byte array would put a 32-bit length of
        // its own before the 16-bit one written above.
        s.writeRawData(name.constData(), int(name.size()));
        // Type, size, scale, flags, label length and description length, in the order and widths
        // of bytes 19 to 31 of smallStream(). Both texts are empty, so nothing follows their
        // lengths.
        s << quint8(TDADataType::LargeInt) << quint32(0) << quint8(0) << quint8(0) << quint16(0) << quint32(0);
    }
    s << rowCount;
    // A row's null map has one bit for each field, rounded up to whole bytes: 16 fields take 2
    // bytes, 4096 take 512. With the bits set a row has no values after its map.
    payload.append(QByteArray(qsizetype(rowCount) * ((fieldCount + 7) / 8), '\xFF'));
    // Header, entry kind, name length and the name T. The length 9 is given because the text holds
    // a zero byte, at which a plain C string would end.
    QByteArray bytes("QZDA\x01\x01\x01\x00T", 9);
    QDataStream e(&bytes, QIODevice::Append);
    e.setByteOrder(QDataStream::LittleEndian);
    // The payload is built on its own first, since its length has to stand before it.
    e << quint32(payload.size());
    bytes += payload;
    bytes += '\0';
    return bytes;
}

// Overwrites as many bytes as it is given, so the length and the offsets behind them stay the
// same. A replacement holding a zero byte has to be passed as a QByteArray with an explicit
// length, or it would be cut short there.
QByteArray patched(QByteArray b, int at, const QByteArray &bytes)
{
    b.replace(at, bytes.size(), bytes);
    return b;
}

TEST(DADataStreamerTest, BytesThatAreNotAStreamAreRefusedClearly)
{
    const QByteArray good = smallStream();
    // Pins the layout: if the format changes, the test stops here instead of patching the wrong
    // bytes below.
    ASSERT_EQ(good.size(), 92);
    {
        QByteArray copy = good;
        TDADataStreamer r;
        // The undamaged stream has to read well first, otherwise the refusals below would prove
        // nothing about the damage.
        r.Initialize(copy, TDAStreamerInitialization::ReadAccess);
        TDADataTable t;
        r.ReadDataset(QStringLiteral("T"), t);
        EXPECT_EQ(t.RowValues(0), QList<QVariant>{qlonglong(42)});
    }

    // Every cut of the stream.
    for (int n = 1; n < good.size(); ++n)
        expectDamaged(good.left(n), "truncated");

    // The largest 32-bit count or length, 4294967295. As a signed record id the same bytes read as
    // -1.
    const QByteArray max32("\xFF\xFF\xFF\xFF", 4);
    // Each case spoils one place and leaves the rest intact, so the refusal can be laid to that
    // place. A row count of 2 is the closest miss: the payload has bytes for just one row.
    const struct
    {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"magic", patched(good, 0, "XZDA")},
        {"version", patched(good, 4, "\x02")},
        {"entry kind", patched(good, 5, "\x07")},
        {"payload length past the end", patched(good, 9, max32)},
        {"field count past the end", patched(good, 13, "\xFF\xFF")},
        {"type tag 0", patched(good, 19, QByteArray(1, '\0'))},
        {"type tag past the last", patched(good, 19, "\x12")},
        {"scale", patched(good, 24, "\x13")},
        {"description length", patched(good, 28, max32)},
        {"row count that the bytes cannot hold", patched(good, 32, max32)},
        {"row count one too many", patched(good, 32, QByteArray("\x02\x00\x00\x00", 4))},
        {"change count that the bytes cannot hold", patched(good, 71, max32)},
        {"change kind", patched(good, 75, "\x04")},
        {"change status", patched(good, 76, "\x03")},
        {"negative record id", patched(good, 77, max32)},
        {"message length", patched(good, 81, max32)},
        {"string length", patched(good, 86, max32)},
        {"bytes after the end", good + "x"},
        {"no end", good.left(91) + "\x03"},
    };
    for (const auto &c : cases)
        expectDamaged(c.bytes, c.what);

    // Values a type cannot hold.
    TDADataTable odd(QStringLiteral("T"));
    odd.AddField({QStringLiteral("B"), TDADataType::Boolean});
    odd.AddField({QStringLiteral("T2"), TDADataType::Time});
    // 23:59:59.999 is the last time a day has, 86399999 ms; the patch below goes one past it.
    odd.AddLoadedRow({true, QTime(23, 59, 59, 999)});
    const QByteArray oddBytes = write([&](TDADataStreamer &w) { w.WriteDataset(odd); });
    // Counted back from the end: the end marker, 4 bytes of time, 1 of boolean and 1 of null map.
    // So row is the null map, row + 1 the boolean and row + 2 the time.
    const int row = int(oddBytes.size()) - 1 - 4 - 1 - 1; // time, boolean, null map
    expectDamaged(patched(oddBytes, row + 1, "\x02"), "boolean 2");
    // Lowest byte first this is 0x05265C00, which is 86400000.
    expectDamaged(patched(oddBytes, row + 2, QByteArray("\x00\x5C\x26\x05", 4)), "time of 86400000 ms");

    // A short stream of null rows may not ask for gigabytes of values.
    {
        TDADataStreamer r;
        // 1600 nulls from two bytes a row are legitimate, so a guard against large streams must
        // not refuse rows merely for being that short.
        r.Initialize(nullRows(16, 100));
        TDADataTable t;
        r.ReadDataset(QStringLiteral("T"), t);
        EXPECT_EQ(t.RecordCount(), 100);
        EXPECT_FALSE(t.RowValues(99)[15].isValid());
    }
    // 4096 times 4097 makes 16781312 values out of 512 bytes a row. The lengths in the stream
    // agree with its bytes, so only the number of values can be the ground for refusal.
    const QByteArray huge = nullRows(4096, 4097); // about 2 MiB for 16.8 million values
    EXPECT_LT(huge.size(), 3 << 20);
    expectDamaged(huge, "too many values");

    // Nothing written is a stream that holds nothing.
    QByteArray empty;
    TDADataStreamer r;
    r.Initialize(empty, TDAStreamerInitialization::ReadAccess);
    TDADelta d;
    // A missing delta is an answer, not an error, even when there are no bytes.
    EXPECT_FALSE(r.ReadDelta(QStringLiteral("D"), d));
}

TEST_F(DataAccessTest, DamagedStreamsNeverReadPastTheirBytes)
{
    TDADataset goods(*connection, schema.DatasetByName(QStringLiteral("Goods")));
    TDADataTable table;
    table.LoadFromDataset(goods);
    table.Edit();
    table.FieldByName(QStringLiteral("NAME_")).SetValue(QStringLiteral("改过"));
    table.Post();
    // Holds a dataset and a delta, so random damage can hit the reading of either.
    const QByteArray good = write([&](TDADataStreamer &w) {
        w.WriteDataset(goods);
        w.WriteDelta(table.GetDelta());
    });
    // A fixed seed gives the same damage in each run, so a round that fails can be repeated.
    QRandomGenerator random(20240601);
    int refused = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes = good;
        // One to four bytes are overwritten, at places that may coincide and with values that may
        // equal the old ones.
        for (int k = 0, n = 1 + int(random.bounded(4)); k < n; ++k)
            bytes[int(random.bounded(int(bytes.size())))] = char(random.bounded(256));
        // Every third round, starting with the first, also cuts the stream at a random length,
        // which may be zero.
        if (round % 3 == 0)
            bytes.truncate(int(random.bounded(int(bytes.size()))));
        try {
            TDADataStreamer r;
            r.Initialize(bytes, TDAStreamerInitialization::ReadAccess);
            TDADataTable t;
            // The names come from the damaged bytes themselves, so whatever the reader still lists
            // is also read. One table serves for all of them and has to cope with what an earlier
            // read left in it.
            for (const QString &name : r.DatasetNames())
                r.ReadDataset(name, t);
            TDADelta d;
            for (const QString &name : r.DeltaNames())
                r.ReadDelta(name, d);
        } catch (const EDAException &) {
            ++refused;
        }
    }
    // Not each round has to be refused: a changed letter in a text still gives a valid stream. The
    // bound only makes sure that much of the damage was noticed; the main point is that the rounds
    // end without a crash or an exception of another type.
    EXPECT_GT(refused, 1000);
}

} // namespace
