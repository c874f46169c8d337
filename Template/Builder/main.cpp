// qzTemplateBuilder: builds Template/Template.wdb, Template/Profile.Wbk and
// Data/Demo.WDB under a home folder from the template's SQL scripts.
//
//   qzTemplateBuilder --scripts DIR --demo FILE --home DIR [--version TEXT | --version-file FILE]
//
// The version stamped into the profiles is the text given, or the first
// line of the file (what the build writes, cmake/QzTemplateVersion.cmake),
// or the programs' version.

#include "TemplateBuilder.h"

#include "IBCEngine.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QCommandLineParser>
#include <QtCore/QFile>

#include <cstdio>

int main(int argc, char *argv[])
{
    // The databases close and the engine shuts down when main() ends.
    TIBCEngine::Guard engine;
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Builds the profile template and the demo profile."));
    parser.addHelpOption();
    const QCommandLineOption scripts(QStringLiteral("scripts"), QStringLiteral("Folder of the template's scripts."), QStringLiteral("dir"));
    const QCommandLineOption demo(QStringLiteral("demo"), QStringLiteral("The demo company's script."), QStringLiteral("file"));
    const QCommandLineOption home(QStringLiteral("home"), QStringLiteral("Program folder that receives Template/ and Data/."), QStringLiteral("dir"));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Profile version stamped into the template."), QStringLiteral("text"), QString::fromLatin1(QZ_VERSION_TEXT));
    const QCommandLineOption versionFile(QStringLiteral("version-file"), QStringLiteral("File whose first line is the profile version."), QStringLiteral("file"));
    parser.addOptions({scripts, demo, home, version, versionFile});
    parser.process(app);
    if (!parser.isSet(scripts) || !parser.isSet(demo) || !parser.isSet(home)) {
        std::fprintf(stderr, "qzTemplateBuilder: --scripts, --demo and --home are needed\n");
        return 2;
    }

    TemplateBuilder::Options options;
    options.ScriptsDir = parser.value(scripts);
    options.DemoScript = parser.value(demo);
    options.Home = parser.value(home);
    QString profileVersion = parser.value(version);
    if (parser.isSet(versionFile)) {
        QFile file(parser.value(versionFile));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "qzTemplateBuilder: cannot read %s\n", qPrintable(file.fileName()));
            return 2;
        }
        profileVersion = QString::fromUtf8(file.readLine()).trimmed();
        if (profileVersion.isEmpty()) {
            std::fprintf(stderr, "qzTemplateBuilder: %s names no version\n", qPrintable(file.fileName()));
            return 2;
        }
    }
    options.Variables.insert(QStringLiteral("PROFILE_VERSION"), profileVersion);
    try {
        TemplateBuilder::Build(options);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "qzTemplateBuilder: %s\n", error.what());
        return 1;
    }
    return 0;
}
