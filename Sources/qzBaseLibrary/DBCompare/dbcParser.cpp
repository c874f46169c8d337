/*
 * Cuts SQL text into symbols and gives the parsers for the single database systems their shared
 * base. AssignTxt loads the text, GetChar moves through it one character at a time, and GetSy
 * builds the next symbol from those characters, leaving its code in Sy and its value in IdentStr,
 * StrValue, IntValue or FloatValue. Parsing methods work on that one current symbol, so the caller
 * must know whether a method starts at it or reads the next one first. Errors are collected and
 * reading goes on. Once the objects are in the container, Link_Depend ties them to each other by
 * name.
 */
#include "dbcParser.h"

#include "dbcComp_Ctr.h"
#include "dbcComp_Gnr.h"
#include "dbcComp_Idx.h"
#include "dbcComp_Prc.h"
#include "dbcComp_Rol.h"
#include "dbcComp_Tbl.h"
#include "dbcComp_Trg.h"
#include "dbcComp_Viw.h"
#include "dbcCompObj.h"
#include "dbcCustomExtract.h"
#include "dbcDBStructure.h"
#include "dbcMsg.h"
#include "qzExceptions.h"

#include <algorithm>

// Names for messages and the debug log, kept in the same list as the reserved words. They don't
// disturb word look-ups: DoGetSy here looks up words that start with a letter, and none of these
// does.
const std::vector<TParserWord> BaseResWords = {
    {"<EOF>", sy_EOF}, {"<Ident>", sy_Ident}, {"<Float value>", sy_Float}, {"<String value>", sy_String},
    {"<Integer value>", sy_Integer}, {"<(>", sy_LParent}, {"<)>", sy_RParent}, {"<,>", sy_Comma},
    {"<->", sy_Minus}, {"<+>", sy_Plus}, {"<*>", sy_Star}, {"</>", sy_Slash}, {"<Terminator>", sy_Term},
    {"<;>", sy_Semicolon}, {"<=>", sy_Equal}, {"<.>", sy_Point}, {"<:>", sy_Colon}, {"<||>", sy_Concat},
    {"\"<\"", sy_Less}, {"\">\"", sy_Greater}, {"\"<=\"", sy_LessEqual}, {"\">=\"", sy_GreaterEqual},
    {"[<>]", sy_NotEqual}, {"<==>", sy_DblEqual}, {"<[>", sy_LBracket}, {"<]>", sy_RBracket}, {"<@>", sy_At},
    {"\\", sy_Backslash}, {"%", sy_Percent}, {"<&>", sy_Ampersand}};

namespace {

// The word list compares as the class library's CompareText: ASCII letters
// folded, everything else by code unit.
QString ParserAsciiUpper(const QString &s)
{
    QString r = s;
    for (QChar &c : r)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return r;
}

bool ParserIsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool ParserIsLetter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

} // namespace

// --- TResWordList ---------------------------------------------------------

void TResWordList::AddResWord(const QString &Word, int Code)
{
    // The list stays sorted by the upper-case word, which both binary searches rely on. A word
    // already present in any case keeps its first code.
    const QString key = ParserAsciiUpper(Word);
    auto at = std::lower_bound(m_words.begin(), m_words.end(), key,
                               [](const auto &e, const QString &k) { return ParserAsciiUpper(e.first) < k; });
    if (at != m_words.end() && ParserAsciiUpper(at->first) == key)
        return;
    m_words.insert(at, {Word, Code});
}

int TResWordList::GetSymbolByWord(const QString &Word) const
{
    const QString key = ParserAsciiUpper(Word);
    auto at = std::lower_bound(m_words.begin(), m_words.end(), key,
                               [](const auto &e, const QString &k) { return ParserAsciiUpper(e.first) < k; });
    return at != m_words.end() && ParserAsciiUpper(at->first) == key ? at->second : 0;
}

QString TResWordList::GetWordBySymbol(int Code) const
{
    QString word = QStringLiteral("<?\?\?>");
    for (const auto &[w, c] : m_words)
        if (c == Code)
            word = w;
    return word;
}

// --- TCustomParser --------------------------------------------------------

TCustomParser::TCustomParser(TCustomObjs *aObjs)
{
    // A parser may work without a container and then files no objects. A container of another
    // class is refused with an exception.
    if (aObjs) {
        Objs = dynamic_cast<TObjs *>(aObjs);
        if (!Objs)
            throw EqzError(QStringLiteral("Invalid class typecast"));
    }
    // A derived parser's word table joins in its own constructor, where its
    // override of BuildResWords is reachable.
    BuildResWords();
}

TCustomParser::~TCustomParser() = default;

void TCustomParser::SetDatabaseType(TDatabaseType Value)
{
    // The type steers the parser (string escapes, spaced operators, default schemas) as well as
    // the container, so both get it together.
    DatabaseType = Value;
    if (Objs)
        Objs->SetDatabaseType(Value);
}

void TCustomParser::DoProgressUpdate(int, int)
{
    // The arguments are not used: LineNo and LineCount are what goes out. The parser's own handler
    // comes first; only without one is the extractor of the container's structure told.
    if (!ProgressEnabled)
        return;
    if (OnProgressUpdate) {
        OnProgressUpdate(this, LineNo, LineCount);
        return;
    }
    if (Objs && Objs->Structure)
        if (TCustomExtract *x = Objs->Structure->Extractor(); x && x->OnProgressUpdate)
            x->OnProgressUpdate(x, LineNo, LineCount);
}

