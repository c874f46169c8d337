#pragma once
// The program's home folder: where "Config/", "Data/" and "Template/" live.
// It is the folder given by the command line's "--home DIR", else the one
// named by the environment variable QZ_HOME, else the executable's folder.
// Every path the system builds under Config, Data or Template goes through
// HomeFilePath.

#include <QtCore/QString>
#include <QtCore/QStringList>

// The home folder, absolute, without a trailing separator.
QString HomeFolder();

// Makes a folder the home folder for the rest of the run (an empty text goes
// back to QZ_HOME or the executable's folder). Tests give a temporary one.
void SetHomeFolder(const QString &folder);

// Takes "--home DIR" or "--home=DIR" from program arguments and makes DIR the
// home folder; answers the arguments without it. Raises
// "命令行参数--home缺少文件夹！" when DIR is missing.
QStringList SetHomeFolderFromArguments(const QStringList &arguments);

// A path under the home folder ("Config/qzServer.xml"). When a file or
// folder of that name exists with another letter case ("Template.WDB" for
// "Template.wdb"), the existing one is answered; otherwise the path as
// spelled.
QString HomeFilePath(const QString &relative);
