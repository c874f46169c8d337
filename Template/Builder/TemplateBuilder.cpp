#include "TemplateBuilder.h"

#include "IBCConnection.h"
#include "IBCError.h"
#include "IBCScript.h"
#include "IBCServices.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

namespace {

// Profiles are created with these settings (the profile manager creates
// new profiles the same way before it restores Profile.Wbk into them).
constexpr int kPageSize = 16384;
const char kCharSet[] = "GBK";
const char kUser[] = "SYSDBA";

[[noreturn]] void Fail(const QString &message)
{
    throw std::runtime_error(message.toStdString());
}

QString ReadText(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        Fail(QStringLiteral("%1: cannot be read: %2").arg(fileName, file.errorString()));
    return QString::fromUtf8(file.readAll());
}

void RemoveFile(const QString &fileName)
{
    if (QFileInfo::exists(fileName) && !QFile::remove(fileName))
        Fail(QStringLiteral("%1: cannot be removed").arg(fileName));
}

// The files are built under a temporary name and renamed at the end, so a
// failed build never leaves a half-made template where the programs look.
QString Building(const QString &fileName)
{
    return fileName + QStringLiteral(".building");
}

// The files are written without forced writes: the engine then leaves
// its page writes to the system instead of waiting for the disk on each,
// and a build that fails throws the files away anyway. A finished database
// gets forced writes back, as every profile has them (the engine keeps the
// flag in the database, and the backup carries it into every profile
// restored from it).
void OpenUnforced(TIBCConnection &connection, const QString &database)
{
    connection.SetDatabase(database);
    connection.SetUsername(QLatin1String(kUser));
    connection.SetForcedWrites(false);
}

void ForceWrites(const QString &database)
{
    TIBCConnection connection;
    connection.SetDatabase(database);
    connection.SetUsername(QLatin1String(kUser));
    connection.SetForcedWrites(true);
    connection.Connect();
    connection.Disconnect();
}

void Publish(const QString &fileName)
{
    RemoveFile(fileName);
    if (!QFile::rename(Building(fileName), fileName))
        Fail(QStringLiteral("%1: cannot be written").arg(fileName));
}

} // namespace

QStringList TemplateBuilder::TemplateScripts(const QString &scriptsDir)
{
    const QDir dir(scriptsDir);
    QStringList scripts;
    for (const QString &name : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name))
        scripts << dir.filePath(name);
    if (scripts.isEmpty())
        Fail(QStringLiteral("%1: holds no scripts").arg(scriptsDir));
    return scripts;
}

void TemplateBuilder::RunScript(TIBCConnection &connection, const QString &fileName,
                                const QMap<QString, QString> &variables)
{
    QString text = ReadText(fileName);
    for (auto it = variables.cbegin(); it != variables.cend(); ++it)
        text.replace(QLatin1Char('@') + it.key() + QLatin1Char('@'), it.value());

    TIBCScript script(connection);
    script.SetSQL(text);
    script.SetBreakOnError(true);
    if (script.Execute())
        return;
    const QList<TIBCScriptError> &errors = script.Errors();
    if (errors.isEmpty())
        Fail(QStringLiteral("%1: failed").arg(fileName));
    const TIBCScriptError &error = errors.first();
    Fail(QStringLiteral("%1:%2: %3").arg(fileName).arg(error.Line).arg(error.Message));
}

void TemplateBuilder::Build(const Options &options)
{
    const QDir home(options.Home);
    for (const char *folder : {"Template", "Data"}) {
        if (!home.mkpath(QLatin1String(folder)))
            Fail(QStringLiteral("%1: cannot be created").arg(home.filePath(QLatin1String(folder))));
    }
    const QString templateFile = home.filePath(QStringLiteral("Template/Template.wdb"));
    const QString backupFile = home.filePath(QStringLiteral("Template/Profile.Wbk"));
    const QString demoFile = home.filePath(QStringLiteral("Data/Demo.WDB"));
    const QStringList scripts = TemplateScripts(options.ScriptsDir);

    for (const QString &file : {templateFile, backupFile, demoFile})
        RemoveFile(Building(file));

    try {
        // The template: an empty profile made by the scripts.
        {
            TIBCConnection connection;
            OpenUnforced(connection, Building(templateFile));
            connection.CreateDatabase(kPageSize, QLatin1String(kCharSet));
            for (const QString &script : scripts)
                RunScript(connection, script, options.Variables);
            connection.Disconnect();
            ForceWrites(Building(templateFile));
        }

        // The creation template: a backup of that empty profile.
        {
            TIBCBackupService backup;
            backup.SetUsername(QLatin1String(kUser));
            backup.SetDatabase(Building(templateFile));
            backup.SetBackupFile(Building(backupFile));
            backup.Execute();
        }

        // The demo profile: made as a new profile is made, from the backup,
        // then filled with the demo company.
        {
            TIBCRestoreService restore;
            restore.SetUsername(QLatin1String(kUser));
            restore.SetDatabase(Building(demoFile));
            restore.SetBackupFile(Building(backupFile));
            restore.SetPageSize(kPageSize);
            restore.SetReplace(true);
            restore.Execute();

            TIBCConnection connection;
            OpenUnforced(connection, Building(demoFile));
            connection.Connect();
            RunScript(connection, options.DemoScript, options.Variables);
            connection.Disconnect();
            ForceWrites(Building(demoFile));
        }
    } catch (const EIBCError &error) {
        for (const QString &file : {templateFile, backupFile, demoFile})
            QFile::remove(Building(file));
        Fail(error.Message());
    } catch (...) {
        for (const QString &file : {templateFile, backupFile, demoFile})
            QFile::remove(Building(file));
        throw;
    }

    Publish(templateFile);
    Publish(backupFile);
    Publish(demoFile);
}
