#pragma once
// What the generated event sinks of a library need: the base of the objects
// that receive events, the table of a sink's events and its invokers, and
// the registry of sinks by name. Apart from the receiver, so that a unit
// that only declares or raises events does not read the polling client.

#include "ROTypes.h"

#include <QtCore/QStringView>
#include <QtCore/QUuid>

#include <initializer_list>
#include <span>
#include <vector>

class TROBinMessage;

// Base of the objects that receive events. The invoker of a sink asks the
// object for the sink's interface; an object that passes events on to
// another answers that one.
class IROEventSink
{
public:
    virtual ~IROEventSink();
    // The object that implements the sink interface of that id: by default
    // this one.
    virtual IROEventSink *SinkObject(const QUuid &sinkID);
};

// One event of a generated sink invoker.
struct ROEventInfo
{
    const char *name;
    void (*invoke)(IROEventSink &handler, TROBinMessage &event);
};

struct ROSinkInfo
{
    const char *library;
    const char *name;
    const char *interfaceID;
    std::span<const ROEventInfo> events;

    // Event names are matched without regard to case.
    const ROEventInfo *FindEvent(QStringView name) const;
};

// The sink invokers by sink name, registered while the library that
// generated them is loaded.
namespace TROEventSinks {
void Register(const ROSinkInfo &sink);
void Unregister(const ROSinkInfo &sink);
const ROSinkInfo *Find(QStringView sinkName);
} // namespace TROEventSinks

class TROEventSinkRegistration
{
public:
    TROEventSinkRegistration(std::initializer_list<const ROSinkInfo *> sinks);
    ~TROEventSinkRegistration();
    TROEventSinkRegistration(const TROEventSinkRegistration &) = delete;
    TROEventSinkRegistration &operator=(const TROEventSinkRegistration &) = delete;

private:
    std::vector<const ROSinkInfo *> fSinks;
};

// The receiving object as the sink interface I; raises when it does not
// implement it.
template <class I>
I &ROSinkCast(IROEventSink &handler, const QUuid &sinkID, const char *interfaceName)
{
    IROEventSink *object = handler.SinkObject(sinkID);
    if (auto *sink = dynamic_cast<I *>(object))
        return *sink;
    throw EROException(QStringLiteral("接收事件的对象没有实现接口 %1").arg(QLatin1StringView(interfaceName)));
}
