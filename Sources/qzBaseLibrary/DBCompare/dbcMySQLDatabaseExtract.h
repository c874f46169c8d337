#pragma once
// The MySQL catalogue extractor: reads a live MySQL (or MariaDB) database
// into one side of a comparison. The catalogue is read through SHOW FULL
// TABLES and SHOW CREATE TABLE; every creation text is handed to the MySQL
// script parser, which builds the tables, columns, keys, indexes and views.
// Parse errors are collected and do not stop the extraction.
//
//     TADOConnection ado;                  // "Provider=MySQLProv;..."
//     TDBCConnectionADO connection;
//     connection.SetConnection(&ado);
//     connection.SetDatabaseType(dbMySQL);
//     TMySQLDBExtract extract;
//     extract.SetConnection(&connection);
//     extract.SetDBStructure(&side);
//     bool ok = extract.ExtractDatabase();

#include "dbcCustomExtract.h"

#include <QtCore/QPointer>

#include <memory>

class TDBCCustomConnection;
class TDBCQuery;
class TMySQLParser;
class TObjs;

class TMySQLDBExtract : public TCustomExtract
{
    Q_OBJECT
public:
    explicit TMySQLDBExtract(QObject *Owner = nullptr);
    ~TMySQLDBExtract() override;

    // Cleared when that connection is destroyed.
    TDBCCustomConnection *DBCConnection() const { return m_connection; }
    void SetConnection(TDBCCustomConnection *Value) { m_connection = Value; }

    // True when the extraction ran without an exception; the connection is
    // closed afterwards.
    bool ExtractDatabase() override;
    void AddToLog(const QString &Text);

    void ExtractDB();
    void ExtractHeader();
    void ExtractTbl();
    void ParseBodies();
    // Marks the indexes the server made for foreign keys as its own.
    void MarkForeignKeyIndexes();
    // Keys and indexes come from the creation texts: these read nothing.
    void ExtractPrc() {}
    void ExtractTrg() {}
    void ExtractIdx() {}
    void Extract_Pk() {}
    void Extract_Fk() {}
    void ExtractChk() {}
    void ExtractUnq() {}

private:
    TObjs *Side() const;
    void Step(int Position);

    QPointer<TDBCCustomConnection> m_connection;
    std::unique_ptr<TDBCQuery> m_query;
    std::unique_ptr<TMySQLParser> m_parser;
};
