#pragma once
// Firebird/InterBase user exceptions and SQL Anywhere events with their
// schedules, and their steps of the upgrade script.

#include "dbcDbObj.h"

#include <memory>
#include <vector>

class TCustomDBComparer;

class TExcData : public TDbObj
{
public:
    explicit TExcData(TCustomObjs *Objs);
    const char *ClassName() const override { return "TExcData"; }
    TObjKindList KindList() const override { return okExceptions; }

    QString Message;

    // CREATE EXCEPTION name 'message'.
    QString Def() const override;
    // ALTER EXCEPTION name 'message'.
    QString AlterDef() const override;
};

class TEvtData;

// One schedule of an event.
class TEvtSdlData
{
public:
    explicit TEvtSdlData(TEvtData *Event) : Event(Event) {}

    TEvtData *Event;
    QString Name;
    // Times of day ("hh:mm:ss" from a catalogue) and the start date.
    QString StartTime;
    QString StopTime;
    QString StartDate;
    // The interval: the first of these that is not 0.
    int EveryHours = 0;
    int EveryMinutes = 0;
    int EverySeconds = 0;
    // Kept, not written.
    quint32 DaysOfWeek = 0;
    // Bit n-1 stands for day n (1..31), bit 31 for day 0.
    quint32 DaysOfMonth = 0;

    // "SCHEDULE name BETWEEN ... EVERY ... ON(...) START DATE ...".
    QString Def() const;
};

class TEvtData : public TDbObj
{
public:
    explicit TEvtData(TCustomObjs *Objs);
    const char *ClassName() const override { return "TEvtData"; }
    TObjKindList KindList() const override { return okEvents; }

    // The schedules in order; the event owns them.
    std::vector<std::unique_ptr<TEvtSdlData>> Schedules;
    // "CONSOLIDATED", "REMOTE", "ALL" or empty.
    QString Location;
    bool Enabled = true;
    QString EventType;
    QString Condition;

    TEvtSdlData *AddSchedule(const QString &Name);
    QString Def() const override;
    QString DropDef() const override;
};

// Exceptions are paired by key in the other side's list, not by
// counterpart; creating one leaves its created mark alone.
namespace dbcExceptions {
void GenScriptExptCreate(TCustomObjs *Master, TCustomObjs *Target, TCustomSQLExec *Exec, TCmpObjSetType CompareObjects);
void GenScriptExptAlter(TCustomObjs *Master, TCustomObjs *Target, TCustomSQLExec *Exec, TCmpObjSetType CompareObjects);
void GenScriptExptDrop(TCustomObjs *Master, TCustomObjs *Target, TCustomSQLExec *Exec, TCmpObjSetType CompareObjects);
} // namespace dbcExceptions

namespace dbcEvents {
void GenScriptEvtCreate(TCustomDBComparer *Comparer);
// A changed event is dropped and created again.
void GenScriptEvtAlter(TCustomDBComparer *Comparer);
void GenScriptEvtDrop(TCustomDBComparer *Comparer);
} // namespace dbcEvents
