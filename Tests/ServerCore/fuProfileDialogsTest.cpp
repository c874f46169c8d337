// The profile dialogs, offscreen, on the real profile list and manager in a
// temporary home: what each refuses, and the profiles made with what they
// accept.

#include "DialogTestSupport.h"
#include "ProfilesEnvironment.h"

#include "fuProfileDialogs.h"
#include "qzProfileManager.h"
#include "qzServerObject.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QRadioButton>

using namespace DialogTest;
using namespace ProfilesTest;

namespace {

// What clicking OK did: the message box that showed (empty texts when none
// did) and whether the dialog closed with OK.
struct Outcome
{
    QString text, title;
    bool accepted = false;
};

// Works for dialogs that offer btnOK. The result is read from the dialog after the click, so the
// dialog need not have been run with exec.
template <class D>
Outcome clickOK(D &dialog)
{
    // The tests click OK repeatedly on one dialog. Without the reset, a refusal after an accepted
    // click would still read as Accepted.
    dialog.setResult(QDialog::Rejected);
    Box box;
    // The watcher has to be in place before the click, because the box shows while the click is
    // being handled. It is optional since accepted input shows no box.
    Waiter *wait = CatchBox(box, Need::Optional);
    dialog.btnOK()->click();
    // When no box came, the waiter would still be waiting and could take a box meant for a later
    // step.
    wait->Cancel();
    return {box.Text, box.Title, dialog.result() == QDialog::Accepted};
}

class ProfileDialogs : public ProfilesFixture
{
protected:
    ModalGuard guard;

    // A profile listed with an existing database file.
    QString listWithFile(const QString &name)
    {
        const QString file = HomeFile(QStringLiteral("Data/") + name + QStringLiteral(".wdb"));
        // The content is no real database; these entries only need a file that exists.
        WriteFile(file, "database");
        List().AddProfile(std::make_shared<TqzProfile>(name, file, QStringLiteral("SYSDBA"), QString()));
        return file;
    }
};

} // namespace

// Each refused case breaks one check, and the second breaks two to show which is reported first:
// the database name is blank and the remote server is empty, and the message is about the database
// name.
TEST_F(ProfileDialogs, AttachChecksNameFileServerAndFreeNameInThatOrder)
{
    const QString file = listWithFile(QStringLiteral("Shop"));
    // Listed, but its file is gone: the name counts as free.
    List().AddProfile(std::make_shared<TqzProfile>(QStringLiteral("Gone"), HomeFile(QStringLiteral("Data/gone.wdb")),
                                                   QStringLiteral("SYSDBA"), QString()));
    const QString taken = QStringLiteral("您输入的账套名已经存在，请重新输入！");
    // An empty refusal means the dialog must accept. "SHOP" collides with the listed "Shop", so
    // case makes no difference to a taken name. The last case has blanks around the name and a
    // remote path that was never made in this test, and both pass.
    const struct
    {
        QString name, file;
        bool remote;
        QString server, refusal;
    } cases[] = {
        {QStringLiteral("  "), file, false, QString(), QStringLiteral("请输入账套名！")},
        {QStringLiteral("新账套"), QStringLiteral(" "), true, QString(), QStringLiteral("请输入数据库名！")},
        {QStringLiteral("新账套"), file, true, QStringLiteral(" "), QStringLiteral("远程服务器账套请输入服务器名称！")},
        {QStringLiteral("SHOP"), file, true, QStringLiteral("db1"), taken},
        {QStringLiteral("Gone"), file, false, QString(), QString()},
        {QStringLiteral(" 新账套 "), QStringLiteral("/srv/profiles/new.wdb"), true, QStringLiteral("db1"), QString()},
    };
    for (const auto &c : cases) {
        // A new dialog for each case, so no radio button or text is left over from the case
        // before.
        TfmAttachProfile dialog;
        dialog.edProfileName()->setText(c.name);
        dialog.edDBName()->setText(c.file);
        (c.remote ? dialog.rbRemote() : dialog.rbLocal())->setChecked(true);
        dialog.edServer()->setText(c.server);
        const Outcome outcome = clickOK(dialog);
        EXPECT_EQ(outcome.text, c.refusal) << c.name.toStdString();
        // Outcome leaves the title empty when no box showed, so accepted cases expect an empty
        // title too.
        EXPECT_EQ(outcome.title, c.refusal.isEmpty() ? QString() : QStringLiteral("提示"));
        EXPECT_EQ(outcome.accepted, c.refusal.isEmpty()) << c.name.toStdString();
    }
}

