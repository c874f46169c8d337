#pragma once
// The Firebird script side: reads Firebird DDL scripts with the Firebird
// body parser, so that a script compares with a database read by
// TIBDBExtract.

#include "dbcCustomScriptExtract.h"

class TIBScriptExtract : public TCustomScriptExtract
{
    Q_OBJECT
public:
    explicit TIBScriptExtract(QObject *Owner = nullptr);

protected:
    std::unique_ptr<TCustomParser> CreateParser() override;
    // The side's server version, dialect and character set go to the
    // parser.
    void DoBeforeScriptsExtract() override;
    // A dialect set by one script holds for the scripts after it, as they
    // run on one connection.
    void Parse(const QStringList &Lines, const QString &Name) override;
};
