#pragma once
// The automatic backups. The server window makes one scheduler; every
// second it decides from the server object's backup settings whether a
// backup is due and then backs up the profiles of the automatic backup list
// on a thread of its own, so that the window, the session timer and the
// rest of the main thread go on meanwhile.

#include "qzDateTime.h"

#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QThread>
#include <QtCore/QTimer>

#include <functional>

// The settings a due backup is decided by, as the server object holds them.
struct TqzBackupSchedule
{
    quint8 BackupTimeType = 0;  // 0 daily, 1 weekly, 2 monthly, others never
    int BackupDay = 0;          // monthly: the day of the month, 0 for the 1st
    int BackupWeek = 0;         // weekly: the weekday, 0 for Monday
    TDateTime BackupTime = 0;   // daily: only the time of day counts
};

// Backs up the named profiles, in order, as automatic backups; the first
// failure ends the run.
class TqzServerSchedulerThread : public QThread
{
    Q_OBJECT
public:
    explicit TqzServerSchedulerThread(const QStringList &profiles, QObject *parent = nullptr);
    // The failure that ended the run; empty when every backup was made.
    QString Error() const { return m_error; }

protected:
    void run() override;

private:
    QStringList m_profiles;
    QString m_error;
};

class TqzServerScheduler : public QObject
{
    Q_OBJECT
public:
    // The local date and time; tests give their own.
    using Clock = std::function<TDateTime()>;

    // Loads the settings and starts the one-second timer.
    explicit TqzServerScheduler(QObject *parent = nullptr);
    // Waits for a running backup.
    ~TqzServerScheduler() override;

    // Takes a copy of the backup settings and of the automatic backup list
    // from the server object, after waiting for a running backup. The server
    // window calls it when the settings changed.
    void LoadBackupConfig();
    // One tick: nothing while a backup runs or automatic backup is off. A
    // last backup in the future (the clock was set back) becomes now. When a
    // backup is due the run starts, and when it ends its time is stored as
    // the last backup time and the settings are saved.
    void OnTimer();

    bool Busy() const { return m_busy; }
    QTimer &Timer() { return m_timer; }
    void SetClock(Clock clock) { m_clock = std::move(clock); }

    // Daily: the last backup was on an earlier day and the time of day has
    // passed BackupTime. Weekly: today is the weekday and at least 7 × 24
    // hours lie between the last backup and the start of today. Monthly:
    // today is the day of the month and at least one average month (30.4375
    // days) lies between them (a BackupDay the month does not have skips
    // that month).
    static bool IsBackupDue(const TqzBackupSchedule &schedule, TDateTime lastBackupTime, TDateTime now);

private:
    void finishRun();

    QTimer m_timer;
    TqzServerSchedulerThread *m_thread = nullptr;
    quint64 m_run = 0; // counts the runs, so a late finished signal is told from the current one
    bool m_busy = false;
    TDateTime m_lastBackupTime = 0;
    bool m_autoBackup = false;
    TqzBackupSchedule m_schedule;
    QStringList m_profiles;
    Clock m_clock;
};
