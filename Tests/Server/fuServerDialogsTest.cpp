// The settings and profile dialogs of the server framework, offscreen, over
// the server object of the test program.

#include "ModalAnswers.h"
#include "ServerEnvironment.h"

#include "fuProfileDialogs.h"
#include "fuSetup.h"
#include "qzDateTime.h"
#include "qzServerObject.h"

#include <QtCore/QDir>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTabWidget>

namespace {

// Drives the dialogs as a user would: each test fills in fields, calls accept() and then looks at
// the dialog result, the texts of the message boxes or the server object behind the dialog.
// SetUp() runs before each test and puts the profile list and the backup settings of the shared
// server object into a known state, so settings stored by one test do not reach the next. A
// refusal opens a modal message box, so a ModalAnswers with one scripted button per expected box
// has to exist before accept() is called.
class ServerDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        demo = ServerTest::CopyDemoProfile(QStringLiteral("DialogsDemo.WDB"));
        // Several names share the one demo file, since the dialogs are tested on names and paths.
        // The entry pointing to None.WDB stands for a listed profile without a file, and the last
        // name carries a comma and quotes to test how name lists are stored.
        ServerTest::ListProfiles({{QStringLiteral("演示账套"), demo},
                                  {QStringLiteral("Nolvo"), demo},
                                  {QStringLiteral("缺失账套"), QDir(ServerTest::Home()).filePath(u"Data/None.WDB"_qs)},
                                  {QStringLiteral("分店, \"二\""), demo}});
        TqzServerObject &server = ServerObject();
        server.SetAutoBackup(true);
        server.SetBackupTimeType(1);
        server.SetBackupWeek(4);
        server.SetBackupDay(0);
        server.SetBackupProfiles(QStringLiteral("演示账套"));
        server.SetBackupPath(ServerTest::Home());
        // A moment before 1 January of the current year, which the setup dialog is expected to
        // show as 无 (none) and not as a date.
        server.SetLastBackupTime(EncodeDateTime(QDate::currentDate().year(), 1, 1, 0, 0, 0) - 1);
    }
    QString demo;
};

TEST_F(ServerDialogs, SetupShowsTheBackupSettingsAndStoresThem)
{
    TfmSetup dialog;
    // Weekly on Friday: the day box keeps it though it stays hidden.
    EXPECT_EQ(dialog.cbTimeType()->currentIndex(), 1);
    EXPECT_TRUE(dialog.cbDay()->isHidden());
    EXPECT_EQ(dialog.cbDay()->currentText(), QStringLiteral("星期五"));
    EXPECT_EQ(dialog.lbLastBackupTime()->text(), QStringLiteral("最后备份时间：无"));
    QStringList listed, checked;
    // Collects the shown names and the ticked ones separately: every listed profile appears, but
    // the tick comes from the stored backup list.
    for (int i = 0; i < dialog.clbProfileList()->count(); ++i) {
        listed << dialog.clbProfileList()->item(i)->text();
        if (dialog.clbProfileList()->item(i)->checkState() == Qt::Checked)
            checked << listed.last();
    }
    EXPECT_EQ(listed, (QStringList{"演示账套", "缺失账套", "分店, \"二\""}));
    EXPECT_EQ(checked, QStringList{"演示账套"});

    // Row 2 is the name with the comma and the quotes. It comes back as one entry below only if
    // storing keeps its comma apart from the separators of the list.
    dialog.clbProfileList()->item(2)->setCheckState(Qt::Checked);
    dialog.SetHTTPPort(7433);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Neither value was touched in the dialog, so accept() must write back the week day 4 and the
    // month day 0 it was loaded with.
    EXPECT_EQ(ServerObject().BackupWeek(), 4);
    EXPECT_EQ(ServerObject().BackupDay(), 0);
    QStringList stored;
    ServerObject().GetAutoBackupProfileList(stored);
    EXPECT_EQ(stored, (QStringList{"演示账套", "分店, \"二\""}));
}

