#pragma once
// The ADO query: a statement on a TADOConnection, with named parameters
// (":NAME") that take their values by position, and the rows of its result
// held in memory (TADODataSet). Failures raise EADOError.

#include "ADODataSet.h"

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <vector>

class TADOConnection;

struct TADOParameter
{
    QString Name;
    // A null QVariant is NULL.
    QVariant Value;
};

class TADOQuery : public TADODataSet
{
    Q_OBJECT
public:
    explicit TADOQuery(QObject *Owner = nullptr);
    ~TADOQuery() override;

    TADOConnection *Connection() const { return m_connection; }
    void SetConnection(TADOConnection *Value) { m_connection = Value; }
    // Seconds; 0 waits without limit (the drivers here wait anyway).
    int CommandTimeout = 30;

    QString SQLText() const { return m_text; }
    // With ParamCheck the parameter list is made again from the text.
    void SetSQLText(const QString &Text);
    bool ParamCheck() const { return m_paramCheck; }
    void SetParamCheck(bool Value);
    std::vector<TADOParameter> &Parameters() { return m_parameters; }

    // Runs the statement and keeps its rows.
    void Open();
    // Runs the statement; the number of rows it changed (-1 unknown).
    int ExecSQL();

    // The parameter names of Text in order (":NAME", ':"quoted"'), and the
    // text with each replaced by "?". Quotes, comments and "::" are left.
    static QString ParseParameters(const QString &Text, QStringList *Names);

private:
    int Run(bool KeepRows);

    QPointer<TADOConnection> m_connection;
    QString m_text;
    bool m_paramCheck = true;
    std::vector<TADOParameter> m_parameters;
};
