#pragma once
// What a replacement of a profile's database leaves behind when the program
// stops in the middle of it, found and put in order before anything else
// opens the profile: at the server's start for every listed profile
// (RecoverAll), before "/u" upgrades the demo database (RecoverFile), and
// at every login (Refusal).
//
// A database file of this machine is never replaced in place. A restore or
// an upgrade works in a file beside it, which one rename puts in its place
// (as the year closing's "<database>.rewrite", qzProfileManager.h):
//
//     <database>.restore    <database>.upgrade
//
// One found means that the program stopped before the rename: the database
// is whole, as it was, and the file goes.
//
// A database on a Firebird server is replaced in place by that server.
// First a backup of it is kept, "Data/<name>_TempBack!@#$!!!!.WBK" under
// the home folder, then a mark "<that backup>.mark" says that the
// replacement runs; the mark goes when the replacement has ended or the
// backup is back. A mark found means that the replacement may have stopped
// half way: the backup is put back. Should that fail, the mark stays and
// the profile is refused, naming the backup.
//
// Earlier builds restored and upgraded a database file in place, keeping a
// copy "<name>_TempBack!@#$!!!!.WDB" beside it ("/u": "<the file's base
// name>_TempBack!@#$!!!!.WDB"), which they removed at the end. A copy left
// there means that one of them stopped part way, or could not put the copy
// back. Which of the two holds the company's last good data cannot be told
// from here (a database served since holds work the copy lacks): the
// profile is refused, and "/u" too, naming the copy, until the
// administrator has put one of them in place (the copy renamed over the
// database) and removed the other.
//
// Backups left half written by a stop ("<backup>.WBK.part") go at the start
// as well; one that a backup still writes is held (TqzPartialBackup) and
// stays. So do the backup of a database on a Firebird server that a stop
// left without its mark (the replacement had not begun: the database is
// whole), and the temporary folders of an upgrade whose process has ended
// (at the start and before "/u").

#include <QtCore/QString>
#include <QtCore/QStringList>

class TqzProfile;

class TqzProfileRecovery
{
public:
    enum class Work { Restore, Upgrade };
    // The file beside a database file that a restore or an upgrade of it
    // works in.
    static QString WorkFile(const QString &databaseFile, Work work);
    // The copies an earlier build may have left beside a database file,
    // for the profile names given.
    static QStringList EarlierCopies(const QString &databaseFile, const QStringList &profileNames);

    // At the server's start, before any client is served: every listed
    // profile as the header says (and the year closing's leftovers,
    // TqzProfileManager::RecoverUnforcedWork), then the half-written
    // backups under the home folder and in the backup folder. A line for
    // the log for each thing found.
    static QStringList RecoverAll();
    // Before a database file is upgraded ("/u"): its work files go; a copy
    // an earlier build left beside it raises the refusal.
    static void RecoverFile(const QString &databaseFile, const QStringList &profileNames);
    // Why clients may not work in the profile now; empty when they may.
    static QString Refusal(const TqzProfile &profile);

    // Removes the backups in the folders (and below) left half written
    // ("*.WBK.part") that no backup holds; a line for each.
    static QStringList DropPartialBackups(const QStringList &folders);

    // The template of the temporary folders an upgrade works in (copies of
    // the template and of the profile): "qzServer-<process id>-XXXXXX" in
    // the system's temporary folder, for QTemporaryDir.
    static QString WorkFolderTemplate();
    // Removes the temporary work folders of processes that have ended (a
    // stop in the middle of an upgrade leaves them); a line for each.
    static QStringList DropAbandonedWorkFolders();

    // The mark of a replacement of a database on a Firebird server from
    // the backup `copy` of it ("恢复" or "升级": what replaces it), written
    // to the disk when made. Done() removes it (the replacement ended, or
    // the copy is back); otherwise it stays for the next start. While it
    // is held, logins to the profile are refused as a replacement that
    // runs.
    class Mark
    {
    public:
        Mark(const QString &copy, const QString &what);
        ~Mark();
        Mark(const Mark &) = delete;
        Mark &operator=(const Mark &) = delete;
        void Done();

    private:
        QString m_file;
    };
    static QString MarkFile(const QString &copy);
};

// A backup's file under its temporary name ("<backup>.part"), held with an
// advisory lock while the backup writes it, so that the start's clean-up
// of another server on the same backup folder leaves it alone. Removes an
// older file of that name first.
class TqzPartialBackup
{
public:
    explicit TqzPartialBackup(const QString &file);
    ~TqzPartialBackup();
    TqzPartialBackup(const TqzPartialBackup &) = delete;
    TqzPartialBackup &operator=(const TqzPartialBackup &) = delete;
    const QString &File() const { return m_file; }

private:
    QString m_file;
    int m_fd = -1;
};
