#pragma once
// The base of every extractor: a component that reads one database (or
// script) into one side. Errors are not raised: they reach OnErrorMessage
// (without a handler the library's ShowMessage) and are recorded in the
// extractor's message manager.

#include "dbcMsgMngr.h"
#include "dbcTypes.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>

class TCustomDBStructure;

class TCustomExtract : public QObject
{
    Q_OBJECT
public:
    explicit TCustomExtract(QObject *Owner = nullptr);
    ~TCustomExtract() override;

    TProgressUpdateEvent OnProgressUpdate;
    TProgressUpdateExEvent OnProgressUpdateEx;
    TLogNextLineEvent OnLogNextLine;
    TErrorMessageEvent OnErrorMessage;
    TLogNextLineEvent OnDbgMsg;
    int ProgressMax = 0;
    int ProgressPos = 0;
    bool ShowFullLog = true;
    // The dialect the extractor produces.
    TDatabaseType DatabaseType = dbAbstract;
    // The kinds to extract.
    TCmpObjSetType CompareObjects = AllCmpObjects;

    // The side the extractor fills; none once that side is destroyed.
    TCustomDBStructure *DBStructure() const { return m_dbStructure; }
    // Binds the extractor to Value both ways; the old side forgets it.
    virtual void SetDBStructure(TCustomDBStructure *Value);
    virtual void SetOnProgressUpdate(TProgressUpdateEvent Handler) { OnProgressUpdate = std::move(Handler); }
    virtual void SetOnErrorMessage(TErrorMessageEvent Handler) { OnErrorMessage = std::move(Handler); }
    virtual void SetOnLogNextLine(TLogNextLineEvent Handler) { OnLogNextLine = std::move(Handler); }
    virtual TCmpObjSetType GetCompareObjects() const { return CompareObjects; }
    virtual void DoProgressUpdate(int Value, int MaxValue);
    virtual void DoProgressUpdateEx(bool Detailed, const QString &Text, int Value, int MaxValue);
    TMsgManager &GetMsgManager() { return m_msgManager; }
    virtual void DoDbgMsg(const QString &Text);
    virtual void DoErrorMessage(const QString &Text);
    // The base clears the messages and answers false; an extractor calls it
    // first, then reads its database and answers true on success.
    virtual bool ExtractDatabase();

private:
    QPointer<TCustomDBStructure> m_dbStructure;
    TMsgManager m_msgManager;
};