// Follows the two radio buttons in both directions: the server field and the login fields change
// together, and going back to local must undo all that going to remote did.
TEST_F(ProfileDialogs, AttachEnablesTheServerOnlyForARemoteDatabase)
{
    TfmAttachProfile dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("附加账套"));
    EXPECT_TRUE(dialog.rbLocal()->isChecked());
    EXPECT_FALSE(dialog.edServer()->isEnabled());
    EXPECT_TRUE(dialog.edUserName()->isHidden());
    // The login is filled in even while its field is hidden, so a local profile has a user name
    // without asking for one.
    EXPECT_EQ(dialog.edUserName()->text(), QStringLiteral("SYSDBA"));
    EXPECT_EQ(dialog.edPassword()->echoMode(), QLineEdit::Password);
    dialog.rbRemote()->setChecked(true);
    EXPECT_TRUE(dialog.edServer()->isEnabled());
    EXPECT_EQ(dialog.edServer()->palette().color(QPalette::Base), QColor(Qt::white));
    // The server's own login.
    EXPECT_FALSE(dialog.edUserName()->isHidden());
    EXPECT_FALSE(dialog.edPassword()->isHidden());
    dialog.rbLocal()->setChecked(true);
    EXPECT_TRUE(dialog.edUserName()->isHidden());
    EXPECT_TRUE(dialog.edPassword()->isHidden());
    EXPECT_FALSE(dialog.edServer()->isEnabled());
    // The disabled field takes the button colour of the dialog's palette as its background, in
    // place of the white it has when enabled.
    EXPECT_EQ(dialog.edServer()->palette().color(QPalette::Base), dialog.palette().color(QPalette::Button));
}

TEST_F(ProfileDialogs, ANameEnteredForANewProfileCreatesItInTheHome)
{
    // The entry that "shop" runs into below; the difference in case must not make the name free.
    listWithFile(QStringLiteral("Shop"));
    TfmInputProfile dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("输入账套名称"));
    // Both refusals are tried on the same dialog, which stays usable after each and is then given
    // a good name.
    for (const auto &[name, refusal] : {std::pair{QStringLiteral(" "), QStringLiteral("请输入正确账套名称！")},
                                        std::pair{QStringLiteral("shop"), QStringLiteral("您输入的账套名已经存在，请重新输入！")}}) {
        dialog.edProfileName()->setText(name);
        const Outcome outcome = clickOK(dialog);
        EXPECT_EQ(outcome.text, refusal);
        EXPECT_EQ(outcome.title, QStringLiteral("提示"));
        EXPECT_FALSE(outcome.accepted);
    }

    dialog.edProfileName()->setText(QStringLiteral(" 测试账套 "));
    // ASSERT, because creating a profile from a refused name would make the checks after it
    // pointless.
    ASSERT_TRUE(clickOK(dialog).accepted);
    // What the server window does with the name.
    ServerObject().CreateProfile(dialog.edProfileName()->text().trimmed(), false);

    // The file name is built from the first pinyin letters of the profile name: ce, shi, zhang,
    // tao give CSZT.
    const QString file = HomeFile(QStringLiteral("Data/CSZT.wdb"));
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_TRUE(ServerObject().ProfileExists(QStringLiteral("测试账套")));
    EXPECT_TRUE(QString::fromUtf8(ReadFile(HomeFile(QStringLiteral("Config/Profiles.xml")))).contains(QStringLiteral("测试账套")));
    // The name is taken now.
    EXPECT_EQ(clickOK(dialog).text, QStringLiteral("您输入的账套名已经存在，请重新输入！"));
}

