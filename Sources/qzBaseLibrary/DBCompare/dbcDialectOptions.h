/*
 * Keeps the connection options and the options of eight dialects by value, so whoever holds a
 * TDialectOptions owns all nine and has nothing to free. The accessors return pointers into the
 * object, which stay valid for as long as it lives. The setters, AssignOptions and ClearOptions
 * change those same members in place, so a pointer fetched earlier sees the new values. A further
 * dialect needs a member, an accessor, a setter and a line in both AssignOptions and ClearOptions.
 */
#pragma once
// The options a connection and an executor both carry: how to reach the
// database and one option object per dialect. TIBOptions is the Firebird
// class the owner publishes.

#include "dbcDBOptions.h"

template <typename TIBOptions>
class TDialectOptions
{
public:
    TConnectionOptions *ConnectionOptions() { return &m_connectionOptions; }
    TIBOptions *IBServerOptions() { return &m_ibOptions; }
    TMSSQLServerOptions *MSSQLServerOptions() { return &m_mssqlOptions; }
    TMySQLServerOptions *MySQLServerOptions() { return &m_mysqlOptions; }
    TASAServerOptions *ASAServerOptions() { return &m_asaOptions; }
    TASEServerOptions *ASEServerOptions() { return &m_aseOptions; }
    TOracleServerOptions *OracleServerOptions() { return &m_oracleOptions; }
    TPGSQLServerOptions *PGSQLServerOptions() { return &m_pgOptions; }
    TDB2ServerOptions *DB2ServerOptions() { return &m_db2Options; }
    const TConnectionOptions *ConnectionOptions() const { return &m_connectionOptions; }
    const TIBOptions *IBServerOptions() const { return &m_ibOptions; }

    // Each copies the given options into the owned ones.
    void SetConnectionOptions(const TConnectionOptions *Value) { m_connectionOptions.Assign(Value); }
    // The parameter is TIBServerOptions while the member is the template's type, so TIBOptions
    // needs an Assign that accepts a TIBServerOptions pointer.
    void SetIBServerOptions(const TIBServerOptions *Value) { m_ibOptions.Assign(Value); }
    void SetMSSQLServerOptions(const TMSSQLServerOptions *Value) { m_mssqlOptions.Assign(Value); }
    void SetMySQLServerOptions(const TMySQLServerOptions *Value) { m_mysqlOptions.Assign(Value); }
    void SetASAServerOptions(const TASAServerOptions *Value) { m_asaOptions.Assign(Value); }
    void SetASEServerOptions(const TASEServerOptions *Value) { m_aseOptions.Assign(Value); }
    void SetOracleServerOptions(const TOracleServerOptions *Value) { m_oracleOptions.Assign(Value); }
    void SetPGSQLServerOptions(const TPGSQLServerOptions *Value) { m_pgOptions.Assign(Value); }
    void SetDB2ServerOptions(const TDB2ServerOptions *Value) { m_db2Options.Assign(Value); }

    // All nine from Source.
    template <typename TOther>
    void AssignOptions(const TDialectOptions<TOther> &Source)
    {
        SetConnectionOptions(&Source.m_connectionOptions);
        // Source may be built on another Firebird class than this object. Its member's address
        // must still convert to a TIBServerOptions pointer, or this call does not compile.
        SetIBServerOptions(&Source.m_ibOptions);
        SetMSSQLServerOptions(&Source.m_mssqlOptions);
        SetMySQLServerOptions(&Source.m_mysqlOptions);
        SetASAServerOptions(&Source.m_asaOptions);
        SetASEServerOptions(&Source.m_aseOptions);
        SetOracleServerOptions(&Source.m_oracleOptions);
        SetPGSQLServerOptions(&Source.m_pgOptions);
        SetDB2ServerOptions(&Source.m_db2Options);
    }
    void ClearOptions()
    {
        m_connectionOptions.Clear();
        m_ibOptions.Clear();
        m_mssqlOptions.Clear();
        m_mysqlOptions.Clear();
        m_asaOptions.Clear();
        m_aseOptions.Clear();
        m_oracleOptions.Clear();
        m_pgOptions.Clear();
        m_db2Options.Clear();
    }

private:
    // Two instantiations with different arguments are unrelated classes to C++. Without this
    // friendship AssignOptions could not reach the private members of a Source built on another
    // TIBOptions.
    template <typename>
    friend class TDialectOptions;

    TConnectionOptions m_connectionOptions;
    TIBOptions m_ibOptions;
    TMSSQLServerOptions m_mssqlOptions;
    TMySQLServerOptions m_mysqlOptions;
    TASAServerOptions m_asaOptions;
    TASEServerOptions m_aseOptions;
    TOracleServerOptions m_oracleOptions;
    TPGSQLServerOptions m_pgOptions;
    TDB2ServerOptions m_db2Options;
};