void TCustomParser::DoLogNextLine(const QString &Text)
{
    if (OnLogNextLine) {
        OnLogNextLine(this, Text);
        return;
    }
    if (Objs && Objs->Structure)
        if (TCustomExtract *x = Objs->Structure->Extractor(); x && x->OnLogNextLine)
            x->OnLogNextLine(x, Text);
}

void TCustomParser::DoErrorMessage(const QString &Text)
{
    if (OnErrorMessage)
        OnErrorMessage(this, Text);
    else
        dbcMsg::ShowMessage(QStringLiteral("Error: ") + Text);
}

void TCustomParser::DoDbgMsg(const QString &Text)
{
    if (OnDbgMsg)
        OnDbgMsg(this, Text);
}

void TCustomParser::DoAddStatement(const QString &aText, TStatType aTyp, const QString &aObjName,
                                   TDbObject aObjType, TDbOperation aOperation, const QString &aOwnName,
                                   TStatement *&Statement)
{
    // Without a handler Statement keeps what the caller put in it; the overload below clears it
    // first.
    if (OnAddStatement)
        OnAddStatement(this, aText, aTyp, aObjName, aObjType, aOperation, aOwnName, Statement);
}

void TCustomParser::DoAddStatement(TStatType aTyp, const QString &aObjName, TDbObject aObjType,
                                   TDbOperation aOperation, const QString &aOwnName, TStatement *&Statement)
{
    Statement = nullptr;
    if (!OnAddStatement)
        return;
    // The text ends before the current symbol, so this must be called with the symbol after the
    // statement current. In "DROP TABLE t;" StmtStart is 1 and ";" gives SyStart 13, so 12
    // characters are copied and the terminator stays out.
    const QString text = CopyTxt(StmtStart, SyStart - StmtStart).trimmed();
    DoAddStatement(text, aTyp, aObjName, aObjType, aOperation, aOwnName, Statement);
}

QString TCustomParser::ResWordBySymbol(int Code) const
{
    return m_resWords.GetWordBySymbol(Code);
}

void TCustomParser::AddObj(TDbObj *Obj, bool OwnsObj)
{
    // With OwnsObj set and no container the object is freed here, so the caller can't count on Obj
    // after the call.
    if (Objs)
        Objs->AddObj(Obj, OwnsObj);
    else if (OwnsObj)
        delete Obj;
}

void TCustomParser::TestSy(int Code)
{
    if (Sy == Code)
        return;
    // Only reports and leaves the symbol current. With ")" expected at the identifier FOO the text
    // is "Missing: <)> (<Ident>: FOO)".
    QString text = QStringLiteral("Missing: ") + (Code == sy_Term ? QStringLiteral("<TERM>") : ResWordBySymbol(Code))
                   + QStringLiteral(" (") + ResWordBySymbol(Sy);
    if (Sy == sy_Ident)
        text += QStringLiteral(": ") + IdentStr;
    ErrMsg(text + u')');
}

void TCustomParser::TestAndGetSy(int Code)
{
    // Moves on even when the test failed, so a missing symbol costs the one found in its place.
    TestSy(Code);
    GetSy();
}

void TCustomParser::GetAndTestSy(int Code)
{
    // Here the tested symbol stays current, so its value can still be taken from IntValue,
    // StrValue or IdentStr.
    GetSy();
    TestSy(Code);
}

void TCustomParser::GetNumDec(TFldData *Fld)
{
    // Entered at the type's name and left at the symbol after the size. NUMERIC(10,2) gives
    // precision 10 and scale 2, no parentheses give 9 and 0, and "(10)" leaves the scale as the
    // field had it. Without a field the size is read and dropped.
    GetSy();
    if (Sy != sy_LParent) {
        if (Fld) {
            Fld->Precision = 9;
            Fld->Scale = 0;
        }
        return;
    }
    GetAndTestSy(sy_Integer);
    if (Fld)
        Fld->Precision = int(IntValue);
    GetSy();
    if (Sy == sy_Comma) {
        GetAndTestSy(sy_Integer);
        if (Fld)
            Fld->Scale = int(IntValue);
        GetSy();
    }
    TestAndGetSy(sy_RParent);
}

void TCustomParser::AssignTxt(const QString &S)
{
    m_txt = S;
    // Positions count from 1, and TxtPos is always one ahead of Ch: after this call Ch is the
    // first character and TxtPos is 2. The first character must be loaded here because GetSy
    // starts from Ch.
    TxtPos = 1;
    LineNo = 1;
    ColNo = 1;
    m_atEnd = false;
    GetChar();
}

QChar TCustomParser::GetChar()
{
    // At the end TxtPos stays at size + 1 however often this is called; only m_atEnd tells that
    // the last character has been used up.
    if (TxtPos > m_txt.size()) {
        m_atEnd = true;
        Ch = QChar(0);
        return Ch;
    }
    QChar c = m_txt.at(TxtPos - 1);
    // The line changes when its "\n" is read. ColNo is then 1, and the next line's first character
    // makes it 2, the same as AssignTxt gives the first line.
    if (c == u'\n') {
        ++LineNo;
        ColNo = 0;
        DoProgressUpdate(LineNo, LineCount);
    }
    // Ctrl-Z, the old end-of-file mark, reads as a blank.
    if (c == QChar(26))
        c = u' ';
    ++TxtPos;
    ++ColNo;
    Ch = c;
    return c;
}

