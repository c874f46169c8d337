/*
 * Upgrades a profile database to a template's schema and fixed rows, or only produces the script
 * for it. The free routines admit one run at a time, hold both files open and decipher them, then
 * hand over to TqzDBComparer, which works through the data module's connections, extractors,
 * comparer and executors. Its Execute keeps a fixed order: repairs and passwords, a comparison
 * pass without foreign keys, row filling, the version stamp, a foreign-key pass, captions and
 * print styles. Each pass compares the files, which leaves statements in an executor, and runs
 * them. Most failures travel as exceptions, and a stop request is polled between steps.
 */
#include "qzDBCompare.h"

#include "duUpgradeMain.h"
#include "qzDBCryptor.h"
#include "qzProfileRecovery.h"
#include "qzDeltaGuard.h"
#include "qzPasswordHash.h"
#include "qzPrintStyleCompare.h"
#include "qzTemplateRows.h"
#include "qzServerFramework.h"
#include "qzServerObject.h"
#include "qzToolObject.h"

#include "ExceptionText.h"
#include "IBCConnection.h"
#include "IBCQuery.h"
#include "IBCTransaction.h"
#include "dbcCompObj.h"
#include "dbcConnection_IBDAC.h"
#include "dbcDBComparer.h"
#include "dbcDBStructure.h"
#include "dbcIBDatabaseExtract.h"
#include "dbcIBSQLExec.h"
#include "qzExceptions.h"
#include "qzHomeFolder.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QScopeGuard>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>

#include <atomic>

