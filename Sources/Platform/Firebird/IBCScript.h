#pragma once
// Runs a script of many statements, as isql would: statements end with the
// current terminator (";" until SET TERM changes it), "--" and "/* */"
// comments and string literals may hold anything. COMMIT and ROLLBACK end
// the script's transaction; SET AUTODDL ON (the default) commits each DDL
// statement at once; SET NAMES and SET SQL DIALECT are accepted (the
// connection always uses UTF8 and dialect 3); CREATE DATABASE and CONNECT
// may open the script, before any other statement.

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>

class TIBCConnection;

struct TIBCScriptError
{
    QString Statement;
    int Line = 0;          // where the statement starts, from 1
    QString Message;
    int SqlCode = 0;
    long GdsCode = 0;
};

struct TIBCScriptStatement
{
    QString Text;          // without its terminator
    int Line = 0;
};

class TIBCScript : public QObject
{
    Q_OBJECT
public:
    explicit TIBCScript(TIBCConnection &connection, QObject *parent = nullptr);
    ~TIBCScript() override;

    QStringList &SQL();
    void SetSQL(const QString &text);
    QString Terminator() const;
    void SetTerminator(const QString &terminator);
    // Stop at the first failing statement (the default) and roll back what
    // the script had not committed; otherwise report it and go on.
    bool BreakOnError() const;
    void SetBreakOnError(bool breakOnError);
    void SetOnError(std::function<void(const TIBCScriptError &)> onError);

    // The statements of the text, split as Execute would split them (SET
    // TERM is consumed by the splitting).
    QList<TIBCScriptStatement> Statements() const;

    // Runs the script; true when every statement succeeded.
    bool Execute();
    const QList<TIBCScriptError> &Errors() const;
    QString CharSet() const;   // the last SET NAMES
    int SQLDialect() const;    // the last SET SQL DIALECT (3 by default)

private:
    struct Private;
    std::unique_ptr<Private> d;
};