QChar TCustomParser::CurCh() const
{
    // The character after Ch, not Ch itself: a look ahead that reads nothing. Character 0 means
    // there is none.
    return TxtPos <= m_txt.size() ? m_txt.at(TxtPos - 1) : QChar(0);
}

QChar TCustomParser::NextCh() const
{
    // Two characters after Ch.
    return TxtPos + 1 <= m_txt.size() ? m_txt.at(TxtPos) : QChar(0);
}

bool TCustomParser::IsIdentChar(QChar c) const
{
    // The rule from the second character on; what may start an identifier is decided in DoGetSy.
    return ParserIsLetter(c) || ParserIsDigit(c) || c == u'_' || c == u'$';
}

qint64 TCustomParser::GetInt()
{
    // The characters a number may go on with: a point once, an exponent
    // once, a sign only right after the exponent.
    bool point = Ch != u'.';
    bool exponent = true;
    bool sign = false;
    QString text;
    const auto allowed = [&](QChar c) {
        const QChar u = c.toUpper();
        return ParserIsDigit(c) || (point && u == u'.') || (exponent && u == u'E') || (sign && (u == u'+' || u == u'-'));
    };
    // Ch is already part of the number, and the loop goes on while the character after it fits
    // too. For "1.5" it adds "1" and ".", and the "5" still in Ch is added after the loop.
    while (allowed(CurCh())) {
        text += Ch;
        const QChar la = CurCh().toUpper();
        if (la == u'.') {
            point = false;
        } else if (la == u'E') {
            sign = true;
            point = false;
            exponent = false;
        } else if (la == u'+' || la == u'-') {
            sign = false;
        }
        GetChar();
    }
    text += Ch;
    GetChar();
    StrValue = text;
    if (text.trimmed().isEmpty()) {
        ErrMsg(QStringLiteral("Missing: Integer(Float) value..."));
        return 0;
    }
    // This sets Sy, replacing the sy_Integer the caller put there beforehand when a point is
    // found. A value too large for 64 bits, or an exponent giving a fraction such as 1E-2, is
    // reported and comes back as 0, with Sy still sy_Integer.
    if (!text.contains(u'.')) {
        Sy = sy_Integer;
        bool ok = false;
        qint64 v = text.toLongLong(&ok);
        if (!ok) {
            // An exponent without a point (1E5): its value when it is whole.
            const double d = text.toDouble(&ok);
            if (ok && d >= -9.2e18 && d <= 9.2e18 && d == double(qint64(d)))
                v = qint64(d);
            else
                ErrMsg(QStringLiteral("Missing: Integer(Float) value..."));
        }
        return v;
    }
    // A number with a point leaves its value in FloatValue; the 0 returned ends up in IntValue.
    Sy = sy_Float;
    bool ok = false;
    FloatValue = text.toDouble(&ok);
    if (!ok)
        ErrMsg(QStringLiteral("Missing: Integer(Float) value..."));
    return 0;
}

QString TCustomParser::GetStr()
{
    // The character that opens the string also closes it, so one routine serves all three quote
    // signs. Text without a closing quote runs to the end.
    const QChar quote = Ch;
    QString s;
    GetChar();
    while (!m_atEnd) {
        if (Ch == quote) {
            // A doubled quote stands for one quote and does not end the string: 'it''s' gives
            // it's.
            if (CurCh() == quote) {
                s += quote;
                GetChar();
                GetChar();
                continue;
            }
            GetChar();
            break;
        }
        // In MySQL a backslash takes the next character with it, so \' does not close the string.
        // A character with no meaning of its own here is kept without the backslash.
        if (DatabaseType == dbMySQL && Ch == u'\\') {
            GetChar();
            if (m_atEnd)
                break;
            switch (Ch.unicode()) {
            case 'r': s += u'\r'; break;
            case 'n': s += u'\n'; break;
            case 't': s += u'\t'; break;
            case 'b': s += QChar(8); break;
            case 'z': s += QChar(26); break;
            case '0': s += QChar(0); break;
            default: s += Ch; break;
            }
            GetChar();
            continue;
        }
        s += Ch;
        GetChar();
    }
    return s;
}

void TCustomParser::GetSy()
{
    // sy_EOF is what remains when no symbol is found. On return Ch is the first character after
    // the symbol.
    Sy = sy_EOF;
    SyStart = TxtPos - 1;
    if (m_atEnd) {
        SyStart = TxtPos;
    } else {
        // An invalid character is reported and skipped; the symbol is the
        // one after it, so that symbol 0 always means the end of the text.
        for (;;) {
            // Blanks and comments may alternate, and one call of SkipText may pass only one run of
            // them, so it is repeated until it skips nothing.
            while (SkipText()) {
            }
            if (m_atEnd) {
                SyStart = TxtPos;
                break;
            }
            // Lets the check below see whether the symbol used up any text. At the last character
            // GetChar sets m_atEnd without moving TxtPos, hence the second condition there: a
            // final ";" is no deadlock.
            const int before = TxtPos;
            m_invalidChar = false;
            DoBeforeGetSy();
            DoGetSy();
            DoAfterGetSy();
            if (TxtPos == before && !m_atEnd) {
                DoErrorMessage(QStringLiteral("Parser ") + QLatin1String(ClassName()) + QStringLiteral(" deadlock."));
                GetChar();
                continue;
            }
            if (!m_invalidChar || m_atEnd)
                break;
        }
    }
    if (DebugLog.contains(dlSymbol)) {
        QString line = QStringLiteral("(%1,%2) %3: %4").arg(LineNo).arg(ColNo).arg(ResWordBySymbol(Sy)).arg(Sy);
        if (Sy == sy_Ident)
            line += QStringLiteral(" =") + IdentStr;
        else if (Sy == sy_Integer)
            line += QStringLiteral(" =") + QString::number(IntValue);
        else if (Sy == sy_String)
            line += QStringLiteral(" =") + QuoteCh + StrValue + QuoteCh;
        DoDbgMsg(line);
    }
    SyWord = ResWordBySymbol(Sy);
}

