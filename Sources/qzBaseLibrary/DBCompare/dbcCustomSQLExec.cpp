/*
 * Builds and keeps the ordered statements of a script and turns script files into lines. Add is
 * the way in for new statements: it obtains an object from DoStatementCreate, fills it, lets
 * OnStatementAdd refuse it and only then updates the running totals and stores it. Loading goes
 * from file or stream through decoding and splitting to the virtual LoadScript, where a derived
 * executor does the parsing. The list owns its statements, so pointers handed out last only until
 * the entry is deleted, replaced or cleared. Errors and warnings go to the handlers and, through
 * DoMsgErr and DoMsgWrn, into the message manager as well.
 */
#include "dbcCustomSQLExec.h"

#include "AnsiCodePage.h"
#include "dbcComp_Prc.h"
#include "dbcComp_Tbl.h"
#include "dbcComp_Viw.h"
#include "dbcDbObj.h"
#include "dbcMsg.h"
#include "qzExceptions.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStringDecoder>

namespace {

// Lines as the class library's string lists split a text: at CR LF, LF or
// CR, with no empty line after a final line break.
QStringList SplitLines(const QString &text)
{
    // The text "a", CR LF, "b", LF gives the two lines a and b, while two line breaks in a row
    // give an empty line between their neighbours. An empty text gives no lines at all.
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines << text.mid(start, i - start);
        // The LF of a CR LF pair is skipped here; otherwise it would count as a second line break
        // and add an empty line.
        if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines << text.mid(start);
    return lines;
}

// Script files are UTF-8 or, from the system's own tools, GBK: bytes that
// are no valid UTF-8 are read as GBK.
QString DecodeScript(const QByteArray &bytes)
{
    // A stateless decoder reports an incomplete character at the end of the bytes as an error
    // instead of waiting for more input, so such a text also falls back to GBK.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder call is lazy: the conversion happens when the result is stored in the QString,
    // so hasError may be asked only after this line.
    QString text = utf8(bytes);
    if (utf8.hasError())
        return AnsiCodePage::toUnicode(bytes);
    // A byte order mark left in front would become part of the first line and disturb its parsing.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

} // namespace

QStringList ScriptLinesFromBytes(const QByteArray &Bytes)
{
    return SplitLines(DecodeScript(Bytes));
}

bool IsRunnableStatType(TStatType type)
{
    // A type that is not listed counts as not runnable, so a new TStatType value that changes the
    // database has to be entered here for HasRunnableStatements to notice it.
    switch (type) {
    case stStatement:
    case stProcedure:
    case stTrigger:
    case stDescription:
    case stInsert:
    case stUpdate:
    case stDelete:
        return true;
    default:
        return false;
    }
}

// --- TStatement -----------------------------------------------------------

TStatement::TStatement(TCustomSQLExec *Exec) : Exec(Exec) {}

TStatement::~TStatement() = default;

QString TStatement::GetCaption() const
{
    QString caption;
    // A column is captioned as an alteration of its table whatever Operation says: column CITY of
    // table CUSTOMER gives "CUSTOMER (CITY): alter", for its description statement too.
    if (ObjType == dboField) {
        caption = OwnName + QStringLiteral(" (") + ObjName + QStringLiteral("): alter");
    } else {
        caption = ObjName;
        switch (Operation) {
        case odbCreate: caption += QStringLiteral(": create"); break;
        case odbAlter: caption += QStringLiteral(": alter"); break;
        case odbDrop: caption += QStringLiteral(": drop"); break;
        case odbEmpty: caption += QStringLiteral(": empty body"); break;
        case odbRestore: caption += QStringLiteral(": restore body"); break;
        case odbEmptyCreate: caption += QStringLiteral(": create empty"); break;
        case odbEmptyDrop: caption += QStringLiteral(": empty before drop"); break;
        case odbDescription: caption += QStringLiteral(": description"); break;
        case odbInsert: caption += QStringLiteral(": insert"); break;
        case odbUpdate: caption += QStringLiteral(": update"); break;
        case odbDelete: caption += QStringLiteral(": delete"); break;
        default: break;
        }
    }
    // This is reached only without a name and without a listed operation; an empty name with
    // odbCreate already gives ": create".
    if (caption.isEmpty() && !Lines.isEmpty())
        caption = Lines.first();
    return caption;
}

// --- TCustomSQLExec -------------------------------------------------------

TCustomSQLExec::TCustomSQLExec(QObject *Owner) : QObject(Owner) {}

TCustomSQLExec::~TCustomSQLExec()
{
    Clear();
}

void TCustomSQLExec::DoLogNextLine(const QString &Text)
{
    if (OnLogNextLine)
        OnLogNextLine(this, Text);
}

void TCustomSQLExec::DoProgressUpdate(int Value, int MaxValue)
{
    if (OnProgressUpdate)
        OnProgressUpdate(this, Value, MaxValue);
}

void TCustomSQLExec::DoErrorMessage(const QString &Text)
{
    if (OnErrorMessage)
        OnErrorMessage(this, Text);
    else
        dbcMsg::ShowMessage(Text);
    // The count rises after the handler has returned, so a handler that reads ErrorCount does not
    // see the current error in it yet.
    ++ErrorCount;
}

void TCustomSQLExec::DoBeforeStatementExecute(int Index)
{
    if (OnBeforeStatementExecute)
        OnBeforeStatementExecute(this, Index);
}

void TCustomSQLExec::DoAfterStatementExecute(int Index)
{
    if (OnAfterStatementExecute)
        OnAfterStatementExecute(this, Index);
}

TStatement *TCustomSQLExec::DoStatementCreate()
{
    // The handler passes ownership of what it creates: Add puts the returned pointer straight into
    // a unique_ptr, so it must come from new and belong to nobody else.
    TStatement *statement = nullptr;
    if (OnStatementCreate)
        OnStatementCreate(this, statement);
    return statement ? statement : new TStatement(this);
}

void TCustomSQLExec::LoadFromFile(const QString &FileName)
{
    if (OnLoadScript) {
        // The name is set before the handler runs, and the file system is not asked, so FileName
        // may be any name the handler understands.
        ScriptFileName = FileName;
        QStringList lines;
        bool loaded = false;
        // The handler's answer is not consulted: what it left in the list
        // is the script.
        OnLoadScript(this, FileName, lines, loaded);
        LoadScript(lines);
        return;
    }
    // The name stays empty if one of the checks below fails; it is set again only once the file is
    // open.
    ScriptFileName.clear();
    if (!QFileInfo::exists(FileName)) {
        DoErrorMessage(QStringLiteral("File not found: ") + FileName);
        return;
    }
    // Read once, whole: nothing else can change it halfway through.
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly)) {
        DoErrorMessage(QStringLiteral("Cannot read file: ") + FileName + QStringLiteral(" (")
                       + file.errorString() + u')');
        return;
    }
    ScriptFileName = FileName;
    LoadFromStream(&file);
}

