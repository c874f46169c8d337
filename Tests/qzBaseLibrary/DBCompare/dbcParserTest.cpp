// The tokenizer and SQL parser base: symbols of each kind, the terminator,
// comments, positions, error collection, keys per dialect, the text
// routines, and a bounded fuzz run over random and truncated scripts.
#include "NoMessageBox.h"

#include "dbcParser.h"

#include <QtCore/QRandomGenerator>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The symbols of Text, each as its code and, for identifiers, strings and
// numbers, "=" and the value as read.
QStringList Symbols(TCustomParser &p, const QString &text)
{
    // One parser may go through here several times, as in TerminatorCanChange. AssignTxt starts
    // the reading of the new text, while settings made before it, such as the terminator and the
    // reserved words, stay in force.
    p.AssignTxt(text);
    QStringList out;
    // The loop allows two calls more than there are characters, enough for one symbol per
    // character and the end. "a;b" has 3 characters, may take 5 calls and needs 4. A reader that
    // stops advancing thus fails the test instead of hanging it.
    for (int guard = 0; guard <= text.size() + 1; ++guard) {
        p.GetSy();
        if (p.Sy == sy_EOF)
            return out;
        QString s = QString::number(p.Sy);
        // Codes from 30 up are reserved words, which carry their text in IdentStr like
        // identifiers. The punctuation codes in the cases below end at 29 and are written as the
        // bare number.
        if (p.Sy == sy_Ident || p.Sy >= 30)
            s += u'=' + p.IdentStr;
        else if (p.Sy == sy_String || p.Sy == sy_Float)
            s += u'=' + p.StrValue;
        else if (p.Sy == sy_Integer)
            s += u'=' + QString::number(p.IntValue);
        out << s;
    }
    ADD_FAILURE() << "no end of text after " << text.size() + 1 << " symbols: " << text.toStdString();
    return out;
}

struct SymbolCase
{
    const char *text;
    TDatabaseType dialect;
    // Chooses the class under test. The same text can differ between them: "a;b" has 12 in the
    // middle for the SQL parser and 13 for the base, and "||" is symbol 17 for the first but two
    // errors for the second.
    bool sql;
    const char *symbols;
    // Rows that leave this out assert that nothing was reported, not merely that errors don't
    // matter.
    int errors = 0;
};

class dbcParserTest : public NoMessageBox
{
protected:
    // The dialect is set before a text is assigned because it steers the reading: a backslash and
    // n inside quotes become a line break for MySQL and stay two characters for InterBase.
    std::unique_ptr<TCustomParser> Make(bool sql, TDatabaseType dialect)
    {
        std::unique_ptr<TCustomParser> p;
        if (sql)
            p = std::make_unique<TCustomSQLParser>();
        else
            p = std::make_unique<TCustomParser>();
        p->DatabaseType = dialect;
        // The handler captures the fixture, so a parser made here must not outlive the test. It
        // also keeps errors away from the message hook, which is why the test of that hook builds
        // its parser directly.
        p->OnErrorMessage = [this](QObject *, const QString &text) { events << text; };
        return p;
    }
    // Shared by all parsers of one test, so a test that makes several has to clear it before it
    // counts again.
    QStringList events;
};