void TCustomParser::GetIdent()
{
    // Takes Ch unchecked as the first character, so the caller must have tested it. The case stays
    // as written; DoGetSy folds it after the word look-up.
    QString s = Ch;
    while (IsIdentChar(CurCh())) {
        GetChar();
        s += Ch;
    }
    GetChar();
    IdentStr = s;
}

QString TCustomParser::GetExpr()
{
    // Works on characters, not symbols: from an opening parenthesis it reads through the matching
    // one, so "(a + (b)) c" gives "(a + (b))". Text that starts with anything else gives a single
    // character. Sy still holds the old symbol afterwards.
    while (!m_atEnd && IsBlank(Ch))
        GetChar();
    QString s;
    int depth = 0;
    while (!m_atEnd) {
        s += Ch;
        if (Ch == u'(')
            ++depth;
        else if (Ch == u')')
            --depth;
        GetChar();
        if (depth <= 0)
            break;
    }
    if (DebugLog.contains(dlExpr))
        DoDbgMsg(QStringLiteral("Expression: ") + s);
    return s;
}

void TCustomParser::SkipLine()
{
    // Looks for the "\r\n" with which ParseScript joins the lines and leaves Ch on the "\r", or at
    // the end of the text.
    while (!m_atEnd && !(CurCh() == u'\r' && NextCh() == u'\n') && CurCh() != QChar(0))
        GetChar();
    GetChar();
}

void TCustomParser::DoBeforeGetSy()
{
    // Cleared for each symbol, so a name read earlier can't be taken for the current one. The
    // other value members keep their last content.
    IdentStr.clear();
    while (!m_atEnd && IsBlank(Ch))
        GetChar();
}

void TCustomParser::InvalidChar()
{
    // The message needs the character still in Ch, so it comes before GetChar. The flag makes
    // GetSy read on for a proper symbol.
    ErrMsg(QStringLiteral("Invalid char in source text: \"") + Ch + QStringLiteral("\"."));
    m_invalidChar = true;
    GetChar();
}

void TCustomParser::DoGetSy()
{
    if (m_atEnd)
        return;
    // Set again because GetSy may have passed blanks since; this is the position, counted from 1,
    // of the symbol's first character.
    SyStart = TxtPos - 1;
    // MS SQL Server and ASE accept blanks inside the two-character
    // operators ("< =").
    const bool spaced = DatabaseType == dbMSSQL || DatabaseType == dbSybaseASE;
    const auto second = [&] {
        GetChar();
        if (spaced)
            while (!m_atEnd && IsBlank(Ch))
                GetChar();
    };
    const auto single = [&](int code) {
        Sy = code;
        GetChar();
    };
    const QChar c = Ch;
    switch (c.unicode()) {
    case '"':
    case '\'':
    case '`':
        Sy = sy_String;
        QuoteCh = c;
        StrValue = GetStr();
        break;
    case '.':
        // A point directly before a digit starts a number: ".5" becomes sy_Float with FloatValue
        // 0.5, while the point in "a.b" is sy_Point.
        if (ParserIsDigit(CurCh())) {
            Sy = sy_Integer;
            IntValue = GetInt();
        } else {
            single(sy_Point);
        }
        break;
    case '<':
        second();
        if (Ch == u'=')
            single(sy_LessEqual);
        else if (Ch == u'>')
            single(sy_NotEqual);
        else
            Sy = sy_Less;
        break;
    case '>':
        second();
        if (Ch == u'=')
            single(sy_GreaterEqual);
        else
            Sy = sy_Greater;
        break;
    case '=':
        second();
        if (Ch == u'=')
            single(sy_DblEqual);
        else
            Sy = sy_Equal;
        break;
    case '!': {
        // Index, counted from 0, of the character after "!". The search for "=" looks ahead
        // without reading, since InvalidChar must find the "!" still in Ch.
        qsizetype k = TxtPos - 1;
        if (spaced)
            while (k < m_txt.size() && IsBlank(m_txt.at(k)))
                ++k;
        if (k < m_txt.size() && m_txt.at(k) == u'=') {
            second();
            single(sy_NotEqual);
        } else {
            // A lone "!" is no symbol: reported like any other stray
            // character.
            InvalidChar();
        }
        break;
    }
    case '%': single(sy_Percent); break;
    case '&': single(sy_Ampersand); break;
    case '(': single(sy_LParent); break;
    case ')': single(sy_RParent); break;
    case '*': single(sy_Star); break;
    case '+': single(sy_Plus); break;
    case ',': single(sy_Comma); break;
    case '-': single(sy_Minus); break;
    case '/': single(sy_Slash); break;
    case ':': single(sy_Colon); break;
    case ';': single(sy_Semicolon); break;
    case '@': single(sy_At); break;
    case '[': single(sy_LBracket); break;
    case ']': single(sy_RBracket); break;
    case '\\': single(sy_Backslash); break;
    default:
        if (ParserIsDigit(c)) {
            Sy = sy_Integer;
            IntValue = GetInt();
        } else if (ParserIsLetter(c)) {
            // The look-up comes first: only a word that is not reserved is turned to upper case, a
            // reserved one stays in IdentStr as written.
            GetIdent();
            Sy = FindResWord();
            if (Sy == sy_Ident)
                IdentStr = IdentStr.toUpper();
        } else {
            InvalidChar();
        }
        break;
    }
    DoAfterGetSy();
}

