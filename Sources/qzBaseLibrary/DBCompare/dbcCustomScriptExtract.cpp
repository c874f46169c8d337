/*
 * Fills one side of a comparison by running DDL scripts through a parser bound to that side.
 * SetDBStructure has to come first, since it makes the parser that both ExtractDatabase overloads
 * need. Each run then goes through BeginRun, which empties the side and the old messages, through
 * Parse for each script, and through Link_Depend if no error was counted. TakeParserMessages comes
 * last, so that the messages from linking are taken over too.
 */
#include "dbcCustomScriptExtract.h"

#include "dbcCustomObjs.h"
#include "dbcDBStructure.h"
#include "dbcParser.h"

#include <QtCore/QFile>

void SpaceStrToText(const QString &Text, QStringList &Lines)
{
    Lines.clear();
    if (Text.isEmpty())
        return;
    // Both conditions are needed: a path with blanks but no leading quote stays one name, and a
    // quoted name without blanks goes to the plain case below, which strips its quotes.
    if (Text.startsWith(u'"') && Text.contains(u' ')) {
        // Runs between pairs of quotes; what lies outside them is ignored.
        int from = 0;
        for (;;) {
            const int open = Text.indexOf(u'"', from);
            if (open < 0)
                break;
            // For "a" "b" the first pair is at 0 and 2, the search goes on from 3, and the second
            // pair is at 4 and 6. A quote without a partner ends the loop, and the text after it
            // gives no name.
            const int close = Text.indexOf(u'"', open + 1);
            if (close < 0)
                break;
            const QString name = Text.mid(open + 1, close - open - 1);
            if (!name.isEmpty())
                Lines << name;
            from = close + 1;
        }
        return;
    }
    if (Text.size() >= 2 && Text.startsWith(u'"') && Text.endsWith(u'"'))
        Lines << Text.mid(1, Text.size() - 2);
    else
        Lines << Text;
}

QString TextToSpaceStr(const QStringList &Lines)
{
    QStringList quoted;
    for (const QString &line : Lines)
        quoted << u'"' + line + u'"';
    return quoted.join(u' ');
}

TCustomScriptExtract::TCustomScriptExtract(QObject *Owner) : TCustomExtract(Owner) {}

TCustomScriptExtract::~TCustomScriptExtract() = default;

void TCustomScriptExtract::SetScriptFileName(const QString &Text)
{
    m_scriptFileName = Text;
    SpaceStrToText(Text, m_fileNames);
}

void TCustomScriptExtract::SetScriptFileNames(const QStringList &Lines)
{
    m_fileNames = Lines;
    m_scriptFileName = TextToSpaceStr(Lines);
}

std::unique_ptr<TCustomParser> TCustomScriptExtract::CreateParser()
{
    if (!DBStructure())
        return nullptr;
    return std::make_unique<TCustomParser>(DBStructure()->Metadata());
}

void TCustomScriptExtract::SetDBStructure(TCustomDBStructure *Value)
{
    // The old parser was made over the old structure's metadata, so it goes before the base class
    // switches structures. With a null Value no parser is left, and BeginRun refuses to run.
    m_parser.reset();
    TCustomExtract::SetDBStructure(Value);
    if (!Value)
        return;
    m_parser = CreateParser();
    if (!m_parser)
        return;
    // The handlers are copied as they stand now. SetOnErrorMessage passes a later change of its
    // handler on to the parser; the other three are copied only here, so set them before binding
    // the structure.
    m_parser->OnErrorMessage = OnErrorMessage;
    m_parser->OnLogNextLine = OnLogNextLine;
    m_parser->OnDbgMsg = OnDbgMsg;
    m_parser->OnProgressUpdate = OnProgressUpdate;
}

void TCustomScriptExtract::SetOnErrorMessage(TErrorMessageEvent Handler)
{
    // The base class gets its copy first, because the move below leaves Handler without a usable
    // value.
    TCustomExtract::SetOnErrorMessage(Handler);
    if (m_parser)
        m_parser->OnErrorMessage = std::move(Handler);
}

