// When automatic backups are due, and a scheduled run on its own thread.

#include "ProfilesEnvironment.h"

#include "qzProfileManager.h"
#include "qzServerObject.h"
#include "qzServerScheduler.h"
#include "qzSessions.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QMutex>
#include <QtCore/QScopeGuard>
#include <QtCore/QThread>
#include <QtCore/QUuid>

using namespace ProfilesTest;

namespace {

// Leaving out the time gives 00:00:00, which the weekly and monthly cases below rely on.
TDateTime At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return EncodeDateTime(year, month, day, hour, minute, second);
}

// The time of day is stored as a fraction of day zero (1899-12-30), so Daily(2) holds 2/24, about
// 0.083.
TqzBackupSchedule Daily(int hour, int minute = 0)
{
    TqzBackupSchedule s;
    s.BackupTimeType = 0;
    s.BackupTime = EncodeDateTime(1899, 12, 30, hour, minute, 0);
    return s;
}

// Days count from 0 for Monday, so 2 is Wednesday and 6 is Sunday.
TqzBackupSchedule Weekly(int week)
{
    TqzBackupSchedule s;
    s.BackupTimeType = 1;
    s.BackupWeek = week;
    return s;
}

// Days count from 0, so 0 is the 1st and 30 is the 31st.
TqzBackupSchedule Monthly(int day)
{
    TqzBackupSchedule s;
    s.BackupTimeType = 2;
    s.BackupDay = day;
    return s;
}

// The warnings written while it lives (from any thread).
class WarningLog
{
public:
    // Empties the shared list first and only then installs the handler, so no line caught by this
    // log is lost. The previous handler is kept in a static, so only one WarningLog may live at a
    // time.
    WarningLog()
    {
        {
            // The lock is released before the handler goes in; Handle takes the same mutex, which
            // is not recursive.
            QMutexLocker locker(&s_lock);
            s_lines.clear();
        }
        s_previous = qInstallMessageHandler(&WarningLog::Handle);
    }
    ~WarningLog() { qInstallMessageHandler(s_previous); }
    // Returns a copy made under the lock, because a backup thread may still be adding lines.
    static QStringList Lines()
    {
        QMutexLocker locker(&s_lock);
        return s_lines;
    }

private:
    // Static because Qt takes a plain function pointer, which is also why the members below are
    // static. While it is installed, messages of other kinds or categories are swallowed, not
    // passed to the previous handler.
    static void Handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (type == QtWarningMsg && qstrcmp(context.category, "qz.server.scheduler") == 0) {
            QMutexLocker locker(&s_lock);
            s_lines << text;
        }
    }
    static inline QMutex s_lock;
    static inline QStringList s_lines;
    static inline QtMessageHandler s_previous = nullptr;
};

} // namespace