bool TCustomParser::SkipText()
{
    // The answer must be true only when something was passed, or the loop in GetSy would never
    // end.
    bool skipped = false;
    while (!m_atEnd && IsBlank(Ch)) {
        GetChar();
        skipped = true;
    }
    return skipped;
}

void TCustomParser::BuildResWords()
{
    for (const TParserWord &w : BaseResWords)
        m_resWords.AddResWord(QLatin1String(w.Word), w.Code);
}

bool TCustomParser::IsIdent(const QString &Word) const
{
    // A reserved word has its own code in Sy, so this is false for it even when the spelling
    // matches.
    return Sy == sy_Ident && IdentStr.compare(Word, Qt::CaseInsensitive) == 0;
}

bool TCustomParser::TestIdent(const QString &Word)
{
    if (IsIdent(Word))
        return true;
    ErrMsg(QStringLiteral("Must be: ") + Word.toUpper());
    return false;
}

void TCustomParser::ParseScript(const QStringList &Lines, TCustomObjs *aObjs)
{
    // The given container replaces the constructor's, and none at all means parsing without filing
    // objects.
    if (aObjs) {
        Objs = dynamic_cast<TObjs *>(aObjs);
        if (!Objs)
            throw EqzError(QStringLiteral("Invalid class typecast"));
    } else {
        Objs = nullptr;
    }
    AssignTxt(Lines.join(QStringLiteral("\r\n")));
    LineCount = int(Lines.size());
    DoProgressUpdate(0, LineCount);
    DoLogNextLine(QStringLiteral("Parse Script: ") + ScriptName);
    ParseText();
    // The text is gone after the parse: CopyTxt then gives nothing and GetSy gives sy_EOF, so
    // statement texts must be copied while ParseText runs.
    m_txt.clear();
    m_atEnd = true;
}

void TCustomParser::ParseText()
{
    // The base only reads every symbol to the end, which reports stray characters; a grammar comes
    // from an override.
    do
        GetSy();
    while (Sy != sy_EOF);
}

void TCustomParser::ErrMsg(const QString &Msg)
{
    // Only the first error reaches the handler, so one mistake doesn't raise a message for each
    // symbol that fails after it. The test has to come before this message is added.
    if (!m_msgManager.GetIsErr())
        DoErrorMessage(Msg + GetScriptInfo());
    m_msgManager.AddScriptMsg(Msg, ScriptName, GetPosX(), GetPosY(), mt_Err);
}

void TCustomParser::WrnMsg(const QString &Msg)
{
    m_msgManager.AddScriptMsg(Msg, ScriptName, GetPosX(), GetPosY(), mt_Wrn);
}

void TCustomParser::NotRead(const QString &Kind, const QString &Name)
{
    if (!Objs)
        return;
    // Kind and name together form the entry, and one met twice is listed once.
    const QString what = Kind + u' ' + Name;
    if (!Objs->NotReadObjects.contains(what))
        Objs->NotReadObjects << what;
}

const TNotReadKind *TCustomParser::NotReadKindAt(std::span<const TNotReadKind> Kinds, qsizetype *End) const
{
    // Compares the words with the raw text from the current symbol on and reads nothing, so the
    // caller can still treat the symbol another way. The first match wins: a kind whose words
    // begin a longer kind's must stand after it in Kinds.
    const auto wordChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#'; };
    for (const TNotReadKind &k : Kinds) {
        qsizetype at = SyStart - 1;
        bool all = at >= 0;
        for (const QString &w : QString::fromLatin1(k.Words).split(u' ')) {
            while (at < m_txt.size() && IsBlank(m_txt.at(at)))
                ++at;
            // A word has to end where the text's word ends: "RULE" does not match at "RULES". Case
            // is ignored.
            if (at + w.size() > m_txt.size() || m_txt.mid(at, w.size()).compare(w, Qt::CaseInsensitive) != 0 ||
                (at + w.size() < m_txt.size() && wordChar(m_txt.at(at + w.size())))) {
                all = false;
                break;
            }
            at += w.size();
        }
        // End gets the index, counted from 0, just after the last word. The result points into the
        // caller's table and lives no longer than that.
        if (all) {
            if (End)
                *End = at;
            return &k;
        }
    }
    return nullptr;
}

void TCustomParser::PassWords(const TNotReadKind &Kind)
{
    // To be called with the kind's first word current. "MATERIALIZED VIEW" holds one blank, so two
    // symbols are read and the one after VIEW becomes current.
    const qsizetype words = QString::fromLatin1(Kind.Words).count(u' ') + 1;
    for (qsizetype i = 0; i < words && Sy != sy_EOF; ++i)
        GetSy();
}

QString TCustomParser::GetScriptInfo() const
{
    return QStringLiteral("\r\nScript: ") + ScriptName + QStringLiteral(" Line:") + QString::number(LineNo)
           + QStringLiteral(" Pos:") + QString::number(ColNo) + QStringLiteral("\r\n");
}

