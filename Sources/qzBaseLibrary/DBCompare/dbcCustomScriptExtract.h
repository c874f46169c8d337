#pragma once
// The script side of a comparison: an extractor that fills its side from
// DDL script files instead of a live catalogue, through the parser of its
// dialect. ScriptFileName names one file, or several, each in double
// quotes and separated by blanks:
//
//     "\"/t/00_Domains.sql\" \"/t/10_Tables.sql\""
//
// Every problem (no side, no file name, a missing file, a script that does
// not parse) is reported through OnErrorMessage and recorded in the
// extractor's message manager; ExtractDatabase answers false then and the
// dependencies are not linked.

#include "dbcCustomExtract.h"

#include <QtCore/QStringList>

#include <memory>

class TCustomParser;

// Fills Lines with the names Text holds (format above): when Text begins
// with a double quote and holds a blank, each non-empty run between a pair
// of double quotes is a name; otherwise Text is one name, without its
// enclosing quotes. An empty text gives no name.
void SpaceStrToText(const QString &Text, QStringList &Lines);
// The names of Lines, each in double quotes, separated by single blanks.
QString TextToSpaceStr(const QStringList &Lines);

class TCustomScriptExtract : public TCustomExtract
{
    Q_OBJECT
public:
    explicit TCustomScriptExtract(QObject *Owner = nullptr);
    ~TCustomScriptExtract() override;

    // Asked for each file's lines when set; answers whether it loaded them.
    TLoadScriptEvent OnLoadScript;

    QString ScriptFileName() const { return m_scriptFileName; }
    void SetScriptFileName(const QString &Text);
    const QStringList &ScriptFileNames() const { return m_fileNames; }
    void SetScriptFileNames(const QStringList &Lines);

    // The parser made for the bound side; none without one.
    TCustomParser *Parser() const { return m_parser.get(); }
    // Makes a new parser for the side (with the extractor's handlers).
    void SetDBStructure(TCustomDBStructure *Value) override;
    void SetOnErrorMessage(TErrorMessageEvent Handler) override;

    // From the files named, in order.
    bool ExtractDatabase() override;
    // From Lines, given as one script named ScriptFileName.
    bool ExtractDatabase(const QStringList &Lines);

protected:
    // The dialect's parser for the side; the base makes a generic one.
    virtual std::unique_ptr<TCustomParser> CreateParser();
    // Runs before the first script is parsed.
    virtual void DoBeforeScriptsExtract() {}
    // Clears the side and the messages for a new run; false without a side.
    bool BeginRun();
    virtual void Parse(const QStringList &Lines, const QString &Name);
    // The parser's messages, kept with the extractor's own.
    void TakeParserMessages();

private:
    QString m_scriptFileName;
    QStringList m_fileNames;
    QStringList m_lines;
    std::unique_ptr<TCustomParser> m_parser;
};
