#include "qzServerScheduler.h"

#include <cmath>

#include "ExceptionText.h"
#include "qzExceptions.h"
#include "qzServerFramework.h"
#include "qzServerObject.h"
#include "qzSessions.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QScopeGuard>

namespace {

// A scheduled backup has no one to tell: its failure goes to the server's
// log, where the administrator finds it.
Q_LOGGING_CATEGORY(lcScheduler, "qz.server.scheduler")

void logFailure(const QString &text)
{
    qCWarning(lcScheduler, "%s", qUtf8Printable(text));
    LogIt(text);
}

QDate dateOf(TDateTime value)
{
    return DateTimeToQDateTime(value).date();
}

QTime timeOf(TDateTime value)
{
    return DateTimeToQDateTime(value).time();
}

void saveSettings()
{
    try {
        ServerObject().SaveConfig();
    } catch (const std::exception &e) {
        logFailure(QStringLiteral("保存服务器设置失败：") + ExceptionText(e));
    }
}

} // namespace

TqzServerSchedulerThread::TqzServerSchedulerThread(const QStringList &profiles, QObject *parent)
    : QThread(parent), m_profiles(profiles)
{
}

// A profile that is no longer listed is skipped by the backup itself.
void TqzServerSchedulerThread::run()
{
    for (const QString &name : std::as_const(m_profiles)) {
        // A year closing needs the database to itself and replaces it
        // whole: a held profile is left for the next round (the closing
        // backs it up itself), and no closing starts while the copy is
        // made.
        if (!SessionObjectList().BeginServerWork(name)) {
            logFailure(QStringLiteral("账套%1正在进行年结存或恢复，本次不自动备份。").arg(name));
            continue;
        }
        const auto work = qScopeGuard([&] { SessionObjectList().EndServerWork(name); });
        try {
            ServerObject().GetProfileManager()->BackupProfile(name, true, QString());
        } catch (const std::exception &e) {
            m_error = QStringLiteral("自动备份账套%1失败：%2").arg(name, ExceptionText(e));
            logFailure(m_error);
            return;
        }
    }
}

TqzServerScheduler::TqzServerScheduler(QObject *parent)
    : QObject(parent), m_clock([] { return DateTimeFromQDateTime(QDateTime::currentDateTime()); })
{
    LoadBackupConfig();
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &TqzServerScheduler::OnTimer);
    m_timer.start();
}

TqzServerScheduler::~TqzServerScheduler()
{
    finishRun();
}

void TqzServerScheduler::LoadBackupConfig()
{
    finishRun();
    const TqzServerObject &server = ServerObject();
    m_lastBackupTime = server.LastBackupTime();
    m_autoBackup = server.AutoBackup();
    m_schedule.BackupDay = server.BackupDay();
    m_schedule.BackupTime = server.BackupTime();
    m_schedule.BackupTimeType = server.BackupTimeType();
    m_schedule.BackupWeek = server.BackupWeek();
    server.GetAutoBackupProfileList(m_profiles);
}

constexpr double kAverageDaysPerMonth = 30.4375;

bool TqzServerScheduler::IsBackupDue(const TqzBackupSchedule &schedule, TDateTime lastBackupTime, TDateTime now)
{
    const QDate last = dateOf(lastBackupTime);
    const QDate today = dateOf(now);
    const double startOfToday = std::floor(now);
    if (last >= today)
        return false;
    switch (schedule.BackupTimeType) {
    case 0:
        return timeOf(schedule.BackupTime) < timeOf(now);
    case 1:
        // Whole weeks between the last run and the start of today: a run a
        // few seconds after midnight makes the same weekday of the next
        // week fall just short, so weekly backups follow the stored time,
        // not the calendar.
        return std::floor((startOfToday - lastBackupTime) / 7.0) >= 1
            && today.dayOfWeek() == schedule.BackupWeek + 1;
    case 2:
        // Whole months of the average length 30.4375 days.
        return std::floor((startOfToday - lastBackupTime) / kAverageDaysPerMonth) >= 1
            && today.day() == schedule.BackupDay + 1;
    default:
        return false;
    }
}

void TqzServerScheduler::OnTimer()
{
    if (m_busy || !m_autoBackup)
        return;
    TqzServerObject &server = ServerObject();
    const TDateTime now = m_clock();
    if (server.LastBackupTime() > now) {
        // The clock was set back. Both copies move, or the scheduler would
        // wait for the old future time before it backs up again.
        server.SetLastBackupTime(now);
        m_lastBackupTime = now;
        saveSettings();
        return;
    }
    if (!IsBackupDue(m_schedule, m_lastBackupTime, now))
        return;
    m_timer.stop();
    m_busy = true;
    m_thread = new TqzServerSchedulerThread(m_profiles);
    const quint64 run = ++m_run;
    connect(m_thread, &QThread::finished, this, [this, run] {
        if (run == m_run)
            finishRun();
    });
    m_thread->start();
}

// Runs once per run: when the thread's finished signal arrives, or earlier
// when someone waited for the thread.
void TqzServerScheduler::finishRun()
{
    if (!m_thread)
        return;
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    m_lastBackupTime = m_clock();
    ServerObject().SetLastBackupTime(m_lastBackupTime);
    saveSettings();
    m_busy = false;
    m_timer.start();
}