int TCustomParser::FindResWord()
{
    // The look-up answers 0 for an unknown word, the same code as the end of the text, so it has
    // to become sy_Ident here.
    const int code = m_resWords.GetSymbolByWord(IdentStr);
    return code == sy_EOF ? sy_Ident : code;
}

void TCustomParser::SetTermStr(const QString &S)
{
    // The length is kept beside the string for CheckTermStr; an empty string turns terminator
    // matching off.
    TermStr = S;
    TermLen = int(S.size());
}

QString TCustomParser::CopyTxt(int Pos, int Len) const
{
    // Pos counts from 1 like SyStart and TxtPos. A length beyond the end is cut to what is there.
    if (m_txt.isEmpty() || Len <= 0 || Pos < 1)
        return QString();
    return m_txt.mid(Pos - 1, Len);
}

void TCustomParser::LinkDepend(TDbObj *Obj, TDbObj *Child, const QString &FieldName)
{
    if (!Obj || !Child || !Objs)
        return;
    // A dependency already known is not filed twice, so the same name may be met any number of
    // times.
    if (!Obj->FindDependsOn(Child, FieldName))
        Objs->LinkDepend(Obj, Child, FieldName, GetPosX(), GetPosY());
    // A view that reads a table's column also uses the domains of that
    // table's columns.
    if (dynamic_cast<TViwData *>(Obj) && !FieldName.isEmpty())
        if (auto table = dynamic_cast<TTblData *>(Child))
            for (const auto &col : table->Fields)
                if (!col->Domain.isEmpty())
                    if (TDbObj *domain = Objs->GetDomain(col->Domain))
                        if (!Obj->FindDependsOn(domain, QString()))
                            Objs->LinkDepend(Obj, domain, QString(), GetPosX(), GetPosY());
}

void TCustomParser::LinkDepend(TDbObj *Obj, const QString &Name, TDbObjSet Set)
{
    // InterBase's own system objects start with RDB$ and take no part in dependencies.
    if (DatabaseType == dbInterBase && Name.startsWith(QStringLiteral("RDB$"), Qt::CaseInsensitive))
        return;
    if (!Objs || !Obj)
        return;
    // An object must not depend on itself. Only its own code is taken out, so a trigger T can
    // still be linked to a table T. Set is a copy, and the caller's set stays whole.
    if (Set.contains(Obj->ObjCode) && Obj->ObjName == Name)
        Set.exclude(Obj->ObjCode);
    const auto any = [&Set](std::initializer_list<int> codes) {
        return std::any_of(codes.begin(), codes.end(), [&Set](int c) { return Set.contains(c); });
    };
    TDbObj *hit = nullptr;
    // The order of the look-ups matters: the first kind that holds the name wins and the later
    // ones are not tried, apart from rules and defaults below.
    if (any({0, 101}))
        hit = Objs->GetTable(Name);
    if (!hit && any({1, 103}))
        hit = Objs->GetView(Name);
    if (!hit && any({5}))
        hit = Objs->GetProcedure(Name);
    if (!hit && any({2}))
        hit = Objs->GetTrigger(Name);
    if (!hit && any({14, 107}))
        hit = Objs->GetGenerator(Name);
    if (!hit && any({10, 104}))
        hit = Objs->GetIndex(Name);
    if (!hit && any({7}))
        hit = Objs->GetException(Name);
    if (!hit && any({100}))
        hit = Objs->GetDomain(Name);
    if (!hit && any({15, 109}))
        hit = Objs->GetFunction(Name);
    // Rules and defaults are sought even after a hit, and win.
    if (any({117}))
        if (TDbObj *rule = Objs->FindObj(okRules, Name))
            hit = rule;
    if (any({118}))
        if (TDbObj *def = Objs->FindObj(okDefaults, Name))
            hit = def;
    // A name found nowhere leaves hit null, and the overload called here then does nothing.
    LinkDepend(Obj, hit);
}

// --- TCustomSQLParser -----------------------------------------------------

TCustomSQLParser::TCustomSQLParser(TCustomObjs *aObjs) : TCustomParser(aObjs) {}

TCustomSQLParser::~TCustomSQLParser() = default;

void TCustomSQLParser::DoGetSy()
{
    if (m_atEnd)
        return;
    // The terminator is tested before everything else, so with TermStr ";" the character comes out
    // as sy_Term and not as sy_Semicolon.
    SyStart = TxtPos - 1;
    if (CheckTermStr())
        return;
    // Must be caught here, since the base class reports "|" as an invalid character.
    if (Ch == u'|' && CurCh() == u'|') {
        Sy = sy_Concat;
        GetChar();
        GetChar();
        return;
    }
    TCustomParser::DoGetSy();
}

bool TCustomSQLParser::CheckTermStr()
{
    if (TermLen < 1 || m_atEnd)
        return false;
    // TxtPos - 2 is the index of Ch counted from 0. The comparison is case-sensitive.
    if (m_txt.mid(TxtPos - 2, TermLen) != TermStr)
        return false;
    Sy = sy_Term;
    // Reading the characters one by one keeps the line and column counts right.
    for (int i = 0; i < TermLen; ++i)
        GetChar();
    return true;
}

