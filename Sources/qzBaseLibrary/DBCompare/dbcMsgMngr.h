#pragma once
// The collector of the schema comparison library's messages: extractors,
// parsers, the comparer and the statement lists report into one instead of
// raising, and callers test the counts afterwards. A message is an
// information, a warning or an error, optionally tied to a script position
// or to a model object (which it refers to without owning).

#include "qzSet.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <memory>
#include <vector>

class TDbObj;

namespace dbcMsgMngr {
Q_NAMESPACE

enum TMsgType { mt_Inf, mt_Wrn, mt_Err };
Q_ENUM_NS(TMsgType)

} // namespace dbcMsgMngr

using dbcMsgMngr::TMsgType;
using enum dbcMsgMngr::TMsgType;

using TMsgSetType = TqzSet<TMsgType>;

class TMsgData
{
public:
    QString Text;
    TMsgType MsgType = mt_Inf;
    // Name of the script the message is about (parser messages).
    QString ScriptName;
    // Column in the script, from 0, and line.
    int PosX = 0;
    int PosY = 0;
    // The model object the message is about, or none; not owned.
    TDbObj *Obj = nullptr;

    void Assign(const TMsgData &Other) { *this = Other; }
};

class TMsgManager
{
public:
    TMsgManager();
    ~TMsgManager();
    TMsgManager(const TMsgManager &) = delete;
    TMsgManager &operator=(const TMsgManager &) = delete;

    void Clear();
    void AddMsg(const QString &Text, TMsgType MsgType, TDbObj *Obj = nullptr);
    void AddScriptMsg(const QString &Text, const QString &ScriptName, int PosX, int PosY, TMsgType MsgType);
    void AddObjMsg(const QString &Text, TDbObj *Obj, int PosX, int PosY, TMsgType MsgType);
    // Appends a copy of every message of Other, in order; the copies refer to
    // the same objects. Nothing for none.
    void CopyFrom(const TMsgManager *Other);

    bool Get_IsMsg(TMsgType MsgType) const;
    bool GetIsErr() const { return Get_IsMsg(mt_Err); }
    bool GetIsWrn() const { return Get_IsMsg(mt_Wrn); }
    bool GetIsInf() const { return Get_IsMsg(mt_Inf); }
    bool GetIsMsg() const { return !m_msgs.empty(); }

    int Get_MsgCount(TMsgSetType Kinds) const;
    int GetMsgCount() const { return Get_MsgCount({mt_Inf, mt_Wrn, mt_Err}); }
    int GetErrCount() const { return Get_MsgCount({mt_Err}); }
    int GetWrnCount() const { return Get_MsgCount({mt_Wrn}); }
    int GetInfCount() const { return Get_MsgCount({mt_Inf}); }

    // The error texts in order, joined by CR LF; empty when there is none.
    QString ErrSummary() const;

    // The messages in the order they were added.
    int Count() const { return int(m_msgs.size()); }
    const TMsgData &Msg(int index) const { return *m_msgs.at(size_t(index)); }

private:
    void Append(TMsgData data);
    std::vector<std::unique_ptr<TMsgData>> m_msgs;
};
