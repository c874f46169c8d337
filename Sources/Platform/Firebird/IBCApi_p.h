#pragma once
// Private to the Firebird layer: access to the fbclient OO API, a status
// that turns errors into EIBCError, and owning handles that release every
// interface on every path.

#include "IBCError.h"

#include <firebird/Interface.h>

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <cerrno>

namespace IBCApi {

Firebird::IMaster *master();
Firebird::IUtil *util();
Firebird::IProvider *dispatcher();
// Whether dispatcher() has been called: the engine may be loaded.
bool dispatcherMade();

// False once TIBCEngine::Shutdown has run: handles left over are then
// dropped without calling the client library, and nothing attaches again.
bool engineUp();
// Raises EIBCError when the engine has been shut down.
void checkEngineUp();

// EIBCError from a status vector holding errors; one that says the
// connection is gone is counted (connectionsLost).
EIBCError makeError(Firebird::IStatus *status);
quint64 connectionsLost();

// One status for a series of calls; check() throws when the last call failed.
class Status
{
public:
    Status();
    ~Status();
    Status(const Status &) = delete;
    Status &operator=(const Status &) = delete;

    // The status for the next call into the engine. Clears the thread's
    // errno first (IBCApi.cpp says why).
    Firebird::CheckStatusWrapper *operator&() { return get(); }
    Firebird::CheckStatusWrapper *get()
    {
        errno = 0;
        return &m_wrapper;
    }
    bool failed() const { return (m_wrapper.getState() & Firebird::IStatus::STATE_ERRORS) != 0; }
    void check()
    {
        if (failed())
            raise();
    }
    [[noreturn]] void raise();

private:
    Firebird::IStatus *m_status;
    Firebird::CheckStatusWrapper m_wrapper;
};

// Owns one reference to a Firebird interface. The calls that end an
// interface (detach, commit, rollback, close, free, cancel) release it
// themselves when they succeed: forget() drops the pointer after them.
// After the engine's shutdown a reference is dropped without a call.
template <class T>
class Ref
{
public:
    Ref() = default;
    explicit Ref(T *p) : m_p(p) {}
    ~Ref() { reset(); }
    Ref(const Ref &) = delete;
    Ref &operator=(const Ref &) = delete;
    Ref(Ref &&o) noexcept : m_p(o.m_p) { o.m_p = nullptr; }
    Ref &operator=(Ref &&o) noexcept
    {
        if (this != &o) {
            reset();
            m_p = o.m_p;
            o.m_p = nullptr;
        }
        return *this;
    }
    void reset(T *p = nullptr)
    {
        if (m_p && engineUp())
            m_p->release();
        m_p = p;
    }
    void forget() { m_p = nullptr; }
    T *get() const { return m_p; }
    T *operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

private:
    T *m_p = nullptr;
};

// Ends an interface with the call that releases it when it succeeds (free,
// close, detach) where nothing is to be done about a failure: the error is
// dropped, and so is the reference.
template <class T>
void endQuietly(Status &status, Ref<T> &ref, void (T::*end)(Firebird::CheckStatusWrapper *))
{
    (ref.get()->*end)(status.get());
    if (status.failed()) {
        status.get()->init();
        ref.reset();
    } else {
        ref.forget();
    }
}

// A parameter block (DPB, SPB ...) built through IXpbBuilder.
class Xpb
{
public:
    explicit Xpb(unsigned kind);
    ~Xpb();
    Xpb(const Xpb &) = delete;
    Xpb &operator=(const Xpb &) = delete;

    Xpb &tag(unsigned char tag);
    Xpb &integer(unsigned char tag, int value);
    Xpb &bigint(unsigned char tag, qint64 value);
    Xpb &string(unsigned char tag, const QByteArray &value);
    Xpb &string(unsigned char tag, const QString &value) { return string(tag, value.toUtf8()); }
    unsigned length();
    const unsigned char *buffer();

private:
    Status m_status;
    Firebird::IXpbBuilder *m_builder;
};

// The parts of a database name: "host:path", "host/port:path" or a path that
// the embedded engine opens in-process. A one-letter host is a drive letter.
struct DatabaseName
{
    QString host;   // empty for the embedded engine
    QString port;
    QString path;
    bool embedded() const { return host.isEmpty(); }
    QString attachString() const;  // what the provider gets
    QString serviceManager() const; // "service_mgr" or "host[/port]:service_mgr"
    static DatabaseName parse(const QString &server, const QString &port, const QString &database);
};

// DPB "config" entry that keeps a plain path on the embedded engine, and a
// host name on the network client.
QByteArray providersConfig(bool embedded);

} // namespace IBCApi