bool TCustomSQLParser::SkipText()
{
    // One call passes either one comment or one run of blanks; GetSy repeats it for mixtures.
    if ((Ch == u'-' && CurCh() == u'-') || (Ch == u'/' && CurCh() == u'*'))
        return SkipComment();
    return TCustomParser::SkipText();
}

bool TCustomSQLParser::SkipComment()
{
    // Holds the text of the last comment only, without its marks.
    CommentText.clear();
    if (m_atEnd)
        return false;
    if (Ch == u'/' && CurCh() == u'*') {
        GetChar();
        GetChar();
        while (!m_atEnd && !(Ch == u'*' && CurCh() == u'/')) {
            CommentText += Ch;
            GetChar();
        }
        if (!m_atEnd) {
            GetChar();
            GetChar();
        }
    } else if (Ch == u'-' && CurCh() == u'-') {
        GetChar();
        GetChar();
        // Up to the line's end; a line comment on the last line runs to the
        // end of the text.
        while (!m_atEnd && Ch != u'\r' && Ch != u'\n') {
            CommentText += Ch;
            GetChar();
        }
    } else {
        return false;
    }
    if (DebugLog.contains(dlComment))
        DoDbgMsg(QStringLiteral("Comment: ") + CommentText);
    return true;
}

// The stop symbol stays current for the caller, and nothing is read when the current symbol is
// already in Stop.
int TCustomSQLParser::SkipStatement(const TSymSet &Stop)
{
    // The end of the text stops the skipping whatever the caller's set.
    while (!Stop.contains(Sy) && Sy != sy_EOF)
        GetSy();
    return Sy;
}

QString TCustomSQLParser::CopyTxtFrom(int Pos) const
{
    // From Pos up to the current symbol, which is left out along with the blanks before it.
    return CopyTxt(Pos, SyStart - Pos).trimmed();
}

void TCustomSQLParser::ParseScript(const QStringList &Lines, TCustomObjs *aObjs)
{
    // The base call has to come first, as it sets Objs to the container that receives the options.
    TCustomParser::ParseScript(Lines, aObjs);
    if (Objs)
        Objs->ConnectionOptions.Assign(&ConnectionOptions);
}

int TCustomSQLParser::SkipParenthesized(bool StopAtTerm)
{
    // Returns the position just after the last symbol passed, taken before GetSy skips the blanks
    // that follow. In "(a, b) x" the start is 1 and the result 7, so copying 7 - 1 = 6 characters
    // gives "(a, b)". At least one symbol is passed even when there is no parenthesis. One inside
    // a string is part of that symbol and not counted.
    int depth = 0;
    int end = SyStart;
    do {
        if (Sy == sy_LParent)
            ++depth;
        else if (Sy == sy_RParent)
            --depth;
        // Ch is the character after the symbol, unless the text ended
        // with it.
        end = m_atEnd ? TxtPos : TxtPos - 1;
        GetSy();
    } while (depth > 0 && Sy != sy_EOF && !(StopAtTerm && Sy == sy_Term));
    return end;
}

QString TCustomSQLParser::GetIntConst()
{
    // Gives the number as written but without blanks after the sign, while IntValue gets the
    // signed value: "- 5" returns "-5" and sets -5. The integer stays the current symbol, so the
    // caller reads on.
    QString sign;
    if (Sy == sy_Minus || Sy == sy_Plus) {
        sign = Sy == sy_Minus ? QStringLiteral("-") : QString();
        if (Sy == sy_Plus)
            sign = QStringLiteral("+");
        GetSy();
    }
    TestSy(sy_Integer);
    if (sign == u'-')
        IntValue = -IntValue;
    return sign + StrValue;
}

QString TCustomSQLParser::ObjKeyName(const QString &Name, const QString &Schema, bool UseDefault) const
{
    // Builds the key under which an object is found: "t" without a schema becomes "public.t" in
    // PostgreSQL when UseDefault is set, and stays "t" otherwise. Systems not listed here have no
    // default prefix.
    QString schema = Schema;
    if (schema.isEmpty() && UseDefault) {
        switch (DatabaseType) {
        case dbMSSQL:
        case dbSybaseASE: schema = QStringLiteral("dbo"); break;
        case dbSybaseASA: schema = QStringLiteral("DBA"); break;
        case dbPostgreSQL: schema = QStringLiteral("public"); break;
        default: break;
        }
    }
    return schema.isEmpty() ? Name : schema + u'.' + Name;
}

