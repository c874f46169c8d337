// qzDBTool: the database creator tools for release builds.
//
//   qzDBTool [--home DIR] encrypt DATABASE
//   qzDBTool [--home DIR] export-styles DATABASE FOLDER
//   qzDBTool [--home DIR] import-styles DATABASE FOLDER
//   qzDBTool [--home DIR] prepare-demo [FOLDER]
//   qzDBTool [--home DIR] init-demo
//   qzDBTool [--home DIR] init-client-config FOLDER
//
// Relative database files and folders are taken from the home folder. The
// style commands read the action list "actionlist.ini" of the working
// folder. Exit code 0 on success, 1 when the work failed (the message on
// the standard error), 2 for a wrong command line.

#include "qzDBCreator.h"
#include "qzDBCryptor.h"
#include "qzExceptions.h"
#include "qzHomeFolder.h"

#include "IBCEngine.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>

#include <cstdio>
#include <tuple>

namespace {

const char kUsage[] =
    "usage: qzDBTool [--home DIR] COMMAND ...\n"
    "  encrypt DATABASE                hide the procedure sources of a database\n"
    "  export-styles DATABASE FOLDER   write the standard print styles as FOLDER/<action>.rpt\n"
    "  import-styles DATABASE FOLDER   read them back (actions from ./actionlist.ini)\n"
    "  prepare-demo [FOLDER]           make FOLDER/Demo.WDB from FOLDER/Nolvo.FDB (FOLDER: Template)\n"
    "  init-demo                       let Config/Profiles.xml list Nolvo and the demo profile\n"
    "  init-client-config FOLDER       make the demo profile the client's profile\n";

int usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

void run(const QStringList &args)
{
    const QString &command = args.at(0);
    if (command == QLatin1String("encrypt")) {
        const QString file = TqzDBCreator::GetFullPath(args.at(1));
        if (!QFileInfo::exists(file))
            throw EqzError(QStringLiteral("找不到数据库文件：%1").arg(file));
        TqzDBCreator creator;
        creator.SetDBFileName(file);
        creator.Execute();
    } else if (command == QLatin1String("export-styles")) {
        TqzDBCreator::ExportStyles(args.at(1), args.at(2));
    } else if (command == QLatin1String("import-styles")) {
        TqzDBCreator::ImportStyles(args.at(1), args.at(2));
    } else if (command == QLatin1String("prepare-demo")) {
        TqzDemoDBCreator creator;
        if (args.size() > 1)
            creator.SetDBFolder(TqzDBCreator::GetFullPath(args.at(1)));
        creator.Execute();
    } else if (command == QLatin1String("init-demo")) {
        InitDemoDB();
    } else if (command == QLatin1String("init-client-config")) {
        TqzDemoDBCreator::InitClientConfig(args.at(1));
    }
}

// The number of arguments each command takes after its name: least, most.
bool argumentsFit(const QStringList &args)
{
    static const QList<std::tuple<QString, int, int>> commands = {
        {QStringLiteral("encrypt"), 1, 1},       {QStringLiteral("export-styles"), 2, 2},
        {QStringLiteral("import-styles"), 2, 2}, {QStringLiteral("prepare-demo"), 0, 1},
        {QStringLiteral("init-demo"), 0, 0},     {QStringLiteral("init-client-config"), 1, 1},
    };
    if (args.isEmpty())
        return false;
    for (const auto &[name, least, most] : commands) {
        if (name == args.at(0))
            return args.size() - 1 >= least && args.size() - 1 <= most;
    }
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    // The databases close and the engine shuts down when main() ends.
    TIBCEngine::Guard engine;
    QCoreApplication app(argc, argv);
    QStringList args;
    try {
        args = SetHomeFolderFromArguments(QCoreApplication::arguments());
    } catch (const EqzError &e) {
        std::fprintf(stderr, "qzDBTool: %s\n", e.what());
        return usage();
    }
    args.removeFirst();
    if (!argumentsFit(args))
        return usage();
    try {
        run(args);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "qzDBTool: %s\n", e.what());
        return 1;
    }
    return 0;
}