void TCustomSQLExec::LoadFromStream(QIODevice *Stream)
{
    QStringList lines;
    // Without a stream, LoadScript still runs, with an empty list of lines.
    if (Stream)
        lines = ScriptLinesFromBytes(Stream->readAll());
    LoadScript(lines);
}

TStatement *TCustomSQLExec::Add(const QString &aText, TStatType aTyp, const QString &aObjName,
                                TDbObject aObjType, TDbOperation aOperation, const QString &aOwnName,
                                const QString &aTerm)
{
    // An object kind whose text is empty for a dialect adds nothing.
    if (aText.isEmpty() && aTyp != stComment)
        return nullptr;
    // Holding the statement in a unique_ptr frees it when the handler below refuses it.
    std::unique_ptr<TStatement> statement(DoStatementCreate());
    statement->Lines = SplitLines(aText);
    statement->StatType = aTyp;
    statement->ObjName = aObjName;
    statement->OwnName = aOwnName;
    statement->ObjType = aObjType;
    statement->Operation = aOperation;
    statement->LineCount = int(statement->Lines.size());
    // The default comes from DatabaseType at the moment of adding, so the dialect must be set
    // before the first statement; changing it later leaves existing terminators as they are.
    if (!aTerm.isEmpty())
        statement->Terminator = aTerm;
    else if (aTyp != stComment)
        statement->Terminator = GenScriptTerm(DatabaseType);
    bool accept = true;
    // The handler sees the statement filled in but not yet stored, so IndexOf does not find it at
    // this point.
    if (OnStatementAdd)
        OnStatementAdd(statement.get(), accept);
    if (!accept)
        return nullptr;
    // A text of three lines adds 4. A refused statement has already returned and counts for
    // nothing.
    m_runningLineCount += statement->LineCount + 1;
    m_hasRunnable = m_hasRunnable || IsRunnableStatType(aTyp);
    m_statements.push_back(std::move(statement));
    // The vector moves only the owning pointers when it grows, so this address stays valid while
    // later statements are added.
    return m_statements.back().get();
}

void TCustomSQLExec::Clear()
{
    // Recorded messages, ErrorCount and ScriptFileName survive a Clear.
    m_statements.clear();
    m_runningLineCount = 0;
    m_hasRunnable = false;
}