void TCustomSQLParser::Link_Depend()
{
    if (!Objs)
        return;
    Objs->SortGrants();
    // In these systems the look-ups below need the schema in the name; Sybase ASA uses the owner
    // instead, and the others the bare name.
    const bool bySchema = DatabaseType == dbOracle || DatabaseType == dbMSSQL || DatabaseType == dbPostgreSQL
                          || DatabaseType == dbDB2;
    const auto qualified = [&](const QString &name, const QString &schema, const QString &owner) {
        if (bySchema && !schema.isEmpty())
            return schema + u'.' + name;
        if (DatabaseType == dbSybaseASA)
            return (owner.isEmpty() ? QStringLiteral("DBA") : owner) + u'.' + name;
        return name;
    };
    // Links to the table as a whole and then to each column it really has; unknown names are
    // passed over. Without the table nothing is linked.
    const auto linkColumns = [&](TDbObj *obj, TTblData *table, const QStringList &cols) {
        if (!table)
            return;
        LinkDepend(obj, table);
        for (const QString &c : cols)
            if (table->Fields.Find(c))
                LinkDepend(obj, table, c);
    };
    ForEachObjOf<TIdxData>(Objs, okIndexes, [&](TIdxData *x) {
        QStringList cols;
        for (const auto &f : x->Flds)
            cols << f->ObjName;
        // An included column (MS SQL) binds the index as a key does: the
        // column changes only while the index is gone.
        for (const auto &f : x->IncludeCols)
            cols << f->ObjName;
        linkColumns(x, Objs->GetTable(qualified(x->TblName, x->Schema, x->OwnerName)), cols);
    });
    ForEachObjOf<TCtrData>(Objs, okConstraints, [&](TCtrData *c) {
        linkColumns(c, Objs->GetTable(qualified(c->TblName, c->Schema, c->OwnerName)), c->Fields);
        if (c->CtType != ctFKey && c->CtType != ctReferences)
            return;
        // A reference that names no schema is sought in the constraint's own.
        const QString refSchema = c->RefSchema.isEmpty() ? c->Schema : c->RefSchema;
        TTblData *ref = Objs->GetTable(qualified(c->RefTblName, refSchema, c->RefOwner));
        linkColumns(c, ref, c->RefFlds);
        if (!ref || c->CtType != ctFKey)
            return;
        // A foreign key also depends on the key it points to, which must exist before it and go
        // after it. The match is on equal column lists: a reference to t (a, b) links to the
        // primary or unique key of t over a, b.
        ForEachObjOf<TCtrData>(Objs, okConstraints, [&](TCtrData *key) {
            if ((key->CtType == ctPKey || key->CtType == ctUnique) && key->TblName == c->RefTblName
                && key->GetFields() == c->GetRefFlds())
                LinkDepend(c, key);
        });
    });
    // A type not listed gives null, and LinkDepend ignores that.
    const auto byType = [&](int type, const QString &name) -> TDbObj * {
        switch (type) {
        case 0: return Objs->GetTable(name);
        case 1: return Objs->GetView(name);
        case 2: return Objs->GetTrigger(name);
        case 5: return Objs->GetProcedure(name);
        case 8: return Objs->GetUser(name);
        case 13: return Objs->GetRole(name);
        default: return nullptr;
        }
    };
    ForEachObjOf<TGntData>(Objs, okGrants, [&](TGntData *g) {
        LinkDepend(g, byType(g->ObjectType, g->ObjectName));
        // With 0, byType would look the grantee up as a table.
        if (g->GranteeType != 0)
            LinkDepend(g, byType(g->GranteeType, g->Grantee));
    });
    ForEachObjOf<TRolData>(Objs, okRoles, [&](TRolData *u) {
        if (u->UserType == usrUsr)
            LinkDepend(u, Objs->GetLogin(u->LoginName));
    });
}

// --- Text routines ----------------------------------------------------------

QString TrimSQLText(const QString &S)
{
    // Brings text to one form whatever its line ends were: blanks go from the end of each line and
    // from both ends of the whole, and lines are joined with "\r\n". So "a", two blanks, "\n b\n"
    // becomes "a\r\n b".
    if (S.isEmpty())
        return S;
    QStringList lines = S.split(QStringLiteral("\n"));
    for (QString &l : lines) {
        if (l.endsWith(u'\r'))
            l.chop(1);
        qsizetype n = l.size();
        while (n > 0 && l.at(n - 1).isSpace())
            --n;
        l.truncate(n);
    }
    return lines.join(QStringLiteral("\r\n")).trimmed();
}

QString DelDblParents(const QString &S)
{
    // Takes one pair off per round and leaves the last: "(((x)))" becomes "((x))" and then "(x)".
    QString s = S;
    while (s.size() >= 4 && s.startsWith(QStringLiteral("((")) && s.endsWith(QStringLiteral("))")))
        s = s.mid(1, s.size() - 2);
    return s;
}

void TCustomSQLParser::ObjErrMsg(TDbObj *Obj, const QString &Msg)
{
    // Says which object the message is about. Obj must not be null, as its name is read whatever
    // its kind. A field gets its table's name too, as in "Field t/c: ", but only when it has a
    // body.
    QString prefix;
    if (dynamic_cast<TPrcData *>(Obj))
        prefix = QStringLiteral("Procedure ");
    else if (dynamic_cast<TTrgData *>(Obj))
        prefix = QStringLiteral("Trigger ");
    else if (dynamic_cast<TViwData *>(Obj))
        prefix = QStringLiteral("View ");
    else if (dynamic_cast<TIdxData *>(Obj))
        prefix = QStringLiteral("Index ");
    else if (dynamic_cast<TCtrData *>(Obj))
        prefix = QStringLiteral("Check-constraint ");
    else if (auto f = dynamic_cast<TFldData *>(Obj); f && !f->Body.isEmpty())
        prefix = QStringLiteral("Field ") + f->TableName + u'/';
    prefix += Obj->ObjName + QStringLiteral(": ");
    // As in ErrMsg, only the first error goes to the handler.
    if (!MsgManager().GetIsErr())
        DoErrorMessage(prefix + Msg + GetScriptInfo());
    // With a script the message is kept by its place in that script; without one the text came
    // from the object itself, so the message is kept with the object.
    if (!ScriptName.isEmpty())
        MsgManager().AddScriptMsg(prefix + Msg, ScriptName, GetPosX(), GetPosY(), mt_Err);
    else
        MsgManager().AddObjMsg(prefix + Msg, Obj, GetPosX(), GetPosY(), mt_Err);
}
