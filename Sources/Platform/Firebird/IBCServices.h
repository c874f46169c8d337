#pragma once
// Backup and restore through the Firebird service manager. Without a server
// name the embedded engine does the work in-process (no server needed);
// with one, that server's service manager does. The backup files are the
// engine's own format, the same that gbak reads and writes.

#include <QtCore/QObject>
#include <QtCore/QString>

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
    std::unique_ptr<Private> d;
};

class TIBCBackupService : public TIBCService
{
    Q_OBJECT
public:
    explicit TIBCBackupService(QObject *parent = nullptr);
    QString BackupFile() const;
    void SetBackupFile(const QString &file);

protected:
    QByteArray StartBlock() const override;
    QString Description() const override;

private:
    QString m_backupFile;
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

protected:
    // A restore that did not run to its end (a backup file that is cut
    // short) raises, though the engine reports no error for it.
    QByteArray StartBlock() const override;
    QString Description() const override;
    void OutputLine(const QString &line) override;
    void Finished() override;

private:
    QString m_backupFile;
    int m_pageSize = 0;
    bool m_replace = false;
    mutable bool m_completed = false;
};