bool TCustomScriptExtract::BeginRun()
{
    TCustomExtract::ExtractDatabase();
    if (!DBStructure() || !m_parser) {
        DoErrorMessage(QStringLiteral("DBStructure not assigned. (") + QLatin1String(metaObject()->className()) +
                       QStringLiteral(") ") + objectName());
        return false;
    }
    DBStructure()->Clear();
    TCustomObjs *side = DBStructure()->Metadata();
    side->ExtractFrom = efScript;
    m_lines.clear();
    m_parser->MsgManager().Clear();
    // Side and parser get the same DatabaseType on each run, so a change made between runs reaches
    // both.
    side->SetDatabaseType(DatabaseType);
    m_parser->SetDatabaseType(DatabaseType);
    DoBeforeScriptsExtract();
    return true;
}

void TCustomScriptExtract::Parse(const QStringList &Lines, const QString &Name)
{
    m_parser->ScriptName = Name;
    m_parser->ParseScript(Lines, DBStructure()->Metadata());
}

// The comparer judges a side by the extractor's messages: the parser's go
// there too, beside the extractor's own (a missing file).
void TCustomScriptExtract::TakeParserMessages()
{
    GetMsgManager().CopyFrom(&m_parser->MsgManager());
    // The objects of kinds the parser does not read, named as the catalogue
    // readers name theirs.
    QStringList &notRead = DBStructure()->Metadata()->NotReadObjects;
    notRead.sort();
    if (!notRead.isEmpty())
        GetMsgManager().AddMsg(QStringLiteral("Not read: ") + notRead.join(QStringLiteral("; ")), mt_Wrn);
}

bool TCustomScriptExtract::ExtractDatabase()
{
    if (!BeginRun())
        return false;
    // This test comes after BeginRun, so a run without names still leaves the side emptied.
    if (m_fileNames.isEmpty()) {
        DoErrorMessage(QStringLiteral("ScriptFileName(s) is empty. (") + QLatin1String(metaObject()->className()) +
                       QStringLiteral(") ") + objectName());
        return false;
    }
    bool result = true;
    for (const QString &name : std::as_const(m_fileNames)) {
        bool loaded = false;
        m_lines.clear();
        if (OnLoadScript) {
            OnLoadScript(this, name, m_lines, loaded);
        } else {
            QFile file(name);
            if (!file.exists()) {
                DoErrorMessage(QStringLiteral("File not found: ") + name);
                result = false;
                // A missing or unreadable file fails the run but does not stop it: the later files
                // are still parsed, and their errors show up in the same run.
                continue;
            }
            if (!file.open(QIODevice::ReadOnly)) {
                DoErrorMessage(QStringLiteral("Cannot read ") + name + QStringLiteral(": ") + file.errorString());
                result = false;
                continue;
            }
            QString text = QString::fromUtf8(file.readAll());
            // Without this each line of a file with Windows line ends would keep a trailing
            // carriage return after the split.
            text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            m_lines = text.split(u'\n');
            loaded = true;
        }
        if (loaded)
            Parse(m_lines, name);
        else
            DoErrorMessage(QStringLiteral("Script not load: ") + name);
        result = result && m_parser->MsgManager().GetErrCount() == 0;
    }
    // Linking waits for the last file, so that a script may refer to objects which a later one
    // creates. One failed script is enough to skip it.
    if (result)
        m_parser->Link_Depend();
    TakeParserMessages();
    return result;
}

bool TCustomScriptExtract::ExtractDatabase(const QStringList &Lines)
{
    if (!BeginRun())
        return false;
    Parse(Lines, m_scriptFileName);
    const bool result = m_parser->MsgManager().GetErrCount() == 0;
    if (result)
        m_parser->Link_Depend();
    TakeParserMessages();
    return result;
}