TEST_F(ServerDialogs, SetupRefusesAnEmptyPortAndAMissingBackupFolder)
{
    TfmSetup dialog;
    // An empty HTTP port gets the same message as a port equal to the TCP one.
    dialog.edHTTPPort()->clear();
    {
        ModalAnswers answers({ModalAnswers::Button(0)});
        dialog.accept();
        EXPECT_EQ(answers.texts, QStringList{QStringLiteral("TCP和HTTP监听端口不能设为一样的值！")});
    }
    EXPECT_NE(dialog.result(), QDialog::Accepted);

    // A usable port gets accept() past the port check, so that the folder check is what refuses
    // next.
    dialog.SetHTTPPort(7333);
    dialog.edBackupPath()->setText(QDir(ServerTest::Home()).filePath(QStringLiteral("无此文件夹")));
    {
        ModalAnswers answers({ModalAnswers::Button(0)});
        dialog.accept();
        EXPECT_EQ(answers.texts, QStringList{QStringLiteral("您输入的备份文件路径不存在，请重新输入！")});
    }
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    // The refusal also leaves page 1 in front, and the server keeps its old path because nothing
    // was stored.
    EXPECT_EQ(dialog.PageControl()->currentIndex(), 1);
    EXPECT_EQ(ServerObject().BackupPath(), ServerTest::Home());
}

TEST_F(ServerDialogs, ProfileNamesMustBeGivenAndFree)
{
    const struct
    {
        QString name;
        QString refusal; // empty: accepted
    } cases[] = {
        {QStringLiteral("  "), QStringLiteral("请输入正确账套名称！")},
        {QStringLiteral("演示账套"), QStringLiteral("您输入的账套名已经存在，请重新输入！")},
        // A listed profile whose file is missing leaves its name free.
        {QStringLiteral("缺失账套"), QString()},
        {QStringLiteral("新账套"), QString()},
    };
    // Both dialogs get the same name and must judge it alike. The attach dialog also gets an
    // existing database file, so that the name alone decides.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        TfmInputProfile input;
        input.edProfileName()->setText(c.name);
        TfmAttachProfile attach;
        attach.edProfileName()->setText(c.name);
        attach.edDBName()->setText(demo);
        // A refused name opens one box in each of the two dialogs, hence two answers; an accepted
        // name must open none.
        ModalAnswers answers(c.refusal.isEmpty() ? QList<ModalAnswers::Answer>{}
                                                 : QList<ModalAnswers::Answer>{ModalAnswers::Button(0),
                                                                               ModalAnswers::Button(0)});
        input.accept();
        attach.accept();
        EXPECT_EQ(input.result() == QDialog::Accepted, c.refusal.isEmpty());
        if (!c.refusal.isEmpty()) {
            // The input dialog is accepted first, so the first text is its message.
            EXPECT_EQ(answers.texts.first(), c.refusal);
        }
    }
}

TEST_F(ServerDialogs, AttachingARemoteDatabaseNeedsItsServer)
{
    TfmAttachProfile attach;
    // A new attach dialog starts as local, where a server name has no use; the remote choice
    // enables the field.
    EXPECT_FALSE(attach.edServer()->isEnabled());
    attach.rbRemote()->setChecked(true);
    EXPECT_TRUE(attach.edServer()->isEnabled());
    attach.edProfileName()->setText(QStringLiteral("远程账套"));
    attach.edDBName()->setText(QStringLiteral("/srv/qz/Data/Remote.WDB"));
    ModalAnswers answers({ModalAnswers::Button(0)});
    attach.accept();
    EXPECT_EQ(answers.texts, QStringList{QStringLiteral("远程服务器账套请输入服务器名称！")});
    EXPECT_NE(attach.result(), QDialog::Accepted);
}

TEST_F(ServerDialogs, EditedProfileNeedsAnExistingFile)
{
    TfmCreateProfile edit;
    edit.edProfileName()->setText(QStringLiteral("演示账套"));
    edit.edDBName()->setText(QDir(ServerTest::Home()).filePath(QStringLiteral("Data/None.WDB")));
    {
        ModalAnswers answers({ModalAnswers::Button(0)});
        edit.accept();
        EXPECT_EQ(answers.texts, QStringList{QStringLiteral("指定的账套文件不存在！")});
    }
    // Only the path changes between the two attempts, so the missing file was the cause of the
    // refusal. The name is already listed, yet this dialog takes it, unlike the input and attach
    // dialogs.
    edit.edDBName()->setText(demo);
    edit.accept();
    EXPECT_EQ(edit.result(), QDialog::Accepted);
}

} // namespace