// 2024-03-06 and 2024-03-13 are Wednesdays (BackupWeek 2).
TEST(ServerScheduler, DueTimes)
{
    // Both moments are given as data, so the rule is tested without a real clock. A last of 0
    // stands for never run.
    struct Case
    {
        const char *what;
        TqzBackupSchedule schedule;
        TDateTime last, now;
        bool due;
    };
    // The weekly gap is measured to 00:00 of the current day. From Sunday 3 March 09:00 to 10
    // March 00:00 is 6.625 days, so a tick at 09:00 is not due although seven full days have
    // passed. For monthly schedules a gap just under 31 days is enough and one just under 28 is
    // not, so after 1 February 2023 the next due date is 1 April.
    const Case cases[] = {
        {"daily, yesterday's run, just after the time", Daily(2), At(2024, 3, 5, 2), At(2024, 3, 6, 2, 0, 1), true},
        {"daily, at the time itself", Daily(2), At(2024, 3, 5, 2), At(2024, 3, 6, 2, 0, 0), false},
        {"daily, before the time", Daily(2), At(2024, 3, 5, 2), At(2024, 3, 6, 1, 59, 59), false},
        {"daily, already run today", Daily(2), At(2024, 3, 6, 2, 0, 1), At(2024, 3, 6, 23), false},
        {"daily at midnight, never run", Daily(0), 0, At(2024, 3, 6, 0, 0, 1), true},
        {"weekly, exactly seven days back at 00:00", Weekly(2), At(2024, 2, 28), At(2024, 3, 6, 0, 0, 1), true},
        {"weekly, last Wednesday's run a little after 00:00", Weekly(2), At(2024, 2, 28, 0, 0, 5),
         At(2024, 3, 6, 0, 0, 1), false},
        {"weekly, the Wednesday after that", Weekly(2), At(2024, 2, 28, 0, 0, 5), At(2024, 3, 13, 0, 0, 1), true},
        {"weekly, the wrong weekday", Weekly(2), At(2024, 2, 28), At(2024, 3, 7, 9), false},
        {"weekly, fewer than seven days since a run on Monday", Weekly(2), At(2024, 3, 4, 9), At(2024, 3, 6, 9),
         false},
        {"weekly, the Wednesday after", Weekly(2), At(2024, 3, 4, 9), At(2024, 3, 13), true},
        {"weekly, Sunday, a week after a run at 00:00", Weekly(6), At(2024, 3, 3), At(2024, 3, 10, 0, 0, 1), true},
        {"weekly, Sunday, a run later that day falls short", Weekly(6), At(2024, 3, 3, 9), At(2024, 3, 10, 9), false},
        {"monthly on the 1st, February after January", Monthly(0), At(2023, 1, 1, 0, 0, 5), At(2023, 2, 1, 0, 0, 1),
         true},
        {"monthly on the 1st, March after a February of 28 days", Monthly(0), At(2023, 2, 1, 0, 0, 5),
         At(2023, 3, 1, 0, 0, 1), false},
        {"monthly on the 1st, April after February", Monthly(0), At(2023, 2, 1, 0, 0, 5), At(2023, 4, 1, 0, 0, 1),
         true},
        {"monthly, a run later in the last month", Monthly(0), At(2024, 1, 20), At(2024, 2, 1, 9), false},
        {"monthly, not the day", Monthly(0), At(2024, 1, 1), At(2024, 2, 2, 9), false},
        {"monthly on the 31st, a month of 29 days", Monthly(30), At(2024, 1, 31), At(2024, 2, 29, 9), false},
        {"monthly on the 31st, the next month that has it", Monthly(30), At(2024, 1, 31), At(2024, 3, 31, 9), true},
        {"another kind of schedule", TqzBackupSchedule{3, 0, 0, 0}, 0, At(2024, 3, 6, 9), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TqzServerScheduler::IsBackupDue(c.schedule, c.last, c.now), c.due) << c.what;
}

namespace {

// Sets the shared server object to a daily backup at midnight whose last run was a day ago, so
// that the first tick at the time held in now starts a run. Tests drive OnTimer() themselves and
// replace the clock, so they need not wait for real time to pass.
class Scheduler : public ProfilesFixture
{
protected:
    void SetUp() override
    {
        // The base fixture goes first; the settings below are then made on top of what it
        // prepared.
        ProfilesFixture::SetUp();
        TqzServerObject &server = ServerObject();
        server.SetAutoBackup(true);
        server.SetBackupTimeType(0);
        server.SetBackupTime(0);
        // One whole day is 1 in a TDateTime, so this is the same time yesterday.
        server.SetLastBackupTime(now - 1);
        server.SaveConfig();
    }

    // Waits up to 60 seconds and handles main-thread events meanwhile, since the end of a run is
    // signalled to that thread. It returns false at the limit, so a stuck run becomes a failed
    // check and not a hang.
    static bool WaitUntilIdle(TqzServerScheduler &scheduler)
    {
        QDeadlineTimer deadline(60000);
        while (scheduler.Busy() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return !scheduler.Busy();
    }

    // Read once for each test, so the injected clock and the expected values are exactly the same
    // number.
    const TDateTime now = DateTimeFromQDateTime(QDateTime::currentDateTime());
};

} // namespace

TEST_F(Scheduler, AClockSetBackMovesTheLastBackupToNow)
{
    // Puts the last backup ten days ahead of the clock, as if the clock had been set back since.
    ServerObject().SetLastBackupTime(now + 10);
    ServerObject().SaveConfig();
    TqzServerScheduler scheduler;
    // The clock is a callable, so later steps can move time without rebuilding the scheduler.
    scheduler.SetClock([this] { return now; });
    scheduler.OnTimer();
    EXPECT_FALSE(scheduler.Busy()) << "the tick that found the clock set back is skipped";
    EXPECT_DOUBLE_EQ(ServerObject().LastBackupTime(), now);
    TqzServerObject saved;
    // The saved value went through text with milliseconds, so it may differ by a small fraction;
    // the tolerance is one second, 1/86400 of a day.
    EXPECT_NEAR(saved.LastBackupTime(), now, 1.0 / 86400);

    // The scheduler's own copy moved as well: tomorrow's tick backs up.
    scheduler.SetClock([this] { return now + 1; });
    scheduler.OnTimer();
    EXPECT_TRUE(scheduler.Busy());
    EXPECT_TRUE(WaitUntilIdle(scheduler));
}

TEST_F(Scheduler, ARunBacksUpOnItsOwnThreadWhileTheMainThreadGoesOn)
{
    Manager().CreateProfile(QStringLiteral("自动一"), false);
    Manager().CreateProfile(QStringLiteral("自动二"), false);
    // 64 KB of the letter x is no database, so backing up this profile must fail.
    const QString bad = WriteFile(HomeFile(QStringLiteral("Data/Damaged.WDB")), QByteArray(65536, 'x'));
    List().AddProfile(std::make_shared<TqzProfile>(QStringLiteral("坏账套"), bad, QStringLiteral("SYSDBA"), QString()));
    // A name no longer listed is passed over; the damaged database ends the
    // run before the last profile.
    ServerObject().SetBackupProfiles(QStringLiteral("已删除,自动一,坏账套,自动二"));
    ServerObject().SaveConfig();

    // Declared before the scheduler and therefore destroyed after it, so the handler is in place
    // for the scheduler's whole life.
    WarningLog log;
    TqzServerScheduler scheduler;
    // One hour later than now, to tell the end of the run from its start.
    const TDateTime finished = now + 1.0 / 24;
    scheduler.SetClock([this] { return now; });
    Manager().Lock(); // holds the backup thread at its first backup
    scheduler.OnTimer();
    EXPECT_TRUE(scheduler.Busy());
    // The timer rests during a run, so no second tick can come from it while the first is still at
    // work.
    EXPECT_FALSE(scheduler.Timer().isActive());

    int ticks = 0;
    QTimer sessionTimer;
    QObject::connect(&sessionTimer, &QTimer::timeout, [&] { ++ticks; });
    sessionTimer.start(10);
    // The main thread's timers go on while the backup waits, however long
    // a busy machine takes for them (a main thread that waited for the
    // backup would hang here until the test's time limit).
    while (ticks <= 5)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(scheduler.Busy());
    // Time moves on while the run is held, so the last backup time checked below can only be the
    // moment the run ended.
    scheduler.SetClock([finished] { return finished; });
    Manager().Unlock();

    // An assertion, because the checks after it read what a finished run left behind.
    ASSERT_TRUE(WaitUntilIdle(scheduler));
    EXPECT_TRUE(scheduler.Timer().isActive());
    // The folder is named after the real date; the injected clock has no part in it.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    const QStringList files = QDir(HomeFile(QStringLiteral("Backups/") + today)).entryList(QDir::Files);
    // Of the four names only the second leaves a file: the first is no longer listed, the third
    // fails, and the fourth is not reached.
    ASSERT_EQ(files.size(), 1) << files.join(u' ').toStdString();
    EXPECT_TRUE(files.first().startsWith(QStringLiteral("自动一-") + today + u'_'));
    // The time moves even though the run ended in a failure, so the damaged profile does not bring
    // the backup round again on the next tick.
    EXPECT_DOUBLE_EQ(ServerObject().LastBackupTime(), finished);
    EXPECT_NEAR(TqzServerObject().LastBackupTime(), finished, 1.0 / 86400) << "the run counts and is saved";
    // No one waits for a scheduled run: its failure is in the server's log.
    const QStringList warnings = WarningLog::Lines();
    // Exactly one warning: the name that is no longer listed is passed over without one.
    ASSERT_EQ(warnings.size(), 1) << warnings.join(u'\n').toStdString();
    EXPECT_TRUE(warnings.first().startsWith(QStringLiteral("自动备份账套坏账套失败："))) << warnings.first().toStdString();

    // Done for today.
    scheduler.OnTimer();
    EXPECT_FALSE(scheduler.Busy());
}

TEST_F(Scheduler, LoadingTheSettingsWaitsForTheRunningBackup)
{
    Manager().CreateProfile(QStringLiteral("等待账套"), false);
    ServerObject().SetBackupProfiles(QStringLiteral("等待账套"));
    ServerObject().SaveConfig();
    TqzServerScheduler scheduler;
    scheduler.SetClock([this] { return now; });
    scheduler.OnTimer();
    ASSERT_TRUE(scheduler.Busy());
    ServerObject().SetAutoBackup(false);
    // Returns only after the run has ended. No events are handled between this call and the next
    // check, so the call itself must clear the busy state.
    scheduler.LoadBackupConfig();
    EXPECT_FALSE(scheduler.Busy());
    // One finished file shows that the run was waited for and not broken off.
    EXPECT_EQ(QDir(HomeFile(QStringLiteral("Backups/") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))))
                  .entryList(QDir::Files)
                  .size(),
              1);
    QCoreApplication::processEvents(); // the run's late finished signal changes nothing
    EXPECT_FALSE(scheduler.Busy());
    ServerObject().SetLastBackupTime(0);
    scheduler.OnTimer();
    EXPECT_FALSE(scheduler.Busy()) << "automatic backup is off now";
}

