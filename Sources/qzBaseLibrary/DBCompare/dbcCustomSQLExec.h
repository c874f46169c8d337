#pragma once
// The statement list of an upgrade script and the base of every script
// executor. The comparer and every object kind add their statements here
// while a script is generated; the concrete executors (Firebird and the
// other dialects) connect, run the statements, write the script text and
// parse script files. In this base the execution operations do nothing.

#include "dbcMsgMngr.h"
#include "dbcTypes.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <vector>

class QIODevice;
class TCustomSQLExec;
class TDbObj;

// One statement of a script. A statement-create handler may supply an object
// of a derived class; the list owns it either way.
class TStatement
{
public:
    explicit TStatement(TCustomSQLExec *Exec);
    virtual ~TStatement();

    // The list the statement was made for.
    TCustomSQLExec *Exec;
    // The text, one entry per line.
    QStringList Lines;
    TStatType StatType = stStatement;
    // Line of the written script at which the statement begins.
    int StartLine = 0;
    // Lines of text when the statement was added.
    int LineCount = 0;
    // Set by the executor once the statement ran; running and writing pass
    // executed statements over.
    bool Executed = false;
    TDbObject ObjType = dboUnknown;
    TDbOperation Operation = odbUnknown;
    QString ObjName;
    // The table of a column, the procedure of a parameter.
    QString OwnName;
    // The description text of a description statement.
    QString Description;
    bool Selected = false;
    // The error of the statement's last failed run.
    QString ErrorText;
    // Written after the statement's text.
    QString Terminator;

    // "NAME: create" and the like; a column "TABLE (COLUMN): alter"; else
    // the first line of text.
    QString GetCaption() const;
};

// A statement, procedure, trigger, description, insert, update or delete:
// the types that change the database.
bool IsRunnableStatType(TStatType Type);
// The lines of a script file's bytes: UTF-8, or GBK when they are no valid
// UTF-8.
QStringList ScriptLinesFromBytes(const QByteArray &Bytes);

using TStatementExecuteEvent = std::function<void(QObject *Sender, int index)>;
// May supply the statement that Add fills (none: a new TStatement).
using TStatementCreateEvent = std::function<void(QObject *Sender, TStatement *&Statement)>;
// May veto a statement before it enters the list.
using TStatementAddEvent = std::function<void(TStatement *st, bool &Accept)>;

// The statements one script step writes for one group of objects: the
// group's header comment goes before its first statement, a comment of a
// line break after its last; a group that writes nothing writes no comment.
class TScriptGroup
{
public:
    // An empty Header writes no header comment.
    TScriptGroup(TCustomSQLExec *Exec, const QString &Header) : m_exec(Exec), m_header(Header) {}
    // Before each statement of the group: the header, the first time.
    void Begin();
    // After the group: the closing comment, when it began.
    void End();
    bool Begun() const { return m_begun; }

private:
    TCustomSQLExec *m_exec;
    QString m_header;
    bool m_begun = false;
};

class TCustomSQLExec : public QObject
{
    Q_OBJECT
public:
    explicit TCustomSQLExec(QObject *Owner = nullptr);
    ~TCustomSQLExec() override;

    // The file the script was last loaded from.
    QString ScriptFileName;
    // Executing stops after the first failed statement.
    bool BreakOnError = false;
    // Errors reported since the last ExecuteScript began.
    int ErrorCount = 0;
    // Chooses the default terminator.
    TDatabaseType DatabaseType = dbAbstract;
    // The executor logs skipped statements in full.
    bool ShowFullLog = false;

    TLogNextLineEvent OnLogNextLine;
    TProgressUpdateEvent OnProgressUpdate;
    TErrorMessageEvent OnErrorMessage;
    TStatementExecuteEvent OnBeforeStatementExecute;
    TStatementExecuteEvent OnAfterStatementExecute;
    TStatementCreateEvent OnStatementCreate;
    TStatementAddEvent OnStatementAdd;
    // When set, supplies the lines of a script file instead of the file
    // system.
    TLoadScriptEvent OnLoadScript;

    TMsgManager &MsgManager() { return m_msgManager; }
    const TMsgManager &MsgManager() const { return m_msgManager; }

    virtual void DoLogNextLine(const QString &Text);
    virtual void DoProgressUpdate(int Value, int MaxValue);
    // The error handler, or without one the library's ShowMessage; counts
    // the error either way.
    virtual void DoErrorMessage(const QString &Text);
    virtual bool GetShowFullLog() const { return ShowFullLog; }
    virtual void DoBeforeStatementExecute(int Index);
    virtual void DoAfterStatementExecute(int Index);
    virtual TStatement *DoStatementCreate();
    virtual void ConnectToDatabase() {}
    virtual void DisconnectFromDatabase() {}
    virtual void ExecuteIxStatement(int Index) {}
    virtual void ExecuteStatement(TStatement *Statement) {}
    // Loads the file's text (UTF-8 when it is valid UTF-8, otherwise GBK)
    // through LoadScript; a file that is missing or cannot be read is
    // reported through DoErrorMessage and the list stays as it was.
    virtual void LoadFromFile(const QString &FileName);
    virtual void LoadFromStream(QIODevice *Stream);
    // Parses the lines into statements; nothing in the base.
    virtual void LoadScript(const QStringList &Lines) {}
    // Appends a statement and answers it; none for an empty text (except a
    // comment) or a vetoed statement. Without a terminator a statement gets
    // the dialect's (GenScriptTerm), a comment none.
    virtual TStatement *Add(const QString &aText, TStatType aTyp, const QString &aObjName, TDbObject aObjType,
                            TDbOperation aOperation, const QString &aOwnName = QString(),
                            const QString &aTerm = QString());
    virtual TStatement *AddComment(const QString &Text) { return nullptr; }
    virtual void AddReConnect() {}
    virtual void ParseConnect(const QString &Text) {}
    virtual void Clear();
    virtual void Delete(int Index);
    virtual void Add_Commit() {}
    // Adds the description statement of a model object (a column with its
    // table or view as owner, a parameter as dboParam with its procedure)
    // and answers it; none when the object has no description text.
    virtual TStatement *AddDescription(TDbObj *Obj);
    // Writes the script text into Lines; nothing in the base.
    virtual void GetScript(QStringList &Lines, bool SetStartLines) {}
    virtual bool ExecuteScript();

    TStatement *GetStatement(int Index) const;
    // Replaces the entry, freeing the statement it held; the list takes the
    // new one. GetStatement, Delete and SetStatement raise for an index
    // outside the list.
    void SetStatement(int Index, TStatement *Statement);
    int GetStatementsCount() const { return int(m_statements.size()); }
    int IndexOf(const TStatement *Statement) const;
    void SelectAll(bool Value);
    // Reports the error and records it about Obj.
    void DoMsgErr(const QString &Text, TDbObj *Obj);
    // Logs "Warning: " + Text and records it about Obj.
    void DoMsgWrn(const QString &Text, TDbObj *Obj);

    // Lines of the statements added since the last Clear, each counted with
    // one line more for its terminator.
    int RunningLineCount() const { return m_runningLineCount; }
    // True once a statement that changes the database (a statement,
    // procedure, trigger, description, insert, update or delete) was added
    // since the last Clear: a script of comments and connections alone has
    // nothing to run.
    bool HasRunnableStatements() const { return m_hasRunnable; }

private:
    void CheckIndex(int Index) const;

    std::vector<std::unique_ptr<TStatement>> m_statements;
    TMsgManager m_msgManager;
    int m_runningLineCount = 0;
    bool m_hasRunnable = false;
};