TEST_F(dbcParserTest, SymbolsOfEachKind)
{
    // Two rules show only in the values. A number ends at its second point, so 1.5.3 gives 1.5 and
    // then .3. An exponent form with a whole value comes back as an integer, so 1E+2 is "4=100"
    // and not a float.
    const SymbolCase cases[] = {
        {"", dbInterBase, true, ""},
        {"a;b", dbInterBase, true, "1=A 12 1=B"},
        {"a;b", dbInterBase, false, "1=A 13 1=B"},
        {"a || b", dbInterBase, true, "1=A 17 1=B"},
        {"price Price_2$", dbInterBase, true, "1=PRICE 1=PRICE_2$"},
        {"'it''s' \"q\" `b`", dbInterBase, true, "3=it's 3=q 3=b"},
        {"'a\\nb'", dbMySQL, true, "3=a\nb"},
        {"'a\\nb'", dbInterBase, true, "3=a\\nb"},
        {"'open to the end", dbInterBase, true, "3=open to the end"},
        {"12 1.5 .5", dbInterBase, true, "4=12 2=1.5 2=.5"},
        {"1.5.3", dbInterBase, true, "2=1.5 2=.3"},
        {"1E+2 2e3", dbInterBase, true, "4=100 4=2000"},
        {"( ) , - + * / = . : @ [ ] \\ % &", dbInterBase, true, "5 6 7 8 9 10 11 14 15 16 26 24 25 27 28 29"},
        {"< > <= >= <> != ==", dbInterBase, true, "18 19 20 21 22 22 23"},
        {"< =", dbMSSQL, true, "20"},
        {"< =", dbSybaseASE, true, "20"},
        {"< =", dbInterBase, true, "18 14"},
        {"! =", dbMSSQL, true, "22"},
        {"a -- tail", dbInterBase, true, "1=A"},
        {"a /* b */ c /* open", dbInterBase, true, "1=A 1=C"},
        {"a --x\r\nb", dbInterBase, true, "1=A 1=B"},
        // Stray characters are reported and passed over; reading goes on.
        {"_x $y", dbInterBase, true, "1=X 1=Y", 2},
        {"a ! b", dbInterBase, true, "1=A 1=B", 1},
        {"a !", dbInterBase, true, "1=A", 1},
        {"a # ? ^ ~ { b", dbInterBase, true, "1=A 1=B", 5},
        {"名 x", dbInterBase, true, "1=X", 1},
        {"a | b", dbInterBase, true, "1=A 1=B", 1},
        {"a || b", dbInterBase, false, "1=A 1=B", 2},
    };
    for (const SymbolCase &c : cases) {
        auto p = Make(c.sql, c.dialect);
        // Decoded as UTF-8, the Chinese character is one QChar and costs one error; taken byte by
        // byte it would be three characters.
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(Symbols(*p, text).join(u' ').toStdString(), c.symbols) << c.text;
        // The parser is new for each row, so the count holds the errors of this text alone.
        EXPECT_EQ(p->MsgManager().GetErrCount(), c.errors) << c.text;
    }
}

TEST_F(dbcParserTest, ReservedWordsKeepTheirLetters)
{
    auto p = Make(true, dbInterBase);
    p->ResWords().AddResWord(QStringLiteral("SELECT"), 30);
    // The lookup ignores letter case, so this is the same word as the one above and code 31 is not
    // taken. "Select" then yields 30 but keeps its spelling, while the plain identifier x is
    // raised to X.
    p->ResWords().AddResWord(QStringLiteral("select"), 31);
    EXPECT_EQ(Symbols(*p, QStringLiteral("Select x")).join(u' ').toStdString(), "30=Select 1=X");
    EXPECT_EQ(p->ResWordBySymbol(30).toStdString(), "SELECT") << "a word added twice keeps its first code";
    EXPECT_EQ(p->ResWordBySymbol(12).toStdString(), "<Terminator>");
    // The backslashes keep the compiler from reading a trigraph in the literal. The text compared
    // is a less-than sign, three question marks and a greater-than sign, the answer for a code
    // that has no word.
    EXPECT_EQ(p->ResWordBySymbol(99).toStdString(), "<?\?\?>");
}

TEST_F(dbcParserTest, TerminatorCanChange)
{
    auto p = Make(true, dbInterBase);
    // With "^" as terminator the semicolon drops back to the plain symbol 13, as procedure bodies
    // need, and "^" gives 12 where it would otherwise be an invalid character.
    p->SetTermStr(QStringLiteral("^"));
    EXPECT_EQ(Symbols(*p, QStringLiteral("BEGIN x; END^ y")).join(u' ').toStdString(), "1=BEGIN 1=X 13 1=END 12 1=Y");
    p->SetTermStr(QStringLiteral("GO"));
    EXPECT_EQ(Symbols(*p, QStringLiteral("a GO b go")).join(u' ').toStdString(), "1=A 12 1=B 1=GO")
        << "a terminator of letters matches in its own case only";
}

