#pragma once
// The MySQL catalogue extractor: reads a live MySQL (or MariaDB) database
// into one side of a comparison. The catalogue is read through SHOW FULL
// TABLES and SHOW CREATE TABLE; every creation text is handed to the MySQL
// script parser, which builds the tables, columns, keys, indexes and views.
// Routines and triggers are read from information_schema and SHOW CREATE
// PROCEDURE / FUNCTION / TRIGGER; their bodies are compared as text, not
// parsed. Events, sequences and users are not read (the comparison says
// so).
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

#include "dbcCatalogueExtract.h"

#include <memory>

class TDBCCustomConnection;
class TDBCQuery;
class TMySQLParser;
class TObjs;

class TMySQLDBExtract : public TCatalogueExtract
{
    Q_OBJECT
public:
    explicit TMySQLDBExtract(QObject *Owner = nullptr);
    ~TMySQLDBExtract() override;

    // True when the extraction ran without an exception; the connection is
    // closed afterwards.
    bool ExtractDatabase() override;

    void ExtractDB();
    void ExtractHeader();
    void ExtractTbl();
    void ParseBodies();
    // Names the objects of kinds not read: sequences, events and column
    // checks.
    void ExtractNotRead();
    // Marks the indexes the server made for foreign keys as its own.
    void MarkForeignKeyIndexes();
    // Procedures and functions, and triggers: each kept as its creation
    // text (SHOW CREATE ...) without its DEFINER, and compared by it.
    void ExtractPrc();
    void ExtractTrg();
    // Keys and indexes come from the creation texts: these read nothing.
    void ExtractIdx() {}
    void Extract_Pk() {}
    void Extract_Fk() {}
    void ExtractChk() {}
    void ExtractUnq() {}

private:
    std::unique_ptr<TMySQLParser> m_parser;
};
