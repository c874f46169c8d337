#pragma once
// The last step of a profile upgrade: the template's standard print styles
// (named "标准样式" and "标准样式(财务)") brought into the profile. A
// standard style the profile lacks is added; one it has keeps what the user
// made of it, except the layouts of the three financial statements ("损益表",
// "资产负债表", "资产平衡表"), which take the template's. Bar-code label
// styles always take the template's layout. Other styles are never read.
// Each row is committed as it is written; a database error ends the merge
// and is raised, the rows written before it stay.

#include <QtCore/QString>

#include <memory>

class TdmStyleCompare;
class TIBCConnection;

class TqzPrintStyleCompare
{
public:
    TqzPrintStyleCompare(const QString &templateFile, const QString &targetFile);
    virtual ~TqzPrintStyleCompare(); // disconnects both databases
    TqzPrintStyleCompare(const TqzPrintStyleCompare &) = delete;
    TqzPrintStyleCompare &operator=(const TqzPrintStyleCompare &) = delete;

    virtual QString StyleTableName() const { return QStringLiteral("PRINTSTYLES"); }
    virtual void Execute();

protected:
    // Connects both databases.
    void InitDBObjects();
    // The next value of the profile's GEN_QUILLMERE_ID.
    qint64 GetId();
    TIBCConnection &SourceDB();
    TIBCConnection &TargetDB();
    // The standard styles of a database, in the order of their ids.
    QString StandardStylesSQL() const;

private:
    std::unique_ptr<TdmStyleCompare> m_ownModule;
    TdmStyleCompare *m_dm;
    QString m_templateFile;
    QString m_targetFile;
};

class TqzBarCodePrintStyleCompare : public TqzPrintStyleCompare
{
public:
    using TqzPrintStyleCompare::TqzPrintStyleCompare;
    QString StyleTableName() const override { return QStringLiteral("PRINTBARCODESTYLES"); }
    void Execute() override;
};