void TCustomSQLExec::CheckIndex(int Index) const
{
    if (Index < 0 || Index >= GetStatementsCount())
        throw EqzError(QStringLiteral("List index out of bounds (%1)").arg(Index));
}

void TCustomSQLExec::Delete(int Index)
{
    CheckIndex(Index);
    // The running line count and the runnable flag describe what was added since the last Clear,
    // so removing a statement does not lower them.
    m_statements.erase(m_statements.begin() + Index);
}

bool TCustomSQLExec::ExecuteScript()
{
    // An override that runs statements must reset the count itself or call this one, or errors of
    // earlier runs would be counted again.
    ErrorCount = 0;
    return true;
}

TStatement *TCustomSQLExec::GetStatement(int Index) const
{
    CheckIndex(Index);
    return m_statements[size_t(Index)].get();
}

void TCustomSQLExec::SetStatement(int Index, TStatement *Statement)
{
    CheckIndex(Index);
    // Entries are dereferenced without a test, in SelectAll for one, so a null pointer must not
    // enter the list.
    if (!Statement)
        throw EqzError(QStringLiteral("No statement to put at %1").arg(Index));
    // Resetting a unique_ptr to the pointer it already holds would delete the statement and keep
    // its dead address, so putting an entry in its own place does nothing.
    if (m_statements[size_t(Index)].get() != Statement)
        m_statements[size_t(Index)].reset(Statement);
}

int TCustomSQLExec::IndexOf(const TStatement *Statement) const
{
    for (size_t i = 0; i < m_statements.size(); ++i)
        if (m_statements[i].get() == Statement)
            return int(i);
    return -1;
}

void TCustomSQLExec::SelectAll(bool Value)
{
    for (const auto &s : m_statements)
        s->Selected = Value;
}

void TCustomSQLExec::DoMsgErr(const QString &Text, TDbObj *Obj)
{
    // DoErrorMessage also raises ErrorCount; a warning from DoMsgWrn is only logged and recorded
    // and leaves the count alone.
    DoErrorMessage(Text);
    m_msgManager.AddMsg(Text, mt_Err, Obj);
}

void TCustomSQLExec::DoMsgWrn(const QString &Text, TDbObj *Obj)
{
    DoLogNextLine(QStringLiteral("Warning: ") + Text);
    m_msgManager.AddMsg(Text, mt_Wrn, Obj);
}

TStatement *TCustomSQLExec::AddDescription(TDbObj *Obj)
{
    if (!Obj)
        return nullptr;
    TDbObject kind = dboUnknown;
    QString owner;
    switch (Obj->ObjCode) {
    case ocDomain: kind = dboDomain; break;
    case ocTable: kind = dboTable; break;
    case ocView: kind = dboView; break;
    case ocIndex: kind = dboIndex; break;
    case ocProcedure: kind = dboProcedure; break;
    case ocTrigger: kind = dboTrigger; break;
    case ocGenerator: kind = dboGenerator; break;
    case ocException: kind = dboException; break;
    case ocFunction: kind = dboFunction; break;
    case ocRole: kind = dboRole; break;
    case ocPackage: kind = dboPackage; break;
    case ocDatabase: kind = dboDatabase; break;
    case ocField:
        // ocField covers both columns and parameters, and the owner's class decides which: under a
        // table or view it is dboField, under a procedure dboParam. With another owner the kind
        // stays dboUnknown and the owner name empty, yet the statement is still added.
        if (auto col = dynamic_cast<TFldData *>(Obj)) {
            if (dynamic_cast<TTblData *>(col->Owner) || dynamic_cast<TViwData *>(col->Owner)) {
                kind = dboField;
                owner = col->Owner->ObjName;
            } else if (dynamic_cast<TPrcData *>(col->Owner)) {
                kind = dboParam;
                owner = col->Owner->ObjName;
            }
        }
        break;
    default: break;
    }
    TStatement *st = Add(Obj->DescriptionDef(), stDescription, Obj->ObjName, kind, odbDescription, owner);
    // Add answers null for an empty description text and for a refused statement. The plain
    // description is copied only now, after OnStatementAdd has run.
    if (st)
        st->Description = Obj->Description;
    return st;
}

// --- TScriptGroup ---------------------------------------------------------

void TScriptGroup::Begin()
{
    // Callers may call this before each statement, as m_begun lets the header through once. The
    // flag is set even without a header, so that End still writes its closing comment.
    if (!m_begun && !m_header.isEmpty())
        m_exec->AddComment(m_header);
    m_begun = true;
}

void TScriptGroup::End()
{
    // The flag is not reset here, so End belongs after the group exactly once; a second call would
    // write the closing comment again.
    if (m_begun)
        m_exec->AddComment(CRLF);
}
