#pragma once
// Backup and restore through the Firebird service manager. Without a server
// name the embedded engine does the work in-process (no server needed);
// with one, that server's service manager does. The backup files are the
// engine's own format, the same that gbak reads and writes.
//
// A backup file names a file on the machine of the engine that does the
// work. A backup of a database on a server into a file of this machine (and
// a restore from one) gives a device instead: the backup's bytes then travel
// through the service manager ("stdout" and "stdin" of the server's gbak)
// and this process writes or reads them.

#include <QtCore/QObject>
#include <QtCore/QString>

class QIODevice;

#include <functional>
#include <memory>

class TIBCService : public QObject
{
    Q_OBJECT
public:
    ~TIBCService() override;

    QString Server() const;
    void SetServer(const QString &server);   // empty: the embedded engine
    QString Port() const;
    void SetPort(const QString &port);
    QString Username() const;
    void SetUsername(const QString &user);
    QString Password() const;
    void SetPassword(const QString &password);
    QString Database() const;
    void SetDatabase(const QString &database); // "host:path" also names the server
    bool Verbose() const;
    void SetVerbose(bool verbose);
    // Receives each line of the service's output as it arrives.
    void SetOnLine(std::function<void(const QString &)> onLine);

    // Runs the service to its end; throws EIBCError with the engine's
    // message when it fails.
    void Execute();

    struct Private;

protected:
    explicit TIBCService(QObject *parent);
    virtual QByteArray StartBlock() const = 0;
    virtual QString Description() const = 0;
    // Each line of output (hands it to the OnLine handler), and the end of
    // a run that the engine reported as successful (may raise).
    virtual void OutputLine(const QString &line);
    virtual void Finished();
    // The device the service's data goes to (a backup's bytes) or comes
    // from (a restore's); none: it works on files and only talks in lines.
    virtual QIODevice *DataOutput() const { return nullptr; }
    virtual QIODevice *DataInput() const { return nullptr; }
    std::unique_ptr<Private> d;
};

class TIBCBackupService : public TIBCService
{
    Q_OBJECT
public:
    explicit TIBCBackupService(QObject *parent = nullptr);
    QString BackupFile() const;
    void SetBackupFile(const QString &file);
    // The backup's bytes come through the service manager and are written
    // to the device (open for writing), in place of a backup file. Verbose
    // output is not asked for then.
    QIODevice *OutputDevice() const { return m_output; }
    void SetOutputDevice(QIODevice *device) { m_output = device; }
    // The tables whose rows are left out (the engine's SQL regular
    // expression of table names, as SIMILAR TO reads it; empty: none):
    // their definitions are backed up, their rows not.
    QString SkipData() const { return m_skipData; }
    void SetSkipData(const QString &tables) { m_skipData = tables; }
    // Whether the backup leaves the garbage it meets to the engine's later
    // collection instead of collecting it as it reads (then it writes
    // nothing to the database).
    bool NoGarbageCollection() const { return m_noGarbageCollection; }
    void SetNoGarbageCollection(bool on) { m_noGarbageCollection = on; }

protected:
    QByteArray StartBlock() const override;
    QString Description() const override;
    QIODevice *DataOutput() const override { return m_output; }

private:
    QString m_backupFile;
    QIODevice *m_output = nullptr;
    QString m_skipData;
    bool m_noGarbageCollection = false;
};

class TIBCRestoreService : public TIBCService
{
    Q_OBJECT
public:
    explicit TIBCRestoreService(QObject *parent = nullptr);
    QString BackupFile() const;
    void SetBackupFile(const QString &file);
    int PageSize() const;
    void SetPageSize(int pageSize);  // 0: the page size of the backup
    // Replace an existing database file; otherwise the restore creates the
    // file and fails when it exists.
    bool Replace() const;
    void SetReplace(bool replace);
    // The tables whose rows are left out (the engine's SQL regular
    // expression of table names, as SIMILAR TO reads it; empty: none):
    // they are made with their indexes, triggers and constraints, empty.
    QString SkipData() const { return m_skipData; }
    void SetSkipData(const QString &tables) { m_skipData = tables; }
    // The backup is read from the device (open for reading) and sent
    // through the service manager, in place of a backup file. A device that
    // ends early is a backup that ends early.
    QIODevice *InputDevice() const { return m_input; }
    void SetInputDevice(QIODevice *device) { m_input = device; }

protected:
    // A restore that did not run to its end (a backup file that is cut
    // short) raises, though the engine reports no error for it.
    QByteArray StartBlock() const override;
    QString Description() const override;
    void OutputLine(const QString &line) override;
    void Finished() override;
    QIODevice *DataInput() const override { return m_input; }

private:
    QString m_backupFile;
    QIODevice *m_input = nullptr;
    QString m_skipData;
    int m_pageSize = 0;
    bool m_replace = false;
    mutable bool m_completed = false;
};
