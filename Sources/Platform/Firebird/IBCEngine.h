#pragma once
// The database engine of the process as a whole: the embedded Firebird
// engine and the client library behind every connection.
//
// Every program that opens databases shuts the engine down in one place,
// after every thread that used a database has stopped and before static
// destructors run: a TIBCEngine::Guard as the first object of main(), or a
// call of Shutdown() at the end of it. Nothing of the database layer may be
// left for the engine's own exit handlers.

class TIBCEngine
{
public:
    // What Shutdown waits at most for the engine's own work, in ms.
    static constexpr int DefaultShutdownTimeout = 5000;

    // Closes every connection still open (its statements first, open
    // transactions rolled back), then shuts the engine and the client
    // library down. From then on connecting raises EIBCError, and
    // connections and queries destroyed later let go of their handles
    // without calling the engine. Only the first call does anything; no
    // other thread may use a connection during it.
    static void Shutdown(int timeoutMs = DefaultShutdownTimeout);
    // For a process that ends right afterwards (std::_Exit) while threads
    // it gave up waiting for may still be inside the engine: the engine
    // closes every attachment itself, their open transactions rolled back,
    // and shuts down; the connections' objects are not touched, and a
    // thread still using one gets an error. Does nothing after Shutdown.
    static void ShutdownAbandoning(int timeoutMs = DefaultShutdownTimeout);
    static bool IsShutDown();

    // The connections attached now.
    static int ConnectionCount();

    // Cancels the statement each open connection is running: its caller
    // gets an EIBCError and its transaction stays to be rolled back.
    // Connections that run nothing are not touched. Any thread may call it.
    static void CancelOperations();

    // Calls Shutdown when it goes, also when main() is left by an exception.
    class Guard
    {
    public:
        Guard() = default;
        ~Guard() { Shutdown(); }
        Guard(const Guard &) = delete;
        Guard &operator=(const Guard &) = delete;
    };
};
