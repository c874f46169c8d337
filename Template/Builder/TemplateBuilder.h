#pragma once
// Builds the profile template files from the SQL scripts under Template/:
// the upgrade template "Template/Template.wdb", the creation template
// "Template/Profile.Wbk" (a backup of an empty profile) and the demo
// profile "Data/Demo.WDB", all under a home folder.

#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>

class TIBCConnection;

class TemplateBuilder
{
public:
    struct Options
    {
        QString ScriptsDir;  // the template's scripts, run in file-name order
        QString DemoScript;  // the demo company, run on a profile restored from the template
        QString Home;        // the program folder that receives Template/ and Data/
        // Replaces "@NAME@" in the scripts (PROFILE_VERSION: the programs' version).
        QMap<QString, QString> Variables;
    };

    // Builds the three files. The files appear only when everything
    // succeeded; a failure throws std::runtime_error naming the script, the
    // line of the failing statement and the engine's message.
    static void Build(const Options &options);

    // The template's scripts in the order they run.
    static QStringList TemplateScripts(const QString &scriptsDir);

    // Runs one script file on a connection, with the variables replaced.
    static void RunScript(TIBCConnection &connection, const QString &fileName,
                          const QMap<QString, QString> &variables);
};
