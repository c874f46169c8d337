/*
 * Binds an extractor to the structure it fills and passes its progress and errors on to handlers.
 * The binding is kept on both ends, so SetDBStructure and the destructor update the structure's
 * pointer as well.
 */
#include "dbcCustomExtract.h"

#include "dbcDBStructure.h"
#include "dbcMsg.h"

TCustomExtract::TCustomExtract(QObject *Owner) : QObject(Owner) {}

TCustomExtract::~TCustomExtract()
{
    // Another extractor may have been bound to the structure since; its binding must then stay.
    if (m_dbStructure && m_dbStructure->m_extractor == this)
        m_dbStructure->m_extractor = nullptr;
}

void TCustomExtract::SetDBStructure(TCustomDBStructure *Value)
{
    if (m_dbStructure && m_dbStructure != Value && m_dbStructure->m_extractor == this)
        m_dbStructure->m_extractor = nullptr;
    m_dbStructure = Value;
    if (Value)
        Value->m_extractor = this;
}

void TCustomExtract::DoProgressUpdate(int Value, int MaxValue)
{
    if (OnProgressUpdate)
        OnProgressUpdate(this, Value, MaxValue);
}

void TCustomExtract::DoProgressUpdateEx(bool Detailed, const QString &Text, int Value, int MaxValue)
{
    if (OnProgressUpdateEx)
        OnProgressUpdateEx(this, Detailed, Text, Value, MaxValue);
}

void TCustomExtract::DoDbgMsg(const QString &Text)
{
    if (OnDbgMsg)
        OnDbgMsg(this, Text);
}

void TCustomExtract::DoErrorMessage(const QString &Text)
{
    if (OnErrorMessage)
        OnErrorMessage(this, Text);
    else
        dbcMsg::ShowMessage(Text);
    // Recorded whether or not a handler took the text, and kept until the next ExtractDatabase
    // clears it.
    m_msgManager.AddMsg(Text, mt_Err, nullptr);
}

bool TCustomExtract::ExtractDatabase()
{
    m_msgManager.Clear();
    return false;
}
