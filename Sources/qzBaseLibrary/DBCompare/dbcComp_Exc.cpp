/*
 * Builds the DDL text of exceptions and of scheduled events, and adds the statements that bring a
 * target side in line with a master side. The create and alter steps walk the master's objects,
 * while the drop steps walk the target's. An exception finds its partner by a key lookup on each
 * call, whereas an event relies on RefObj having been set beforehand. Definition texts serve
 * twice, as the statements written and as the measure of whether two events or exceptions differ,
 * so a property left out of Def() never causes an alter.
 */
#include "dbcComp_Exc.h"

#include "dbcCompObj.h"
#include "dbcCustomDBComparer.h"
#include "dbcCustomObjs.h"
#include "dbcCustomSQLExec.h"

// --- TExcData -------------------------------------------------------------

TExcData::TExcData(TCustomObjs *Objs) : TDbObj(Objs)
{
    ObjCode = ocException;
}

QString TExcData::Def() const
{
    return QStringLiteral("CREATE EXCEPTION ") + QuoteIdent(ObjName) + u' ' + SQLString(Message);
}

QString TExcData::AlterDef() const
{
    // Differs from Def() only in the verb, so the message is replaced without dropping the
    // exception and disturbing what uses it.
    return QStringLiteral("ALTER EXCEPTION ") + QuoteIdent(ObjName) + u' ' + SQLString(Message);
}

// --- TEvtSdlData ----------------------------------------------------------

QString TEvtSdlData::Def() const
{
    QString text = QStringLiteral("SCHEDULE");
    // Quoting is borrowed from the owning event; a schedule without an owner gets its name written
    // as it stands.
    if (!Name.isEmpty())
        text += u' ' + (Event ? Event->QuoteIdent(Name) : Name);
    // Both times give BETWEEN and a start alone gives START TIME. With 08:00:00, 18:00:00 and
    // EveryHours = 2 the text reads BETWEEN '08:00:00' AND '18:00:00' EVERY 2 HOURS.
    if (!StartTime.isEmpty() && !StopTime.isEmpty())
        text += QStringLiteral(" BETWEEN ") + SQLString(StartTime) + QStringLiteral(" AND ") + SQLString(StopTime);
    else if (!StartTime.isEmpty())
        text += QStringLiteral(" START TIME ") + SQLString(StartTime);
    // The units exclude each other, the larger one winning; with all three at 0 no EVERY clause is
    // written.
    if (EveryHours != 0)
        text += QStringLiteral(" EVERY ") + QString::number(EveryHours) + QStringLiteral(" HOURS");
    else if (EveryMinutes != 0)
        text += QStringLiteral(" EVERY ") + QString::number(EveryMinutes) + QStringLiteral(" MINUTES");
    else if (EverySeconds != 0)
        text += QStringLiteral(" EVERY ") + QString::number(EverySeconds) + QStringLiteral(" SECONDS");
    if (DaysOfMonth != 0) {
        // Bit 31 stands for day 0 (the last day of the month) and comes first.
        QStringList days;
        // A mask of 0x80004001 has bits 31, 14 and 0 set and gives ON(0, 1, 15). Together with the
        // loop this tests all 32 bits, so a mask other than 0 never yields an empty list.
        if (DaysOfMonth & (quint32(1) << 31))
            days << QStringLiteral("0");
        for (int day = 1; day <= 31; ++day)
            if (DaysOfMonth & (quint32(1) << (day - 1)))
                days << QString::number(day);
        text += QStringLiteral(" ON(") + days.join(QStringLiteral(", ")) + u')';
    }
    if (!StartDate.isEmpty())
        text += QStringLiteral(" START DATE ") + SQLString(StartDate);
    return text;
}

// --- TEvtData -------------------------------------------------------------

TEvtData::TEvtData(TCustomObjs *Objs) : TDbObj(Objs)
{
    ObjCode = ocEvent;
}

TEvtSdlData *TEvtData::AddSchedule(const QString &Name)
{
    // The schedule gets a pointer back to this event for quoting its name. The returned pointer
    // stays valid when more schedules are added, because the vector moves only the owning
    // pointers, but it must not be deleted by the caller.
    Schedules.push_back(std::make_unique<TEvtSdlData>(this));
    Schedules.back()->Name = Name;
    return Schedules.back().get();
}

QString TEvtData::Def() const
{
    QString text = QStringLiteral("CREATE EVENT ") + QuoteIdent(ObjName);
    if (!EventType.isEmpty())
        text += CRLF + QStringLiteral(" TYPE ") + EventType;
    if (!Condition.isEmpty())
        text += CRLF + QStringLiteral(" WHERE ") + Condition;
    // The first schedule follows a line break alone and each later one a comma and a line break,
    // so the order of the vector is part of the text and reordering counts as a change.
    for (size_t i = 0; i < Schedules.size(); ++i)
        text += (i == 0 ? CRLF : u',' + CRLF) + u' ' + Schedules[i]->Def();
    // The state is written in both cases, so enabling or disabling an event alone is enough to
    // make two definitions differ.
    text += CRLF + u' ' + (Enabled ? QStringLiteral("ENABLE") : QStringLiteral("DISABLE"));
    if (!Location.isEmpty())
        text += QStringLiteral(" AT ") + Location;
    if (!Body.isEmpty())
        text += CRLF + QStringLiteral("HANDLER") + CRLF + Body;
    return text;
}