TEST_F(dbcParserTest, PositionsCountCharacters)
{
    auto p = Make(true, dbInterBase);
    p->ScriptName = QStringLiteral("s.sql");
    // Counted from 1, a and b are 1 and 2, the line break 3 and 4, two blanks 5 and 6, the Chinese
    // character 7, a blank 8, and "cd" starts at 9. The line break counts as two characters.
    p->AssignTxt(QStringLiteral("ab\r\n  名 cd"));
    p->GetSy();
    EXPECT_EQ(p->SyStart, 1);
    // This one call reports the invalid character, passes over it and stops at "cd", so the error
    // and the next symbol both come from it.
    p->GetSy();
    EXPECT_EQ(p->SyStart, 9);
    EXPECT_EQ(p->GetPosY(), 2);
    EXPECT_EQ(p->CopyTxt(p->SyStart, 2).toStdString(), "cd");
    ASSERT_EQ(p->MsgManager().Count(), 1);
    const TMsgData &m = p->MsgManager().Msg(0);
    EXPECT_EQ(m.Text.toStdString(), "Invalid char in source text: \"名\".");
    EXPECT_EQ(m.ScriptName.toStdString(), "s.sql");
    EXPECT_EQ(m.PosY, 2);
    EXPECT_EQ(m.PosX, 3);
    ASSERT_EQ(events.size(), 1);
    // The text for the event adds script, line and position to the bare message. Its position is
    // one higher than the stored PosX, 4 against 3.
    EXPECT_EQ(events[0].toStdString(), "Invalid char in source text: \"名\".\r\nScript: s.sql Line:2 Pos:4\r\n");
    p->GetSy();
    EXPECT_EQ(p->Sy, sy_EOF);
    EXPECT_EQ(p->SyStart, 11) << "at the end, the index after the last character";
}

TEST_F(dbcParserTest, OnlyTheFirstErrorReachesTheEvent)
{
    auto p = Make(true, dbInterBase);
    p->AssignTxt(QStringLiteral("a b"));
    p->GetSy();
    // The current symbol is A, so this reports the missing integer and still moves on to B; the
    // second message, from TestSy, names B for that reason.
    p->TestAndGetSy(sy_Integer);
    p->TestSy(sy_Term);
    EXPECT_EQ(events.size(), 1);
    ASSERT_EQ(p->MsgManager().GetErrCount(), 2);
    EXPECT_EQ(p->MsgManager().Msg(0).Text.toStdString(), "Missing: <Integer value> (<Ident>: A)");
    EXPECT_EQ(p->MsgManager().Msg(1).Text.toStdString(), "Missing: <TERM> (<Ident>: B)");
    // TestIdent both returns false and adds a third message, with the wanted word in capitals. The
    // event count stays at one.
    EXPECT_FALSE(p->TestIdent(QStringLiteral("then")));
    EXPECT_EQ(p->MsgManager().Msg(2).Text.toStdString(), "Must be: THEN");
    p->WrnMsg(QStringLiteral("odd"));
    EXPECT_EQ(p->MsgManager().GetWrnCount(), 1);
    EXPECT_EQ(events.size(), 1) << "warnings raise no event";
}

TEST_F(dbcParserTest, WithoutAHandlerErrorsGoToTheMessageHook)
{
    // Being static, the list can be used in the lambda without a capture. It outlives the test, so
    // it is cleared first in case the test is repeated in one process.
    static QStringList shown;
    shown.clear();
    const auto old = dbcMsg::SetShowMessageProc([](const QString &t) { shown << t; });
    TCustomSQLParser p;
    p.AssignTxt(QStringLiteral("_"));
    p.GetSy();
    // The old hook goes back before the assertions, because a failing ASSERT leaves the function
    // at once and later tests would then run with this hook.
    dbcMsg::SetShowMessageProc(old);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Error: Invalid char in source text: \"_\".")))
        << shown[0].toStdString();
}