// A year closing replaces its profile's database whole: a run passes over
// a profile a closing holds (the closing backs it up itself) and holds off
// a closing of the profile it is copying.
TEST_F(Scheduler, ARunAndAYearClosingHoldEachOtherOff)
{
    Manager().CreateProfile(QStringLiteral("年结中"), false);
    Manager().CreateProfile(QStringLiteral("备份中"), false);
    ServerObject().SetBackupProfiles(QStringLiteral("年结中,备份中"));
    ServerObject().SaveConfig();
    // Identifies the holder; the same id is used for both profiles, so the refusal below does not
    // come from a different closer.
    const QUuid closer = QUuid::createUuid();
    ASSERT_TRUE(SessionObjectList().HoldProfile(QStringLiteral("年结中"), closer));
    // Releases the hold on every way out, including an assertion that leaves the test early; the
    // session list is shared with other tests.
    const auto release = qScopeGuard([] { SessionObjectList().ReleaseProfile(QStringLiteral("年结中")); });

    WarningLog log;
    TqzServerScheduler scheduler;
    scheduler.SetClock([this] { return now; });
    Manager().Lock(); // holds the run in the copy of the second profile
    scheduler.OnTimer();
    QDeadlineTimer deadline(60000);
    // The run reaches the second profile on its own thread, so this polls with short sleeps; the
    // main thread has no events to handle for it. The 60 second limit keeps a failure from hanging
    // here.
    while (!SessionObjectList().ServerWorkRuns(QStringLiteral("备份中")) && !deadline.hasExpired())
        QThread::msleep(5);
    EXPECT_TRUE(SessionObjectList().ServerWorkRuns(QStringLiteral("备份中")));
    // Starts as None, so the ServerWork expected below must have been set by the refused call.
    TqzSessionObjectList::THoldRefusal refusal = TqzSessionObjectList::THoldRefusal::None;
    EXPECT_FALSE(SessionObjectList().HoldProfile(QStringLiteral("备份中"), closer, &refusal));
    EXPECT_EQ(refusal, TqzSessionObjectList::THoldRefusal::ServerWork);
    // Must come before the wait, or the run would stay held at its copy until the deadline.
    Manager().Unlock();
    ASSERT_TRUE(WaitUntilIdle(scheduler));

    EXPECT_FALSE(SessionObjectList().ServerWorkRuns(QStringLiteral("备份中")));
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    const QStringList files = QDir(HomeFile(QStringLiteral("Backups/") + today)).entryList(QDir::Files);
    // Only the second profile leaves a file; the one held by the closing is skipped, and the run
    // goes on after it.
    ASSERT_EQ(files.size(), 1) << files.join(u' ').toStdString();
    EXPECT_TRUE(files.first().startsWith(QStringLiteral("备份中-")));
    const QStringList warnings = WarningLog::Lines();
    ASSERT_EQ(warnings.size(), 1) << warnings.join(u'\n').toStdString();
    // A held profile does get a warning, and its whole text is fixed here.
    EXPECT_EQ(warnings.first(), QStringLiteral("账套年结中正在进行年结存或恢复，本次不自动备份。"));
    // Once the copy is done the profile can be closed.
    EXPECT_TRUE(SessionObjectList().HoldProfile(QStringLiteral("备份中"), closer));
    // The guard above covers only the first profile, so this hold is given back by hand.
    SessionObjectList().ReleaseProfile(QStringLiteral("备份中"));
}
