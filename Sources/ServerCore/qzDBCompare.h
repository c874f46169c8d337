#pragma once
// Bringing a profile database up to the structure of the template database.
// The template is the master side of a schema comparison, the profile the
// target; the update script runs on the profile in two passes (everything
// but foreign keys, then foreign keys) around the version stamp, with a few
// repair steps and the script files of the template folder before, and the
// standard print styles merged at the end. Between the passes the data the
// new structure needs is filled (the passwords, the stock movements' facts
// of their bills and lines, the template's fixed rows).
//
// The upgrade works on the files directly with the database administrator's
// login: no session may use the profile meanwhile. An idle attachment to
// each file, held from start to end, keeps the engine from closing and
// reopening the files between the steps. Upgrades run one at a
// time; a second one while one runs is refused. The callers keep a copy of
// the profile's file and put it back when an upgrade fails: the steps that
// ran stay done otherwise.
//
// Script files, in the home folder's "Template/", found without regard to
// case: "beforeupgrade.sql" (runs before the comparison when present),
// "ClearDuplicateBillCode.sql" (creates P_CLEAR_DUPLICATE_BILLCODE, needed
// when bill codes repeat), "postingrules.sql" (rewrites older posting
// rules: runs after the comparison of all but the foreign keys, before the
// version is stamped), "aliases.sql" (the template's REPORT_ALIASES).
// After "postingrules.sql" the template's fixed rows the profile lacks are
// written from the template's own tables (qzTemplateRows.h).
//
// A profile made before the template kept its users' password hashes in
// EMPLOYEEPASSWD has them in EMPLOYEES.PASSWD, which the template keeps
// empty: before the structure changes, EMPLOYEEPASSWD is made and one
// transaction writes every user's hash into it and empties the column, so
// every user keeps his password whenever the upgrade stops. A user whose
// password was empty (the older program let him in without one) keeps the
// empty password, as its hash; the notices name each such user who may log
// in.
// With the server object's SaveUpgradeSQL flag, each pass's script is saved
// in the home folder as "upgrade.sql" and "upgradeFk.sql".

#include "dbcTypes.h"

#include <QtCore/QString>
#include <QtCore/QList>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <utility>

namespace qzUpgrade {
class TdmMain;
}

struct TqzUpgradeOptions
{
    // Upgrades a profile whose "ProfileVersion" is the template's too (its
    // structure differs though the stamps agree).
    bool EvenWhenVersionsAgree = false;
    // Receives what the administrator must hear of an upgrade that
    // succeeded (users left with the empty password).
    QStringList *Notices = nullptr;
};

// Deciphers the procedure sources of the profile, upgrades it from a
// deciphered copy of the template (the template file itself is never
// written), and enciphers the profile again after a successful upgrade.
// True whenever it returns, also when the "ProfileVersion" texts of
// template and profile are equal (then nothing runs, unless the options say
// otherwise). Every failure is raised with the upgrade's own text; the
// profile is then left as the steps that ran made it, its sources
// deciphered: the callers upgrade a copy, which they drop. The log gets
// the lines of what went wrong without ending the upgrade (extraction
// messages, a version stamp that failed); it is left as it was when there
// are none.
bool UpgradeDatabase(const QString &templateFile, const QString &targetFile, const TProgressUpdateEvent &progress,
                     QString &log, const TqzUpgradeOptions &options = {});
// The same upgrade for a profile whose template is already in plain form:
// the template file is used as it is.
void UpgradeDatabaseForCmd(const QString &templateFile, const QString &targetFile);
// The update script the comparison of the two files gives, foreign keys
// included, without changing either file (both are read from deciphered
// copies). False, with the reason in the log, when the comparison failed.
bool GetUpgradeScript(const QString &templateFile, const QString &targetFile, const TProgressUpdateEvent &progress,
                      QString &log, QString &script);

// Asks the upgrade that runs to stop: it ends at its next step, or after
// the statement it runs, with the failure "升级账套已被中止！", and its
// caller puts the profile's copy back. Safe in a signal handler; the
// request holds for the rest of the process.
void RequestUpgradeStop();
bool UpgradeStopRequested();

class TqzDBComparer
{
public:
    TqzDBComparer();
    ~TqzDBComparer(); // disconnects both connections
    TqzDBComparer(const TqzDBComparer &) = delete;
    TqzDBComparer &operator=(const TqzDBComparer &) = delete;

    static bool UpgradeDatabase(const QString &templateFile, const QString &targetFile,
                                const TProgressUpdateEvent &progress, QString &log,
                                const TqzUpgradeOptions &options = {});
    static bool GetUpgradeScript(const QString &templateFile, const QString &targetFile,
                                 const TProgressUpdateEvent &progress, QString &log, QString &script);

    // The upgrade; true when it returns, failures are raised.
    bool Execute();
    // The whole comparison's script; false (the reason in the log) when
    // the comparison reported errors or raised.
    bool GetScript(QString &script, QString &log);
    // The log lines, each ended by CR LF.
    QString GetLogText() const;

    void SetSourceDBFile(const QString &fileName);
    void SetTargetDBFile(const QString &fileName);
    void SetOnProgress(const TProgressUpdateEvent &progress);

    QString GetSourceVersion();
    QString GetTargetVersion();
    // Gives every repeated bill code but the first a suffix (step 2).
    void DeleteDuplicateBillCode();
    // Moves the VIP card passwords a profile kept on the cards (as hashes,
    // or in the clear) to VIPCARDPASSWD as salted hashes.
    void MoveVipPasswords();
    // Fills what each stock movement of an older profile carries of its
    // bill and line (STOCKIO.LINEORDER ... LINEBATCH), as the template's
    // T_STOCKIO_LINE fills it on the movements written from then on;
    // lineBatchesNew: the profile had movements without LINEBATCH before
    // this upgrade, so the lines' batches go to every movement, those
    // filled with the rest by an earlier upgrade or by posting too.
    void FillStockMovementLines(bool lineBatchesNew);
    // Writes the template's fixed rows the profile lacks (qzTemplateRows.h).
    void BringInTemplateRows();

    // The kinds every comparison of the upgrade covers.
    static TCmpObjSetType ConfiguredObjects();

private:
    void OnExtractError(QObject *sender, const QString &text);
    void Pass(bool foreignKeys);
    // The profile's foreign keys that stand on what the pending script of
    // pass 1 drops or changes: "ALTER TABLE … DROP CONSTRAINT …" each.
    QStringList ForeignKeysInTheWay();
    void SaveScript(const QString &fileName, const QStringList &before);
    // Runs a file of the template folder on the profile, when it exists
    // (false when not); raises failureText with the errors of reading or
    // running it. beforeRun runs first, when the file has a statement to run.
    bool RunScriptFile(const QString &relativeName, const QString &failureText,
                       const std::function<void()> &beforeRun = {});
    void StampVersion();
    // When the template has EMPLOYEEPASSWD and the profile has not: makes
    // it and moves the passwords of EMPLOYEES.PASSWD into it, in one
    // transaction (the header says how).
    void MovePasswords();
    QString ReadVersion(bool source);
    void ExecDirect(const QString &sql);
    qint64 CountDirect(const QString &sql, bool source = false);

    std::unique_ptr<qzUpgrade::TdmMain> m_ownModule;
    qzUpgrade::TdmMain *m_dm;
    QString m_sourceFile;
    QString m_targetFile;
    TProgressUpdateEvent m_progress;
    TqzUpgradeOptions m_options;
    QStringList m_log;
};