QString TEvtData::DropDef() const
{
    return QStringLiteral("DROP EVENT ") + QuoteIdent(ObjName);
}

// --- exception steps ------------------------------------------------------

namespace dbcExceptions {

namespace {

TExcData *Counterpart(TCustomObjs *Other, const TExcData *E)
{
    // A missing side gives null, just like an exception that is not found, so callers treat both
    // as having no partner. The static cast relies on the okExceptions list holding nothing but
    // TExcData.
    return Other ? static_cast<TExcData *>(Other->FindObj(okExceptions, E->ObjKeyDef())) : nullptr;
}

} // namespace

void GenScriptExptCreate(TCustomObjs *Master, TCustomObjs *Target, TCustomSQLExec *Exec, TCmpObjSetType CompareObjects)
{
    TScriptGroup group(Exec, QStringLiteral("/* Create Exception... */"));
    ForEachObjOf<TExcData>(Master, okExceptions, [&](TExcData *e) {
        // Presence on the target is the only test here; a partner with another message is left to
        // the alter step.
        if (Counterpart(Target, e))
            return;
        group.Begin();
        Exec->Add(e->Def(), stStatement, e->ObjName, dboException, odbCreate);
        if (CompareObjects.contains(coDescription) && !e->Description.isEmpty())
            Exec->AddDescription(e);
    });
    group.End();
}

void GenScriptExptAlter(TCustomObjs *Master, TCustomObjs *Target, TCustomSQLExec *Exec, TCmpObjSetType CompareObjects)
{
    TScriptGroup group(Exec, QStringLiteral("/* Alter Exception... */"));
    ForEachObjOf<TExcData>(Master, okExceptions, [&](TExcData *e) {
        TExcData *other = Counterpart(Target, e);
        if (!other)
            return;
        // The CREATE texts are compared but the ALTER text is written.
        if (e->Def() != other->Def()) {
            group.Begin();
            Exec->Add(e->AlterDef(), stStatement, e->ObjName, dboException, odbAlter);
        }
        // Checked apart from the message, so a new description alone writes no ALTER EXCEPTION. An
        // emptied description also differs and is passed on.
        if (CompareObjects.contains(coDescription) && e->Description != other->Description)
            Exec->AddDescription(e);
    });
    group.End();
}

void GenScriptExptDrop(TCustomObjs *Master, TCustomObjs *Target, TCustomSQLExec *Exec, TCmpObjSetType)
{
    TScriptGroup group(Exec, QStringLiteral("/* Drop Exception... */"));
    ForEachObjOf<TExcData>(Target, okExceptions, [&](TExcData *e) {
        // The roles are swapped here: an exception of the target goes when the master has none
        // under its key.
        if (Counterpart(Master, e))
            return;
        group.Begin();
        e->DropDependDef();
    });
    group.End();
}

} // namespace dbcExceptions

// --- event steps ----------------------------------------------------------

namespace dbcEvents {

void GenScriptEvtCreate(TCustomDBComparer *Comparer)
{
    TCustomSQLExec *exec = Comparer->GetSQLExec();
    const bool descriptions = Comparer->CompareObjects.contains(coDescription);
    TScriptGroup group(exec, QStringLiteral("/* Create event... */"));
    ForEachObjOf(Comparer->GetMObjs(), okEvents, [&](TDbObj *e) {
        // A counterpart alone is not enough to skip the event; it must also still be marked as
        // created, so one that lost its mark is written again here.
        if (e->RefObj && e->GetObjCreated())
            return;
        group.Begin();
        e->CreateDependDef();
        if (descriptions && !e->Description.isEmpty())
            exec->AddDescription(e);
    });
    group.End();
}

void GenScriptEvtAlter(TCustomDBComparer *Comparer)
{
    TCustomSQLExec *exec = Comparer->GetSQLExec();
    const bool descriptions = Comparer->CompareObjects.contains(coDescription);
    TScriptGroup group(exec, QStringLiteral("/* Alter event... */"));
    ForEachObjOf(Comparer->GetMObjs(), okEvents, [&](TDbObj *e) {
        TDbObj *other = e->RefObj;
        if (!other)
            return;
        if (other->Def() != e->Def()) {
            group.Begin();
            // The target's event is dropped before the master's is created, since CREATE EVENT
            // would fail while an event of that name exists.
            other->DropDependDef();
            e->CreateDependDef();
        }
        if (descriptions && e->Description != other->Description)
            exec->AddDescription(e);
    });
    group.End();
}

void GenScriptEvtDrop(TCustomDBComparer *Comparer)
{
    TScriptGroup group(Comparer->GetSQLExec(), QStringLiteral("/* Drop event... */"));
    ForEachObjOf(Comparer->GetTObjs(), okEvents, [&](TDbObj *e) {
        // An event that is no longer marked as created has already gone, and a second DROP EVENT
        // for it would fail.
        if (e->RefObj || !e->GetObjCreated())
            return;
        group.Begin();
        e->DropDependDef();
    });
    group.End();
}

} // namespace dbcEvents