// One dialog goes through all cases, and its fields are used again after the loop, so the accepted
// local profile has to stay the last case.
TEST_F(ProfileDialogs, CreateChecksTheFileThenTheFieldsAndListsTheProfile)
{
    // A real database under the home, because the version of the listed profile is read from it at
    // the end.
    CopyFile(BinFile(QStringLiteral("Data/Demo.WDB")), HomeFile(QStringLiteral("Data/company.wdb")));
    const QString fileMissing = QStringLiteral("指定的账套文件不存在！");
    const QString fieldsMissing = QStringLiteral("请输入账套名，数据库名和登录名！");
    // The second case leaves every field blank and still gets the file message, so the file is
    // checked before the fields. The last one gives a relative path with blanks around it; it is
    // trimmed and found under the home, where the copy was put.
    const struct
    {
        QString name, file, user, error;
    } cases[] = {
        {QStringLiteral("公司账套"), QStringLiteral("Data/none.wdb"), QStringLiteral("SYSDBA"), fileMissing},
        {QString(), QStringLiteral(" "), QString(), fileMissing},
        {QStringLiteral(" "), QStringLiteral("Data/company.wdb"), QStringLiteral("SYSDBA"), fieldsMissing},
        {QStringLiteral("公司账套"), HomeFile(QStringLiteral("Data/company.wdb")), QStringLiteral(" "), fieldsMissing},
        // A database on a Firebird server is no file to look for here.
        {QStringLiteral("服务器账套"), QStringLiteral("db.example/3051:/srv/qz/company.wdb"), QStringLiteral("SYSDBA"),
         QString()},
        {QStringLiteral("公司账套"), QStringLiteral(" Data/company.wdb "), QStringLiteral("SYSDBA"), QString()},
    };
    TfmCreateProfile dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("创建账套"));
    EXPECT_EQ(dialog.edUserName()->text(), QStringLiteral("SYSDBA"));
    EXPECT_TRUE(dialog.edUserName()->isHidden());
    EXPECT_TRUE(dialog.edPassword()->isHidden());
    EXPECT_TRUE(dialog.btnTestConnection()->isHidden());
    for (const auto &c : cases) {
        dialog.edProfileName()->setText(c.name);
        dialog.edDBName()->setText(c.file);
        dialog.edUserName()->setText(c.user);
        // The box may hold more than the raised message, so only its start is compared. Every
        // string starts with an empty one, so the second half of the check is what catches an
        // unexpected box in the accepted cases.
        const Outcome outcome = clickOK(dialog);
        // Shown as the program shows a raised error.
        EXPECT_TRUE(outcome.text.startsWith(c.error) && outcome.text.isEmpty() == c.error.isEmpty())
            << outcome.text.toStdString();
        EXPECT_EQ(outcome.accepted, c.error.isEmpty());
    }

    // What the server window does with the fields.
    ServerObject().AddProfile(dialog.edProfileName()->text().trimmed(), dialog.edDBName()->text().trimmed(),
                              dialog.edUserName()->text().trimmed(), dialog.edPassword()->text());
    EXPECT_TRUE(ServerObject().ProfileExists(QStringLiteral("公司账套")));
    // The entry leads to a database that can be opened, not just to a name in the list.
    EXPECT_FALSE(ServerObject().GetProfileVersion(QStringLiteral("公司账套")).isEmpty());
    EXPECT_TRUE(QString::fromUtf8(ReadFile(HomeFile(QStringLiteral("Config/Profiles.xml")))).contains(QStringLiteral("公司账套")));
}

TEST_F(ProfileDialogs, BrowsingStartsInTheFolderOfTheTextAndTakesTheChoice)
{
    const QString chosen = WriteFile(HomeFile(QStringLiteral("Data/other.wdb")), "database");
    TfmCreateProfile create;
    // The file does not exist but its folder does, and that is enough for the browser to start
    // there.
    create.edDBName()->setText(HomeFile(QStringLiteral("Data/missing.wdb")));
    // The handler must be registered before the click, which does not return until the browser has
    // closed. The handler therefore both checks the browser and closes it with a choice.
    WhenShown<QFileDialog>([&](QFileDialog *browser) {
        EXPECT_EQ(browser->windowTitle(), QStringLiteral("打开"));
        EXPECT_EQ(browser->directory().absolutePath(), HomeFile(QStringLiteral("Data")));
        // The system's patterns, read without regard to case.
        EXPECT_EQ(browser->nameFilters(),
                  (QStringList{QStringLiteral("账套数据库文件(*.WDB) (*.WDB *.wdb)"), QStringLiteral("所有文件(*.*) (*)")}));
        Choose(browser, chosen);
    });
    create.btnBrowse()->click();
    EXPECT_EQ(create.edDBName()->text(), chosen);

    // A backup file: in the data folder when the text names no folder that
    // exists; a name without an extension becomes a backup file.
    QDir().mkpath(HomeFile(QStringLiteral("Backups")));
    TfmInputBackupFile backup;
    EXPECT_EQ(backup.windowTitle(), QStringLiteral("备份文件位置"));
    // Here the folder itself is missing, so the browser falls back to the data folder.
    backup.edFileName()->setText(HomeFile(QStringLiteral("NoFolder/x.WBK")));
    WhenShown<QFileDialog>([&](QFileDialog *browser) {
        EXPECT_EQ(browser->windowTitle(), QStringLiteral("保存"));
        EXPECT_EQ(browser->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(browser->directory().absolutePath(), HomeFile(QStringLiteral("Data")));
        EXPECT_EQ(browser->nameFilters().constFirst(), QStringLiteral("账套备份文件(*.WBK) (*.WBK *.wbk)"));
        // The name is given without an extension; the field must then read Backups/mine.WBK.
        Choose(browser, HomeFile(QStringLiteral("Backups/mine")));
    });
    backup.btnBrowse()->click();
    EXPECT_EQ(backup.edFileName()->text(), HomeFile(QStringLiteral("Backups/mine.WBK")));
    EXPECT_TRUE(clickOK(backup).accepted);
}