TEST_F(dbcParserTest, CommentsAndExpressions)
{
    auto p = std::make_unique<TCustomSQLParser>();
    p->AssignTxt(QStringLiteral("/* head */ x -- last line"));
    // Reading x passes the leading comment, whose text is kept without its marks but with its
    // inner blanks. The next comment replaces it, even though the text ends without a line break
    // to close it.
    p->GetSy();
    EXPECT_EQ(p->CommentText.toStdString(), " head ");
    p->GetSy();
    EXPECT_EQ(p->Sy, sy_EOF);
    EXPECT_EQ(p->CommentText.toStdString(), " last line");

    p->AssignTxt(QStringLiteral("  (a (b) c) d"));
    // Leading blanks are skipped and nested parentheses counted, so the one after b does not end
    // the expression. Each call goes on where the last one stopped.
    EXPECT_EQ(p->GetExpr().toStdString(), "(a (b) c)");
    EXPECT_EQ(p->GetExpr().toStdString(), "d") << "no parenthesis: its first character";
    EXPECT_EQ(p->GetExpr().toStdString(), "");
    p->AssignTxt(QStringLiteral("(open"));
    EXPECT_EQ(p->GetExpr().toStdString(), "(open") << "the end of the text ends it";
}

TEST_F(dbcParserTest, StatementTextAndIntConst)
{
    auto p = Make(true, dbInterBase);
    TStatement *none = nullptr;
    QStringList texts;
    p->OnAddStatement = [&](QObject *, const QString &text, TStatType, const QString &, TDbObject, TDbOperation,
                            const QString &, TStatement *&st) {
        texts << text;
        st = none;
    };
    p->AssignTxt(QStringLiteral("  SET GENERATOR G TO -5 ;  next"));
    // The one-based index of the S of SET, after two blanks. The statement text is cut from here
    // up to the terminator, without the blank before it.
    p->StmtStart = 3;
    // Five reads lead over SET, GENERATOR, G and TO to the minus, which is a symbol of its own.
    // GetIntConst then joins sign and number, and IntValue becomes -5.
    p->GetSy();
    p->GetSy();
    p->GetSy();
    p->GetSy();
    p->GetSy();
    EXPECT_EQ(static_cast<TCustomSQLParser &>(*p).GetIntConst().toStdString(), "-5");
    EXPECT_EQ(p->IntValue, -5);
    p->GetSy();
    // A marker that is not null and is never dereferenced here. Only because it starts as
    // something else does the null afterwards prove that the handler's assignment reaches the
    // caller.
    TStatement *st = reinterpret_cast<TStatement *>(1);
    p->DoAddStatement(stStatement, QStringLiteral("G"), dboGenerator, odbAlter, QString(), st);
    EXPECT_EQ(st, nullptr);
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts[0].toStdString(), "SET GENERATOR G TO -5");
}

TEST_F(dbcParserTest, ObjKeyNamePerDialect)
{
    const std::pair<TDatabaseType, const char *> cases[] = {
        {dbMSSQL, "dbo.T"}, {dbSybaseASE, "dbo.T"}, {dbSybaseASA, "DBA.T"},
        {dbPostgreSQL, "public.T"}, {dbInterBase, "T"}, {dbOracle, "T"}};
    for (const auto &[dialect, key] : cases) {
        TCustomSQLParser p;
        p.DatabaseType = dialect;
        // An empty owner is filled with the dialect's default only when the last argument is true,
        // and InterBase and Oracle have none to fill in. The next two lines show the bare name
        // without the flag and a given owner kept in every dialect listed.
        EXPECT_EQ(p.ObjKeyName(QStringLiteral("T"), QString(), true).toStdString(), key) << int(dialect);
        EXPECT_EQ(p.ObjKeyName(QStringLiteral("T"), QString(), false).toStdString(), "T");
        EXPECT_EQ(p.ObjKeyName(QStringLiteral("T"), QStringLiteral("S"), true).toStdString(), "S.T");
    }
}

