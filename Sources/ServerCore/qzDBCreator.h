#pragma once
// Tools that prepare databases for a release: hiding the procedure sources
// of a prepared database, exporting the standard print styles of a database
// into a folder of report files and importing them back, preparing the demo
// database, and pointing the profile list and the client's settings at the
// demo profile. They work directly on a database file; the command-line
// program qzDBTool runs them.
//
// Report files: one per standard style ("标准样式"), named after the action
// that owns it ("<folder>/<action name>.rpt", or "<owner id>.rpt" for an
// owner the action list does not name), holding the style's template bytes
// unchanged. The action list is "actionlist.ini" of the working folder, one
// "id=name" a line (UTF-8 or GBK).

#include "qzToolObject.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

class TqzDBCreator : public TqzToolObject
{
public:
    // Loads "actionlist.ini" of the working folder when it exists.
    TqzDBCreator();

    // PrepareDBFile, then enciphers the procedure sources of the tool's
    // database file (when they are not enciphered yet).
    void Execute();
    // Nothing here; the demo creator builds its database.
    virtual void PrepareDBFile();

    // Each opens the database (a relative path is taken from the home
    // folder, see GetFullPath) with a new creator and exports / imports the
    // standard styles of the folder.
    static void ExportStyles(const QString &databaseFile, const QString &folder);
    static void ImportStyles(const QString &databaseFile, const QString &folder);
    // Creates the folder when missing, deletes its ".rpt" files and writes
    // one file per standard style that has a template.
    void DoExportStyles(const QString &folder);
    // Nothing when the folder does not exist. Every ".rpt" file named after
    // a listed action replaces the template of that action's standard style
    // (stamping MD_) or adds a standard style, the action's default; other
    // files are skipped. All in one transaction, rolled back on a failure.
    // A folder without ".rpt" files writes "Error code:2" to the standard
    // output and changes nothing.
    void DoImportStyles(const QString &folder);

    // The id of the first action-list line whose name equals the name
    // without regard to case; -1 when none. Raises for an id that is not a
    // number.
    qint64 GetActionIdByName(const QString &name) const;
    // Replaces the action list by the lines of a file.
    void LoadActionList(const QString &fileName);
    const QStringList &ActionList() const { return m_actionList; }

    // An absolute path ("/x", "\\server\share", "C:\x") as it is, with "\"
    // read as "/"; any other path under the home folder.
    static QString GetFullPath(const QString &path);
    // Deletes the ".rpt" files of the folder; a missing folder does nothing.
    static void RemoveDirectory(const QString &folder);

private:
    QString actionNameById(const QString &id) const;

    QStringList m_actionList;
};

// The demo database and the settings that point at it.
class TqzDemoDBCreator : public TqzDBCreator
{
public:
    // Makes "Demo.WDB" of the database folder from the prepared database
    // "Nolvo.FDB" beside it, with its procedure sources enciphered, and
    // makes it the tool's database file. The old "Demo.WDB" is replaced
    // only when the new one is complete.
    void PrepareDBFile() override;
    // The folder of the prepared databases: the home folder's "Template"
    // unless another one is set.
    QString DBFolder() const;
    void SetDBFolder(const QString &folder) { m_dbFolder = folder; }

    // Opens the home folder's "Data/Demo.WDB" and lets "Config/Profiles.xml"
    // list the default connection "Nolvo" and the demo profile "演示账套"
    // only (nothing when the file does not exist).
    static void InitDemoDB();
    void DoInitDemoDB();
    // Makes the demo profile the client's profile in the home folder's
    // "Config/qzClient.xml", creating the file when missing. Nothing when
    // the folder (quotes and doubled "\" removed) does not exist.
    static void InitClientConfig(const QString &folder);

private:
    QString m_dbFolder;
};

// TqzDemoDBCreator::InitDemoDB.
void InitDemoDB();
// The number of processors of the machine.
int GetCPUCount();
