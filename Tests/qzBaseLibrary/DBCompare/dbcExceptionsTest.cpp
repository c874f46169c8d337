// SQL Anywhere event and schedule texts, and events changed on one side.
#include "ComparerFixture.h"
#include "NoMessageBox.h"

#include <gtest/gtest.h>

namespace {

using namespace dbcTest;

// Builds SQL Anywhere events and their schedules in memory and compares the SQL they give with
// literal text. Two tests set fields on a TEvtData and its TEvtSdlData and call Def, which makes
// the text from the fields as they stand at that call. The last test runs a whole comparison: fill
// callbacks build a master and a target side, Run compares them, and the rendered script shows
// whether the event is replaced.
TEST(dbcExceptionsTest, ScheduleTexts)
{
    TObjs side;
    side.SetDatabaseType(dbSybaseASA);
    TEvtData event(&side);
    event.SetObjName(QStringLiteral("NIGHTLY"));
    TEvtSdlData *s = event.AddSchedule(QStringLiteral("S1"));
    s->StartTime = QStringLiteral("01:00:00");
    s->EveryMinutes = 30;
    EXPECT_EQ(s->Def(), QStringLiteral("SCHEDULE S1 START TIME '01:00:00' EVERY 30 MINUTES"));
    s->StopTime = QStringLiteral("05:00:00");
    // EveryMinutes is still 30 here, yet the text below says EVERY 2 HOURS: hours go before
    // minutes.
    s->EveryHours = 2;
    // Bit n stands for day n + 1, so bits 0 and 14 give ON(1, 15).
    s->DaysOfMonth = (1u << 0) | (1u << 14);
    s->StartDate = QStringLiteral("2026-01-01");
    EXPECT_EQ(s->Def(), QStringLiteral("SCHEDULE S1 BETWEEN '01:00:00' AND '05:00:00' EVERY 2 HOURS ON(1, 15) "
                                       "START DATE '2026-01-01'"));
    // Bit 31 breaks that rule: it is written as day 0 and listed first.
    s->DaysOfMonth |= 1u << 31;
    EXPECT_TRUE(s->Def().contains(QStringLiteral(" ON(0, 1, 15) ")));
}

TEST(dbcExceptionsTest, EventText)
{
    TObjs side;
    side.SetDatabaseType(dbSybaseASA);
    TEvtData event(&side);
    event.SetObjName(QStringLiteral("NIGHTLY"));
    event.EventType = QStringLiteral("Connect");
    event.Condition = QStringLiteral("event_condition('IdleTime') > 60");
    // A schedule with an empty name leaves the name out: SCHEDULE EVERY 1 HOURS.
    event.AddSchedule(QString())->EveryHours = 1;
    event.AddSchedule(QStringLiteral("S2"))->EverySeconds = 10;
    event.Enabled = false;
    event.Location = QStringLiteral("ALL");
    event.Body = QStringLiteral("BEGIN\r\n  CALL sp_purge();\r\nEND");
    EXPECT_EQ(event.Def(), QStringLiteral("CREATE EVENT NIGHTLY\r\n TYPE Connect\r\n"
                                          " WHERE event_condition('IdleTime') > 60\r\n"
                                          " SCHEDULE EVERY 1 HOURS,\r\n SCHEDULE S2 EVERY 10 SECONDS\r\n"
                                          " DISABLE AT ALL\r\nHANDLER\r\nBEGIN\r\n  CALL sp_purge();\r\nEND"));
    EXPECT_EQ(event.DropDef(), QStringLiteral("DROP EVENT NIGHTLY"));
}

// An event whose schedule changed is dropped and created again; one whose
// schedules differ only in their days of the week (which the text does not
// carry) is equal.
TEST_F(NoMessageBox, ChangedEventIsDroppedAndCreated)
{
    for (bool weekdaysOnly : {false, true}) {
        Comparison run;
        run.master.DatabaseType = run.target.DatabaseType = dbSybaseASA;
        run.master.fill = [](FixtureBuilder &b) {
            auto e = new TEvtData(&b.Side());
            e->SetObjName(QStringLiteral("NIGHTLY"));
            e->AddSchedule(QStringLiteral("S1"))->EveryHours = 1;
            b.Side().AddObj(e, true);
        };
        run.target.fill = [weekdaysOnly](FixtureBuilder &b) {
            auto e = new TEvtData(&b.Side());
            e->SetObjName(QStringLiteral("NIGHTLY"));
            TEvtSdlData *s = e->AddSchedule(QStringLiteral("S1"));
            s->EveryHours = weekdaysOnly ? 1 : 2;
            // Set on the target in both rounds. With weekdaysOnly the hours are 1 on both sides,
            // so this is the sole difference and no alter step may come out; otherwise 1 against 2
            // hours forces one.
            s->DaysOfWeek = 0x3E;
            b.Side().AddObj(e, true);
        };
        ASSERT_TRUE(run.Run());
        const QString script = Render(run.exec);
        EXPECT_EQ(script.contains(QStringLiteral("/* Alter event... */")), !weekdaysOnly);
        if (!weekdaysOnly) {
            EXPECT_LT(script.indexOf(QStringLiteral("DROP EVENT NIGHTLY")),
                      script.indexOf(QStringLiteral("CREATE EVENT NIGHTLY")));
        }
    }
}

} // namespace