TEST(dbcParserText, DelDblParentsAndTrimSQLText)
{
    EXPECT_EQ(DelDblParents(QStringLiteral("((a = 1))")).toStdString(), "(a = 1)");
    EXPECT_EQ(DelDblParents(QStringLiteral("(((a)))")).toStdString(), "(a)");
    EXPECT_EQ(DelDblParents(QStringLiteral("(a = 1)")).toStdString(), "(a = 1)");
    // The text begins and ends with a parenthesis, but the two are not a pair, so nothing may be
    // removed.
    EXPECT_EQ(DelDblParents(QStringLiteral("(a) or (b)")).toStdString(), "(a) or (b)");
    EXPECT_EQ(TrimSQLText(QString()).toStdString(), "");
    // Blank lines at both ends and blanks at line ends go, a lone line feed becomes a full line
    // break, and the indent of an inner line stays.
    EXPECT_EQ(TrimSQLText(QStringLiteral("\r\n  a  \n b \t\r\n\r\n")).toStdString(), "a\r\n b");
}

// Random texts of the characters that steer the reader, and every prefix of
// a script: each parse ends within one symbol per character and keeps its
// error count consistent.
TEST_F(dbcParserTest, FuzzedTextsEndWithoutHanging)
{
    const QString alphabet = QStringLiteral("ab1E.+-'\"`/*-|!<>=^;:$_ \r\n\t()名\\");
    const QString script = QStringLiteral(
        "SET TERM ^ ;\r\nCREATE PROCEDURE P(A INTEGER) AS\r\nBEGIN\r\n  /* c */ x = 'it''s' || :a; -- n\r\n"
        "END^\r\nSET TERM ; ^\r\nSELECT 1.5e3, .5, \"Q\"\"\" FROM T WHERE a <> b AND c != d;");
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    QRandomGenerator rng(46);
    std::vector<QString> texts;
    for (int i = 0; i < 1500; ++i) {
        QString t;
        const int n = int(rng.bounded(120));
        for (int k = 0; k < n; ++k)
            t += alphabet.at(int(rng.bounded(int(alphabet.size()))));
        texts.push_back(t);
    }
    // The cuts run from the empty text to the whole script, so some end inside a string, a
    // comment, a number or a two-character operator.
    for (int cut = 0; cut <= script.size(); ++cut)
        texts.push_back(script.left(cut));
    const TDatabaseType dialects[] = {dbInterBase, dbMySQL, dbMSSQL};
    for (const QString &t : texts) {
        for (TDatabaseType d : dialects) {
            for (bool sql : {true, false}) {
                auto p = Make(sql, d);
                int symbols = 0;
                int guard = 0;
                p->AssignTxt(t);
                do {
                    p->GetSy();
                    ++symbols;
                } while (p->Sy != sy_EOF && ++guard <= t.size() + 1);
                ASSERT_EQ(p->Sy, sy_EOF) << t.toStdString();
                // The end counts as a symbol here: a text of n characters may take n + 1 calls,
                // and the empty text exactly one.
                ASSERT_LE(symbols, t.size() + 1) << t.toStdString();
                ASSERT_LE(events.size(), 1);
                events.clear();
                // The whole-script driver, with lines, too.
                auto q = Make(sql, d);
                // Nothing is asserted about the result; the point is that the call returns. The
                // split is at full line breaks only, so random texts can carry a lone carriage
                // return or line feed inside a line.
                q->ParseScript(t.split(QStringLiteral("\r\n")), nullptr);
                events.clear();
            }
        }
    }
}

} // namespace
