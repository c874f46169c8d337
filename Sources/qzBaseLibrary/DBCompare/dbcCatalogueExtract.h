#pragma once
// What every extractor that reads a database's catalogue through a
// connection keeps and does between its catalogue queries: the connection
// (cleared when it is destroyed), the main query of a run, the log with its
// "---" line for each object read, the progress steps and the opening and
// closing of queries.

#include "dbcCustomExtract.h"

#include <QtCore/QPointer>
#include <QtCore/QStringList>

#include <memory>

class TDBCCustomConnection;
class TDBCQuery;
class TObjs;

class TCatalogueExtract : public TCustomExtract
{
    Q_OBJECT
public:
    explicit TCatalogueExtract(QObject *Owner = nullptr);
    ~TCatalogueExtract() override;

    // Cleared when that connection is destroyed.
    TDBCCustomConnection *DBCConnection() const { return m_connection; }
    void SetConnection(TDBCCustomConnection *Value) { m_connection = Value; }

    // Raises OnLogNextLine when assigned.
    void AddToLog(const QString &Text);
    // The side being filled; none without a structure.
    TObjs *GetObjs() const;

protected:
    // Stores and reports the progress position (of ProgressMax).
    void Step(int Position);
    // Query, or the main query when none is given; raises EqzError when
    // there is none (outside an extraction).
    TDBCQuery *Use(TDBCQuery *Query) const;
    // Runs Lines on Query (the main query when none is given).
    void Open(const QStringList &Lines, TDBCQuery *Query = nullptr);
    // Closes Query (the main query when none is given) and clears its text.
    void Done(TDBCQuery *Query = nullptr);
    // "---" + Text in the log when ShowFullLog is set: the object's name
    // (a constraint's definition) for every object read.
    void FullLog(const QString &Text);
    // Names the objects of a kind the extractor does not read: the first
    // column of each row of Lines, after Kind and a blank when Kind is
    // given, joins the side's list of objects not read (once). A server
    // without that catalogue (an older version) has none of them: a failing
    // query names nothing.
    void NameNotRead(const QStringList &Lines, const QString &Kind = QString());
    // Sorts the side's list of objects not read and warns of it.
    void ReportNotRead();

    QPointer<TDBCCustomConnection> m_connection;
    std::unique_ptr<TDBCQuery> m_query;
};
