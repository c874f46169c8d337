#include "dbcIbExParser.h"

#include "dbcCompObj.h"
#include "dbcComp_Prc.h"
#include "dbcComp_Tbl.h"
#include "dbcComp_Trg.h"
#include "dbcComp_Viw.h"
#include "dbcCustomSQLExec.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

namespace {

// The project's own scripts, in the order the template is built from.
QStringList TemplateScripts()
{
    QStringList files;
    const QDir scripts(QStringLiteral(DBC_TEMPLATE_DIR "/Scripts"));
    for (const QString &f : scripts.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name))
        files << scripts.filePath(f);
    files << QStringLiteral(DBC_TEMPLATE_DIR "/Demo/Demo.sql");
    return files;
}

QStringList ReadLines(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QStringLiteral("\n"));
}

// Every message of a parse as "script:line:col: text".
QStringList Messages(TCustomParser &parser)
{
    QStringList out;
    for (int i = 0; i < parser.MsgManager().Count(); ++i) {
        const TMsgData &m = parser.MsgManager().Msg(i);
        out << QStringLiteral("%1:%2:%3: %4").arg(QFileInfo(m.ScriptName).fileName()).arg(m.PosY).arg(m.PosX).arg(m.Text);
    }
    return out;
}

TEST(dbcIbExParserTest, EveryTemplateScriptParsesCleanly)
{
    TObjs model;
    model.SetDatabaseType(dbInterBase);
    TIbExParser parser(&model);
    parser.IBServerOptions()->SetServerVersion(st_FireBird_2x);
    parser.OnErrorMessage = [](QObject *, const QString &) {};
    QStringList all;
    for (const QString &file : TemplateScripts()) {
        parser.ScriptName = file;
        parser.MsgManager().Clear();
        parser.SetTermStr(QStringLiteral(";"));
        parser.ParseScript(ReadLines(file), &model);
        all << Messages(parser);
    }
    EXPECT_TRUE(all.isEmpty()) << all.mid(0, 40).join(u'\n').toStdString() << "\n(" << all.size() << " messages)";
}

} // namespace