namespace {

const QString kCRLF = QStringLiteral("\r\n");

// Upgrades share the data module's components: one at a time.
std::atomic_bool upgradeRunning{false};

// Set by a signal handler: a lock-free atomic is the one kind it may write.
std::atomic_bool stopRequested{false};
static_assert(std::atomic_bool::is_always_lock_free);

const QString kStoppedText = QStringLiteral("升级账套已被中止！");

void throwIfStopped()
{
    if (stopRequested.load())
        throw EqzError(kStoppedText);
}

// Holds the process-wide upgrade flag for as long as the object lives, so every way out of a
// routine, an exception included, gives the flag back.
class RunningUpgrade
{
public:
    RunningUpgrade()
    {
        // exchange sets the flag and returns its old value in one step, so of two threads arriving
        // together just one sees false. The loser throws inside the constructor; its destructor
        // then does not run, and the winner's flag stays set.
        if (upgradeRunning.exchange(true))
            throw EqzError(QStringLiteral("正在升级另一个账套，请等它完成后再升级！"));
    }
    ~RunningUpgrade() { upgradeRunning = false; }
    RunningUpgrade(const RunningUpgrade &) = delete;
    RunningUpgrade &operator=(const RunningUpgrade &) = delete;
};

// The embedded engine opens the file; the login is the administrator's.
void setDBFile(TIBCConnection &connection, const QString &fileName)
{
    // Dialect 3 makes the engine read double-quoted words as identifiers, which the statements
    // built with quotedIdentifier depend on.
    connection.SetSQLDialect(3);
    connection.SetDatabase(fileName);
    connection.SetCharSet(QStringLiteral("GB_2312"));
    connection.SetUsername(QStringLiteral("SYSDBA"));
    connection.SetPassword(TqzToolObject::AdminPassword());
}

// The engine closes a database when its last attachment goes and reads it
// afresh at the next one, dropping its page and metadata caches; the steps
// of an upgrade attach to each file some ten times in turn. An idle
// attachment held over the whole upgrade keeps the file open meanwhile. It
// compiles nothing and holds no transaction, so it is in no statement's
// way. A file that cannot be opened is left to the step that reports it.
class DatabaseHeldOpen
{
public:
    explicit DatabaseHeldOpen(const QString &fileName)
    {
        setDBFile(m_connection, fileName);
        try {
            m_connection.Connect();
        } catch (const std::exception &) {
        }
    }
    ~DatabaseHeldOpen()
    {
        // A destructor that lets an exception out would end the program, so a failed disconnect is
        // swallowed here.
        try {
            if (m_connection.Connected())
                m_connection.Disconnect();
        } catch (const std::exception &) {
        }
    }
    DatabaseHeldOpen(const DatabaseHeldOpen &) = delete;
    DatabaseHeldOpen &operator=(const DatabaseHeldOpen &) = delete;

private:
    TIBCConnection m_connection;
};

// Makes an SQL string literal with inner apostrophes doubled: O'Neil becomes 'O''Neil'.
QString quotedLiteral(const QString &text)
{
    return u'\'' + QString(text).replace(u'\'', QStringLiteral("''")) + u'\'';
}

// Makes a delimited identifier with inner double quotes doubled. The engine matches such a name
// letter for letter, so the caller passes it exactly as the system tables spell it, without the
// padding.
QString quotedIdentifier(const QString &name)
{
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// A copy of a database file in a temporary folder, removed with the folder.
// The upgrade deciphers and reads copies of files it must not change.
class WorkingCopy
{
public:
    explicit WorkingCopy(const QString &file)
    {
        if (file.isEmpty() || !QFile::exists(file))
            throw EqzError(QStringLiteral("没有指定数据库文件或数据库文件不存在！"));
        // The folder was made by the member initializer before this body runs; a failure there
        // shows only through isValid.
        if (!m_folder.isValid())
            throw EqzError(QStringLiteral("不能创建临时文件夹：%1").arg(m_folder.errorString()));
        // The copy keeps the file's own name; the folder of its own prevents a clash with another
        // copy.
        m_file = m_folder.filePath(QFileInfo(file).fileName());
        QFile source(file);
        if (!source.copy(m_file))
            throw EqzError(QStringLiteral("不能复制数据库文件%1：%2").arg(file, source.errorString()));
        // QFile's copy carries the permissions over, so the copy of a read-only template would be
        // read-only too; deciphering has to write to it.
        QFile::setPermissions(m_file, QFile::ReadOwner | QFile::WriteOwner);
    }
    const QString &File() const { return m_file; }

private:
    // Removes the folder and the copy in it when the object goes, so an attachment to the copy has
    // to be closed before that.
    QTemporaryDir m_folder{TqzProfileRecovery::WorkFolderTemplate()};
    QString m_file;
};

// The Chinese message and the engine's lines of a failed script run.
QString scriptErrors(TIBSQLExec &exec, const QStringList &statementErrors)
{
    // The executor's summary comes first, then the collected statement lines; the text is empty
    // when there are neither.
    QStringList lines;
    const QString summary = exec.MsgManager().ErrSummary();
    if (!summary.isEmpty())
        lines << summary;
    lines << statementErrors;
    return lines.join(kCRLF);
}

// Collects each failing statement's caption with the engine's message while
// an executor runs; puts the earlier handler back at the end.
class StatementErrors
{
public:
    // The earlier handler is saved by the initializer list before the body replaces it. While this
    // object lives, errors go to its own lines and not to the comparer's log.
    explicit StatementErrors(TIBSQLExec &exec) : m_exec(exec), m_previous(exec.OnErrorMessage)
    {
        // The handler captures this object's address, which is why the class cannot be copied and
        // why the destructor has to take the handler out again.
        exec.OnErrorMessage = [this](QObject *, const QString &text) {
            // There may be no current statement when an error is reported; the text then stands
            // without a caption.
            const TStatement *statement = m_exec.CurrentStatement();
            m_lines << (statement ? statement->GetCaption() + QStringLiteral(": ") + text : text);
        };
    }
    ~StatementErrors() { m_exec.OnErrorMessage = m_previous; }
    StatementErrors(const StatementErrors &) = delete;
    StatementErrors &operator=(const StatementErrors &) = delete;
    const QStringList &Lines() const { return m_lines; }

private:
    TIBSQLExec &m_exec;
    TErrorMessageEvent m_previous;
    QStringList m_lines;
};

} // namespace

// --- routines -----------------------------------------------------------------

void RequestUpgradeStop()
{
    // Does nothing but store to a lock-free atomic, so a signal handler may call it. Nothing
    // clears the flag again: after one request every later throwIfStopped in the process throws.
    stopRequested.store(true);
}

bool UpgradeStopRequested()
{
    return stopRequested.load();
}

// Returns true or throws; false is never returned. The target is changed in place, and the log is
// appended to even when the comparison or a script fails.
bool UpgradeDatabase(const QString &templateFile, const QString &targetFile, const TProgressUpdateEvent &progress,
                     QString &log, const TqzUpgradeOptions &options)
{
    RunningUpgrade running;
    throwIfStopped();
    // The shipped template stays as it is: its copy is deciphered instead.
    WorkingCopy source(templateFile);
    // Declared after the working copy and so destroyed before it: the attachment is closed by the
    // time the temporary folder is removed.
    const DatabaseHeldOpen heldSource(source.File());
    const DatabaseHeldOpen heldTarget(targetFile);
    TqzDBCryptor::DecryptDB(source.File());
    TqzDBCryptor::DecryptDB(targetFile);
    TqzDBComparer::UpgradeDatabase(source.File(), targetFile, progress, log, options);
    TqzDBCryptor::EncryptDB(targetFile);
    return true;
}

// Differs from UpgradeDatabase in that the template is read where it lies, neither copied nor
// deciphered, no progress or log is handed out, and the default options apply.
void UpgradeDatabaseForCmd(const QString &templateFile, const QString &targetFile)
{
    RunningUpgrade running;
    const DatabaseHeldOpen heldSource(templateFile);
    const DatabaseHeldOpen heldTarget(targetFile);
    TqzDBCryptor::DecryptDB(targetFile);
    // Runs on success and on an exception alike. As the guard is declared after the held
    // attachments, it enciphers the target while they are still open.
    const auto encrypt = qScopeGuard([&] { TqzDBCryptor::EncryptDB(targetFile); });
    QString log;
    TqzDBComparer::UpgradeDatabase(templateFile, targetFile, TProgressUpdateEvent(), log);
}

// Leaves both given files unchanged. Returns false when the comparison fails, with the reason in
// the log, while a problem in copying or deciphering is thrown.
bool GetUpgradeScript(const QString &templateFile, const QString &targetFile, const TProgressUpdateEvent &progress,
                      QString &log, QString &script)
{
    RunningUpgrade running;
    // Hidden procedure sources would make every procedure differ: both sides
    // are compared in plain form, from copies.
    WorkingCopy source(templateFile);
    // The target is copied as well, because deciphering writes to the file and this call only
    // compares.
    WorkingCopy target(targetFile);
    const DatabaseHeldOpen heldSource(source.File());
    const DatabaseHeldOpen heldTarget(target.File());
    TqzDBCryptor::DecryptDB(source.File());
    TqzDBCryptor::DecryptDB(target.File());
    return TqzDBComparer::GetUpgradeScript(source.File(), target.File(), progress, log, script);
}

// --- TqzDBComparer ----------------------------------------------------------------

TCmpObjSetType TqzDBComparer::ConfiguredObjects()
{
    // Every kind of object except descriptions: a difference in descriptions alone yields no
    // statements. Pass narrows this set for its time and puts it back afterwards.
    return AllCmpObjects - TCmpObjSetType{coDescription};
}

// Uses the data module that already exists, or makes one of its own that lives as long as the
// comparer. In the first case the components outlast this object, so whatever is set on them here
// has to be undone in the destructor.
TqzDBComparer::TqzDBComparer() : m_dm(qzUpgrade::TdmMain::Instance())
{
    if (!m_dm) {
        m_ownModule = std::make_unique<qzUpgrade::TdmMain>();
        m_dm = m_ownModule.get();
    }
    // One handler serves all the components; it captures this object and adds every reported error
    // to its log.
    const auto onError = [this](QObject *sender, const QString &text) { OnExtractError(sender, text); };
    m_dm->IBDBESource().SetOnErrorMessage(onError);
    m_dm->IBDBTarget().SetOnErrorMessage(onError);
    // Without handlers the library would show its errors in message boxes.
    m_dm->DBCMain().OnErrorMessage = onError;
    m_dm->DBCCSource().OnErrorMessage = onError;
    m_dm->DBCCTarget().OnErrorMessage = onError;
    m_dm->IBSEExec().OnErrorMessage = onError;
    m_dm->IBSEScript().OnErrorMessage = onError;
}

// The handlers refer to this instance: they go with it.
TqzDBComparer::~TqzDBComparer()
{
    for (TIBDBExtract *extract : {&m_dm->IBDBESource(), &m_dm->IBDBTarget()}) {
        extract->SetOnErrorMessage(TErrorMessageEvent());
        extract->SetOnProgressUpdate(TProgressUpdateEvent());
    }
    m_dm->DBCMain().OnErrorMessage = nullptr;
    m_dm->DBCMain().OnProgressUpdate = nullptr;
    m_dm->DBCCSource().OnErrorMessage = nullptr;
    m_dm->DBCCTarget().OnErrorMessage = nullptr;
    m_dm->IBSEExec().OnErrorMessage = nullptr;
    m_dm->IBSEExec().OnProgressUpdate = nullptr;
    m_dm->IBSEScript().OnErrorMessage = nullptr;
    m_dm->IBSEScript().OnProgressUpdate = nullptr;
    // The components may be used again after this object, so the set of compared objects goes back
    // to the full one.
    m_dm->DBCMain().SetCompareObjects(ConfiguredObjects());
    for (TIBCConnection *connection : {&m_dm->IBCSource(), &m_dm->IBCTarget()}) {
        // Each connection gets its own try, so a failure on the source does not keep the target
        // from being closed.
        try {
            if (connection->Connected())
                connection->Disconnect();
        } catch (const std::exception &) {
            // A connection the engine lost is closed all the same.
        }
    }
}

bool TqzDBComparer::UpgradeDatabase(const QString &templateFile, const QString &targetFile,
                                    const TProgressUpdateEvent &progress, QString &log,
                                    const TqzUpgradeOptions &options)
{
    TqzDBComparer comparer;
    comparer.m_options = options;
    comparer.SetSourceDBFile(templateFile);
    comparer.SetTargetDBFile(targetFile);
    comparer.SetOnProgress(progress);
    // Appends the log on every way out. Execute reports most failures by throwing, and the caller
    // would otherwise lose the lines gathered until then. The guard is declared after the comparer
    // and so runs while that still exists.
    const auto handOut = qScopeGuard([&] {
        if (!comparer.m_log.isEmpty())
            log += comparer.GetLogText();
    });
    return comparer.Execute();
}

bool TqzDBComparer::GetUpgradeScript(const QString &templateFile, const QString &targetFile,
                                     const TProgressUpdateEvent &progress, QString &log, QString &script)
{
    TqzDBComparer comparer;
    comparer.SetSourceDBFile(templateFile);
    comparer.SetTargetDBFile(targetFile);
    comparer.SetOnProgress(progress);
    const bool result = comparer.GetScript(script, log);
    // Replaces the caller's log, unlike UpgradeDatabase, which appends to it. It is read after
    // GetScript so that the line a failure adds there is included.
    log = comparer.GetLogText();
    return result;
}

// Puts the sender's class name before the text; a null sender gives "TqzDBComparer:" and the text.
void TqzDBComparer::OnExtractError(QObject *sender, const QString &text)
{
    m_log << QString::fromLatin1(sender ? sender->metaObject()->className() : "TqzDBComparer") + u':' + text;
}

QString TqzDBComparer::GetLogText() const
{
    QString text;
    for (const QString &line : m_log)
        text += line + kCRLF;
    return text;
}

namespace {

void setFile(TIBCConnection &connection, QString &stored, const QString &fileName)
{
    // The same file, compared without regard to case, keeps the connection as it is. An empty
    // stored name means nothing was set yet, so even an empty file name is then passed on.
    if (stored.compare(fileName, Qt::CaseInsensitive) == 0 && !stored.isEmpty())
        return;
    // The connection is closed first, as the database and login set below take effect only when it
    // connects again.
    if (connection.Connected())
        connection.Disconnect();
    setDBFile(connection, fileName);
    stored = fileName;
}

} // namespace

void TqzDBComparer::SetSourceDBFile(const QString &fileName)
{
    setFile(m_dm->IBCSource(), m_sourceFile, fileName);
}

void TqzDBComparer::SetTargetDBFile(const QString &fileName)
{
    setFile(m_dm->IBCTarget(), m_targetFile, fileName);
}

// Has to be called even without a progress handler, because the wrapper installed here is also
// what notices a stop request inside long steps. An empty handler is allowed and simply not
// called.
void TqzDBComparer::SetOnProgress(const TProgressUpdateEvent &progress)
{
    m_progress = progress;
    // A stop asked for ends the work where it reports progress next: an
    // executor after the statement it ran (its caller then raises the stop),
    // the extraction and comparison by the stop's error.
    const TProgressUpdateEvent checked = [progress](QObject *sender, int value, int maxValue) {
        if (stopRequested.load()) {
            // An executor is told to end through the global TerminateRunning and no exception
            // passes through it. Its callers, RunScriptFile and Pass, reset that flag and then
            // call throwIfStopped.
            if (dynamic_cast<TCustomSQLExec *>(sender)) {
                TerminateRunning = true;
                return;
            }
            throw EqzError(kStoppedText);
        }
        if (progress)
            progress(sender, value, maxValue);
    };
    m_dm->IBDBESource().SetOnProgressUpdate(checked);
    m_dm->IBDBTarget().SetOnProgressUpdate(checked);
    m_dm->DBCMain().OnProgressUpdate = checked;
    m_dm->IBSEExec().OnProgressUpdate = checked;
    m_dm->IBSEScript().OnProgressUpdate = checked;
}

// Reads the ProfileVersion row of sysconfig and returns an empty text when there is none, so two
// files without the row count as equal in Execute. The connection is left open or closed as it was
// found.
QString TqzDBComparer::ReadVersion(bool source)
{
    TIBCConnection &connection = source ? m_dm->IBCSource() : m_dm->IBCTarget();
    const bool wasConnected = connection.Connected();
    if (!wasConnected)
        connection.Connect();
    // Also closes the connection when the query throws, for example because sysconfig does not
    // exist.
    const auto restore = qScopeGuard([&] {
        if (!wasConnected && connection.Connected())
            connection.Disconnect();
    });
    TIBCQuery query(connection);
    query.SetSQL(QStringLiteral("select curvalue from sysconfig where Name_ = ") + quotedLiteral(QStringLiteral("ProfileVersion")));
    query.Open();
    const QString version = query.Eof() ? QString() : query.Field(0).AsString();
    query.Close();
    return version;
}

QString TqzDBComparer::GetSourceVersion()
{
    return ReadVersion(true);
}

QString TqzDBComparer::GetTargetVersion()
{
    return ReadVersion(false);
}

// Runs one statement on the target and commits it at once, so a table or procedure made here can
// be used by the next statement. Steps that call it several times are therefore not one
// transaction. The connection stays open afterwards.
void TqzDBComparer::ExecDirect(const QString &sql)
{
    TIBCConnection &connection = m_dm->IBCTarget();
    if (!connection.Connected())
        connection.Connect();
    TIBCQuery query(connection);
    // Without this a colon in the statement would be taken for the start of a parameter.
    query.SetParamCheck(false);
    query.SetSQL(sql);
    query.ExecSQL();
    if (connection.InTransaction())
        connection.Commit();
}

// Returns the first field of the first row, or 0 without a row. It reads the target unless source
// is true, and leaves the connection open.
qint64 TqzDBComparer::CountDirect(const QString &sql, bool source)
{
    TIBCConnection &connection = source ? m_dm->IBCSource() : m_dm->IBCTarget();
    if (!connection.Connected())
        connection.Connect();
    TIBCQuery query(connection);
    query.SetSQL(sql);
    query.Open();
    const qint64 count = query.Eof() ? 0 : query.Field(0).AsLargeInt();
    query.Close();
    return count;
}

// Returns false only when the file does not exist, and the caller decides whether that matters. A
// file without a runnable statement returns true and does not call beforeRun. Errors in loading or
// running throw failureText with its "%1" filled.
bool TqzDBComparer::RunScriptFile(const QString &relativeName, const QString &failureText,
                                  const std::function<void()> &beforeRun)
{
    const QString file = HomeFilePath(relativeName);
    if (!QFileInfo(file).isFile())
        return false;
    TIBSQLExec &exec = m_dm->IBSEScript();
    exec.MsgManager().Clear();
    // Stands before LoadFromFile so that errors in reading the script are collected too; they are
    // raised before any statement runs.
    StatementErrors errors(exec);
    exec.LoadFromFile(file);
    if (exec.MsgManager().GetErrCount() > 0 || !errors.Lines().isEmpty())
        throw EqzError(failureText.arg(scriptErrors(exec, errors.Lines())));
    if (!exec.HasRunnableStatements())
        return true;
    if (beforeRun)
        beforeRun();
    // The script runs on its own attachment of the profile.
    if (m_dm->IBCTarget().Connected())
        m_dm->IBCTarget().Disconnect();
    // The flag is global, so a value left from an earlier run would end this one early. It is
    // cleared again after the run for the same reason.
    TerminateRunning = false;
    const bool done = exec.ExecuteScript();
    TerminateRunning = false;
    // Comes before the test of done: a run that a stop cut short is then reported as stopped and
    // not as a script error.
    throwIfStopped();
    if (!done)
        throw EqzError(failureText.arg(scriptErrors(exec, errors.Lines())));
    return true;
}

// The count is of codes used more than once, not of bills: the codes A, A, A, B give 1. With 0
// nothing is touched.
void TqzDBComparer::DeleteDuplicateBillCode()
{
    if (CountDirect(QStringLiteral("select count(*) from (select code_, count(1) from bill group by code_ having "
                                   "count(1) > 1) as R(code_, billCount) ")) == 0)
        return;
    // A procedure of this name may already exist in the profile, and creating it again would fail.
    if (CountDirect(QStringLiteral("select count(*) from rdb$procedures where rdb$procedure_name=")
                    + quotedLiteral(QStringLiteral("P_CLEAR_DUPLICATE_BILLCODE"))) > 0)
        ExecDirect(QStringLiteral("drop procedure P_CLEAR_DUPLICATE_BILLCODE"));
    // Here a missing file is an error, as the procedure executed next would not exist.
    if (!RunScriptFile(QStringLiteral("Template/ClearDuplicateBillCode.sql"),
                       QStringLiteral("创建删除重复单据编号的存储过程发生错误！错误信息：%1")))
        throw EqzError(QStringLiteral("找不到删除重复单据编号的存储过程文件！"));
    // Runs only after the script's own run has ended, on a connection that ExecDirect opens
    // afresh.
    ExecDirect(QStringLiteral("execute procedure P_CLEAR_DUPLICATE_BILLCODE"));
}

// Reads from the source connection and writes to the target. Any exception is raised again with a
// text that names the step, and a line is logged only when rows were written.
void TqzDBComparer::BringInTemplateRows()
{
    try {
        const int written = TqzTemplateRows(m_dm->IBCSource(), m_dm->IBCTarget()).Execute();
        if (written > 0)
            LogIt(QStringLiteral("升级账套时加入了模板的%1行固定数据。").arg(written));
    } catch (const std::exception &e) {
        throw EqzError(QStringLiteral("加入模板的固定数据时发生错误！错误信息：%1").arg(ExceptionText(e)));
    }
}

void TqzDBComparer::MoveVipPasswords()
{
    // Older profiles kept a card's password on the card, where every
    // client's statements read it; the template keeps only the mask there.
    TIBCConnection &connection = m_dm->IBCTarget();
    if (!connection.Connected())
        connection.Connect();
    // The cards are gathered first and written after the query is gone, so no cursor is open on
    // VIPCARD while passwords are stored.
    QList<std::pair<qint64, QString>> cards;
    {
        TIBCQuery onCards(connection);
        // Skips cards with a null or empty password and those that already hold the mask, so the
        // work shrinks to the cards still to be moved.
        onCards.SetSQL(
            QStringLiteral("SELECT ID_, PASSWD FROM VIPCARD WHERE COALESCE(PASSWD, '') <> '' AND PASSWD <> :MASK"));
        onCards.ParamByName(QStringLiteral("MASK")).SetAsString(TqzDeltaGuard::VipPasswordMask);
        for (onCards.Open(); !onCards.Eof(); onCards.Next())
            cards.append({onCards.Field(0).AsLargeInt(), onCards.Field(1).AsString()});
    }
    // A password already in stored form is kept as it is; hashing it a second time would make the
    // real password fail. Any other text is hashed.
    for (const auto &[card, password] : cards)
        TqzDeltaGuard::StoreVipPassword(connection, card,
                                        TqzPasswordHash::IsStoredForm(password) ? password
                                                                                : TqzPasswordHash::StoredForm(password));
    if (connection.InTransaction())
        connection.Commit();
}

// Copies values of each movement's bill and bill line onto the movement itself. Every statement
// commits on its own, so a failure in a later one leaves the earlier ones done.
void TqzDBComparer::FillStockMovementLines(bool lineBatchesNew)
{
    // Movements that carry nothing yet (every one of a profile made before
    // the columns); a profile whose movements are filled passes quickly.
    try {
        // A line's storehouse goes before the bill's. When SPECIAL_ID names another bill, order
        // and key are negated: bill 20 with SPECIAL_ID 12 and a line at POSINDEX 3 with OLDID 105
        // gives LINEORDER -3 and LINEKEY -105; without an OLDID the key is minus the
        // BILLDETAIL_ID. An ordinary line at 3 keeps 3 and its own id. The left joins keep
        // movements whose bill or line is gone, with nulls.
        ExecDirect(QStringLiteral(
            "MERGE INTO STOCKIO IO "
            "USING (SELECT S.ID_ AS ID_, B.SPECIAL_ID AS REDSOURCE, UPPER(TRIM(T.CODE_)) AS TYPECODE, "
            "COALESCE(B.SRCSHOP_ID, T.SHOP_ID) AS SHOP_ID, "
            "COALESCE(D.SRCSTOREHOUSE_ID, B.SRCSTOREHOUSE_ID) AS MOVEFROM, "
            "COALESCE(D.DESTSTOREHOUSE_ID, B.DESTSTOREHOUSE_ID) AS MOVETO, D.BASEGOODSID AS LINEGOODS, "
            "D.QTY AS LINEQTY, D.COSTECC AS LINEECC, D.OLDID AS REDLINE, D.BATCH_ID AS LINEBATCH, "
            "IIF(COALESCE(B.SPECIAL_ID, 0) > 0 AND B.SPECIAL_ID <> S.BILL_ID, -D.POSINDEX, D.POSINDEX) AS LINEORDER, "
            "IIF(COALESCE(B.SPECIAL_ID, 0) > 0 AND B.SPECIAL_ID <> S.BILL_ID, -COALESCE(D.OLDID, S.BILLDETAIL_ID), "
            "S.BILLDETAIL_ID) AS LINEKEY "
            "FROM STOCKIO S LEFT JOIN BILL B ON B.ID_ = S.BILL_ID LEFT JOIN BILLTYPE T ON T.ID_ = B.BILLTYPE_ID "
            "LEFT JOIN BILLDETAIL D ON D.ID_ = S.BILLDETAIL_ID "
            "WHERE S.TYPECODE IS NULL AND S.SHOP_ID IS NULL AND S.LINEKEY IS NULL) F "
            "ON IO.ID_ = F.ID_ "
            "WHEN MATCHED THEN UPDATE SET REDSOURCE = F.REDSOURCE, TYPECODE = F.TYPECODE, SHOP_ID = F.SHOP_ID, "
            "MOVEFROM = F.MOVEFROM, MOVETO = F.MOVETO, LINEGOODS = F.LINEGOODS, LINEQTY = F.LINEQTY, "
            "LINEECC = F.LINEECC, REDLINE = F.REDLINE, LINEORDER = F.LINEORDER, LINEKEY = F.LINEKEY, "
            "LINEBATCH = F.LINEBATCH"));
        // The line's batch came after the other columns: movements that
        // carry them but not it take it from their lines, once.
        if (lineBatchesNew)
            ExecDirect(QStringLiteral(
                "MERGE INTO STOCKIO IO "
                "USING (SELECT S.ID_ AS ID_, D.BATCH_ID AS LINEBATCH FROM STOCKIO S "
                "INNER JOIN BILLDETAIL D ON D.ID_ = S.BILLDETAIL_ID "
                "WHERE S.LINEBATCH IS NULL AND D.BATCH_ID IS NOT NULL) F "
                "ON IO.ID_ = F.ID_ "
                "WHEN MATCHED THEN UPDATE SET LINEBATCH = F.LINEBATCH"));
        // Bills of one moment count in the order they were posted; those
        // posted before the place was kept count by their ids, as they did.
        ExecDirect(QStringLiteral("UPDATE STOCKIO SET BILLORDER = BILL_ID WHERE BILLORDER IS NULL"));
        // Rows without a bill are left out here, as they have no id to take; their BILLORDER stays
        // null.
        ExecDirect(QStringLiteral(
            "UPDATE STOCK_BATCH SET BILLORDER = BILL_ID WHERE BILLORDER IS NULL AND BILL_ID IS NOT NULL"));
    } catch (const std::exception &e) {
        throw EqzError(QStringLiteral("填写库存变动的单据信息时发生错误！错误信息：%1").arg(ExceptionText(e)));
    }
}

// The stamp is the one step whose failure does not end the upgrade: the
// profile keeps its old version, which tells the caller the upgrade did not
// finish. The engine's text goes to the log.
void TqzDBComparer::StampVersion()
{
    try {
        // The version comes from the template, so the two files agree at the next comparison in
        // Execute.
        const QString version = GetSourceVersion();
        ExecDirect(QStringLiteral("EXECUTE PROCEDURE UPDATEPROFILE(%1)").arg(quotedLiteral(version)));
        m_dm->IBCTarget().Disconnect();
    } catch (const std::exception &e) {
        const QString line = QStringLiteral("UPDATEPROFILE:") + ExceptionText(e);
        // The line goes into the comparer's log, which the caller receives, and the next call
        // writes the same failure to the server's log.
        m_log << line;
        LogIt(QStringLiteral("升级账套时不能写入账套版本：") + ExceptionText(e));
        // The connection may still be open after the failure. It is closed here, and an error in
        // doing so must not replace the one just logged.
        try {
            if (m_dm->IBCTarget().Connected())
                m_dm->IBCTarget().Disconnect();
        } catch (const std::exception &) {
        }
    }
}

// Returns true or throws. The order of the steps matters, since later ones rely on tables, columns
// and rows that earlier ones have put in place.
bool TqzDBComparer::Execute()
{
    throwIfStopped();
    // Equal versions end the work before anything is written, unless the options ask for the
    // upgrade all the same.
    if (GetSourceVersion() == GetTargetVersion() && !m_options.EvenWhenVersionsAgree)
        return true;

    DeleteDuplicateBillCode();
    // The count is 0 when the table BILLEXTRA does not exist; the delete would then fail. It
    // removes rows whose bill is gone.
    if (CountDirect(QStringLiteral("SELECT count(1) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'BILLEXTRA'")) > 0)
        ExecDirect(QStringLiteral("delete from billextra where not exists (select 1 from bill where bill.id_ = "
                                  "billextra.bill_id)"));
    if (CountDirect(QStringLiteral("select count(1) from RDB$RELATIONS WHERE RDB$RELATION_NAME = 'RETAILPAYMENT'")) == 0)
        ExecDirect(QStringLiteral(
            "CREATE TABLE RETAILPAYMENT ( ID_            T_KEYID NOT NULL, CD_            T_CREATETIME,     MD_  "
            "          T_CREATETIME,     BILL_ID        T_ID NOT NULL,    TOTALMONEY     T_MONEY,          "
            "ACTUALRECEIVE  T_MONEY,          RECEIVED       T_MONEY,          CHANGE         T_MONEY,          "
            "FRACTIONTYPE   INTEGER,          FRACTIONRANGE  INTEGER,          FRACTION       T_MONEY,          "
            "CASHRECEIVED   T_MONEY)"));
    // The result is ignored: this script is optional, and a missing file just skips the step.
    RunScriptFile(QStringLiteral("Template/beforeupgrade.sql"), QStringLiteral("执行预升级脚本发生错误！错误信息：%1"));

    // Has to come before the first pass, which may change EMPLOYEES to the template's form; the
    // passwords are read from its old PASSWD column.
    MovePasswords();
    // Asked before Pass(false), which can add the column. Afterwards a column just made could not
    // be told from one the profile already had.
    const bool lineBatchesNew =
        CountDirect(QStringLiteral("SELECT count(1) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'STOCKIO' "
                                   "AND RDB$FIELD_NAME = 'LINEBATCH'"))
        == 0;
    throwIfStopped();
    Pass(false);
    MoveVipPasswords();
    FillStockMovementLines(lineBatchesNew);
    throwIfStopped();
    // Rows the template's procedures rely on: after the tables and their
    // checks are the template's, before the version says the upgrade is done.
    RunScriptFile(QStringLiteral("Template/postingrules.sql"),
                  QStringLiteral("执行脚本postingrules.sql发生错误！错误信息：%1"));
    throwIfStopped();
    BringInTemplateRows();
    throwIfStopped();
    StampVersion();
    // The engine checks existing rows when a foreign key is made, so the keys come after the rows
    // they may refer to.
    Pass(true);

    // The template's captions replace the profile's; a file without a row
    // to write would only erase them, and is passed over.
    RunScriptFile(QStringLiteral("Template/aliases.sql"), QStringLiteral("执行脚本aliases.sql发生错误！错误信息：%1"),
                  [this] { ExecDirect(QStringLiteral("delete from report_aliases")); });

    // Both connections are closed because the print style steps are given the file names and not
    // these connections.
    if (m_dm->IBCTarget().Connected())
        m_dm->IBCTarget().Disconnect();
    if (m_dm->IBCSource().Connected())
        m_dm->IBCSource().Disconnect();
    throwIfStopped();
    {
        TqzPrintStyleCompare styles(m_sourceFile, m_targetFile);
        styles.Execute();
    }
    throwIfStopped();
    {
        TqzBarCodePrintStyleCompare styles(m_sourceFile, m_targetFile);
        styles.Execute();
    }
    return true;
}

// Moves passwords out of EMPLOYEES into the table EMPLOYEEPASSWD. It acts only when the template
// has that table, the profile lacks it and EMPLOYEES still has a PASSWD column; otherwise it
// returns without a change.
void TqzDBComparer::MovePasswords()
{
    const QString table = QStringLiteral("select count(1) from RDB$RELATIONS where RDB$RELATION_NAME = 'EMPLOYEEPASSWD'");
    if (CountDirect(table, true) == 0 || CountDirect(table) > 0
        || CountDirect(QStringLiteral("select count(1) from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'EMPLOYEES' "
                                      "and RDB$FIELD_NAME = 'PASSWD'")) == 0)
        return;
    // The table as the template makes it, but for its foreign key, which
    // pass 2 adds with the template's others.
    const bool keyDomain =
        CountDirect(QStringLiteral("select count(1) from RDB$FIELDS where RDB$FIELD_NAME = 'T_KEYID'")) > 0;
    // The key's type is the profile's own domain T_KEYID where it exists, else plain BIGINT, since
    // naming an unknown domain would fail. ExecDirect commits the table, so the insert below can
    // be prepared against it.
    ExecDirect(QStringLiteral("CREATE TABLE EMPLOYEEPASSWD (EMPLOYEE_ID %1 NOT NULL, PASSWD VARCHAR(200) NOT NULL, "
                              "CONSTRAINT PK_EMPLOYEEPASSWD PRIMARY KEY (EMPLOYEE_ID))")
                   .arg(keyDomain ? QStringLiteral("T_KEYID") : QStringLiteral("BIGINT")));

    TIBCConnection &connection = m_dm->IBCTarget();
    if (!connection.Connected())
        connection.Connect();
    // The inserts and the clearing of the old column share one transaction, so no committed state
    // has a password in neither place.
    TIBCTransactionGuard transaction(connection);
    struct User
    {
        qint64 id;
        QString name;
        QString code;
        bool canLogin;
        QString password;
    };
    QList<User> users;
    {
        // The block ends the query before the inserts begin; the users are worked on from the
        // list.
        TIBCQuery query(connection);
        query.SetSQL(QStringLiteral("select ID_, NAME_, CODE_, CANLOGIN, PASSWD from EMPLOYEES order by ID_"));
        for (query.Open(); !query.Eof(); query.Next())
            users.append({query.Field(0).AsLargeInt(), query.Field(1).AsTrimmedString(),
                          query.Field(2).AsTrimmedString(), query.Field(3).AsInteger() != 0,
                          query.Field(4).AsString()});
    }
    // The older program compared a password kept in the clear as it was,
    // and let a user without one in with the empty password.
    const QString emptyPassword = TqzPasswordHash::StoredForm(QString());
    TIBCQuery insert(connection);
    insert.SetSQL(QStringLiteral("insert into EMPLOYEEPASSWD (EMPLOYEE_ID, PASSWD) values (:ID, :PASSWD)"));
    for (const User &user : std::as_const(users)) {
        // Three cases: an empty password gets the stored form of the empty text, one already in
        // stored form is copied, and any other text is hashed.
        const QString stored = user.password.isEmpty()                         ? emptyPassword
                               : TqzPasswordHash::IsStoredForm(user.password) ? user.password
                                                                              : TqzPasswordHash::StoredForm(user.password);
        insert.ParamByName(QStringLiteral("ID")).SetAsLargeInt(user.id);
        insert.ParamByName(QStringLiteral("PASSWD")).SetAsString(stored);
        insert.ExecSQL();
        // The notice is for users who can log in with an empty password, and only when the caller
        // supplied a list. Both values go into one arg call, so a "%2" inside a user's name is not
        // replaced. Without a code the id is shown.
        if (user.password.isEmpty() && user.canLogin && m_options.Notices)
            *m_options.Notices << QStringLiteral("用户“%1”（编号%2）原来没有设置密码，升级后仍用空密码登录，请尽快为他设置密码。")
                                      .arg(user.name, user.code.isEmpty() ? QString::number(user.id) : user.code);
    }
    TIBCQuery clear(connection);
    clear.SetSQL(QStringLiteral("update EMPLOYEES set PASSWD = null where PASSWD is not null"));
    clear.ExecSQL();
    transaction.Commit();
    connection.Disconnect();
}

// Compares the two files for one set of objects and runs the resulting statements on the target.
// Foreign keys are left out of the first pass and are the only objects of the second. With nothing
// to change it returns without opening an executor run.
void TqzDBComparer::Pass(bool foreignKeys)
{
    TDBComparer &comparer = m_dm->DBCMain();
    // Puts the full set back on every way out, as the comparer belongs to the data module and
    // GetScript or a later upgrade uses it too.
    const auto configured = qScopeGuard([&] { comparer.SetCompareObjects(ConfiguredObjects()); });
    comparer.SetCompareObjects(foreignKeys ? TCmpObjSetType{coForeignKey}
                                           : ConfiguredObjects() - TCmpObjSetType{coForeignKey});
    const QString kind = foreignKeys ? QStringLiteral("外键") : QStringLiteral("账套文件");
    for (TIBCConnection *connection : {&m_dm->IBCSource(), &m_dm->IBCTarget()})
        if (connection->Connected())
            connection->Disconnect();

    comparer.ExtractAndCompareDatabases();
    throwIfStopped();
    if (comparer.MsgManager().GetErrCount() > 0)
        throw EqzError(QStringLiteral("比较%1发生错误！错误信息： 模板账套：%2 目标账套:%3")
                           .arg(kind, m_dm->IBDBESource().GetMsgManager().ErrSummary(),
                                m_dm->IBDBTarget().GetMsgManager().ErrSummary()));

    TIBSQLExec &exec = m_dm->IBSEExec();
    // Foreign keys are compared in pass 2 only: the profile's keys that
    // stand on what pass 1 drops or changes would make the engine refuse,
    // so they go first; pass 2 makes the template's keys.
    const QStringList dropKeys = foreignKeys || !exec.HasRunnableStatements() ? QStringList() : ForeignKeysInTheWay();
    // The script is saved before it runs, so the file is there to look at when the run fails.
    if (ServerObject().SaveUpgradeSQL())
        SaveScript(foreignKeys ? QStringLiteral("upgradeFk.sql") : QStringLiteral("upgrade.sql"), dropKeys);
    if (!exec.HasRunnableStatements())
        return;
    throwIfStopped();
    // Each drop commits by itself before the script starts, so the script already finds the keys
    // gone.
    for (const QString &drop : dropKeys)
        ExecDirect(drop);
    if (m_dm->IBCTarget().Connected())
        m_dm->IBCTarget().Disconnect();

    exec.MsgManager().Clear();
    StatementErrors errors(exec);
    TerminateRunning = false;
    const bool done = exec.ExecuteScript();
    TerminateRunning = false;
    // A stop ends the executor early, so it is raised before an unfinished run is taken for a
    // failure.
    throwIfStopped();
    if (!done)
        throw EqzError(QStringLiteral("升级账套失败！执行升级脚本时发生错误：%1").arg(scriptErrors(exec, errors.Lines())));
}

// Returns the statements that drop the profile's foreign keys in the way of the first pass. It
// must be called after the comparison and before the script runs, and it closes the target
// connection after reading the keys.
QStringList TqzDBComparer::ForeignKeysInTheWay()
{
    // What pass 1 drops or changes: tables, their columns, keys and indexes.
    QSet<QString> touched;
    TIBSQLExec &exec = m_dm->IBSEExec();
    for (int i = 0; i < exec.GetStatementsCount(); ++i) {
        const TStatement *st = exec.GetStatement(i);
        // An object being created cannot yet have a foreign key standing on it, so only changes
        // and drops count.
        if (!IsRunnableStatType(st->StatType) || st->Operation == odbCreate)
            continue;
        switch (st->ObjType) {
        case dboTable:
        case dboField:
        case dboPKey:
        case dboUnique:
        case dboConstraint:
        case dboIndex:
        case dboCheck:
            // Names are trimmed and put in upper case here and below, because the system tables
            // pad them with blanks. One set takes names of all kinds, so a match may drop a key
            // more than needed, but not one less for a listed name.
            touched << st->ObjName.trimmed().toUpper();
            if (!st->OwnName.isEmpty())
                touched << st->OwnName.trimmed().toUpper();
            break;
        default:
            break;
        }
    }
    QStringList drops;
    if (touched.isEmpty())
        return drops;
    TIBCConnection &connection = m_dm->IBCTarget();
    if (!connection.Connected())
        connection.Connect();
    TIBCQuery query(connection);
    query.SetSQL(QStringLiteral(
        "select fk.rdb$constraint_name, fk.rdb$relation_name, fk.rdb$index_name, uq.rdb$constraint_name,"
        " uq.rdb$relation_name, uq.rdb$index_name"
        " from rdb$relation_constraints fk"
        " join rdb$ref_constraints r on r.rdb$constraint_name = fk.rdb$constraint_name"
        " join rdb$relation_constraints uq on uq.rdb$constraint_name = r.rdb$const_name_uq"
        " where fk.rdb$constraint_type = 'FOREIGN KEY' order by fk.rdb$constraint_name"));
    for (query.Open(); !query.Eof(); query.Next()) {
        bool inTheWay = false;
        // Column 0, the key's own name, is not compared. Columns 1 to 5 are its table and index,
        // then the constraint, table and index it refers to. With BILL in the set, a key of
        // BILLDETAIL that refers to BILL matches at column 4 and is dropped from BILLDETAIL.
        for (int column = 1; column < 6 && !inTheWay; ++column)
            inTheWay = touched.contains(query.Field(column).AsTrimmedString().toUpper());
        if (inTheWay)
            drops << QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT %2")
                         .arg(quotedIdentifier(query.Field(1).AsTrimmedString()),
                              quotedIdentifier(query.Field(0).AsTrimmedString()));
    }
    query.Close();
    connection.Disconnect();
    return drops;
}

// Writes the key drops first, each ended with a semicolon, then a blank line and the executor's
// script, in the order in which Pass runs them. An existing file is overwritten.
void TqzDBComparer::SaveScript(const QString &fileName, const QStringList &before)
{
    QStringList lines;
    for (const QString &drop : before)
        lines << drop + u';';
    if (!before.isEmpty())
        lines << QString();
    QStringList script;
    m_dm->IBSEExec().GetScript(script, true);
    lines << script;
    QFile file(HomeFilePath(fileName));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EqzError(QStringLiteral("不能保存升级脚本%1：%2").arg(file.fileName(), file.errorString()));
    file.write(lines.join(kCRLF).toUtf8());
    file.write(kCRLF.toUtf8());
}

// Compares all configured objects, foreign keys included, in one go and runs nothing. On failure
// it returns false, leaves script as it was and puts the reason in the comparer's log.
bool TqzDBComparer::GetScript(QString &script, QString &log)
{
    m_log.clear();
    TDBComparer &comparer = m_dm->DBCMain();
    comparer.SetCompareObjects(ConfiguredObjects());
    try {
        comparer.ExtractAndCompareDatabases();
        if (comparer.MsgManager().GetErrCount() > 0)
            throw EqzError(comparer.MsgManager().ErrSummary());
        QStringList lines;
        m_dm->IBSEExec().GetScript(lines, true);
        log = GetLogText();
        // Without a runnable statement the script is an empty text and the result is still true,
        // so the caller can tell "no difference" from a failure.
        script = m_dm->IBSEExec().HasRunnableStatements() ? lines.join(kCRLF) : QString();
        return true;
    } catch (const EqzError &e) {
        m_log << e.message();
        return false;
    } catch (const std::exception &e) {
        m_log << ExceptionText(e);
        return false;
    }
}
