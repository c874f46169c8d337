// The server settings dialog, offscreen, on the server object's settings in
// a temporary home.

#include "DialogTestSupport.h"
#include "ProfilesEnvironment.h"

#include "fuSetup.h"
#include "qzServerObject.h"

#include <QtCore/QDir>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTimeEdit>

using namespace DialogTest;
using namespace ProfilesTest;

namespace {

// Sets the controls of the settings dialog and checks what reaches the server object in memory and
// what reaches its config file, two steps that can differ. Some tests build TfmSetup themselves;
// others let the server object's Setup open it and act from a WhenShown handler, which must be
// registered before that call. The fixture lists the profiles and makes the Backups folder, since
// OK refuses a backup path that does not exist. Tests that expect nothing to be saved call
// SaveConfig first and then compare the file's bytes.
QStringList itemsOf(const QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// The profiles the dialog lists, with "+" before the checked ones.
QStringList listed(const QListWidget *list)
{
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << (list->item(i)->checkState() == Qt::Checked ? QStringLiteral("+") : QString()) + list->item(i)->text();
    return names;
}

// The name must be listed and spelled exactly, because constFirst needs a list that is not empty.
void check(QListWidget *list, const QString &name)
{
    list->findItems(name, Qt::MatchExactly).constFirst()->setCheckState(Qt::Checked);
}

class Setup : public ProfilesFixture
{
protected:
    void SetUp() override
    {
        // The base comes first: HomeFile and the profile list below belong to the environment it
        // prepares.
        ProfilesFixture::SetUp();
        QDir().mkpath(HomeFile(QStringLiteral("Backups")));
        // Listed without database files: the dialog only shows their names.
        for (const char *name : {"账套一", "NOLVO", "账套 二", "账套三"})
            List().AddProfile(std::make_shared<TqzProfile>(QString::fromUtf8(name), QStringLiteral("none.wdb"),
                                                           QStringLiteral("SYSDBA"), QString()));
    }

    // The raw bytes of the file, so any write that changes a setting shows, whichever setting it
    // is.
    QByteArray savedSettings() const { return ReadFile(ServerObject().GetConfigFileName()); }

    ModalGuard guard;
};

} // namespace

TEST_F(Setup, LoadsTheSettingsIntoItsControls)
{
    TqzServerObject &server = ServerObject();
    server.SetBackupTimeType(1);
    // Weekdays count from 0 at Monday, so 3 is Thursday, the text expected in the day box below.
    server.SetBackupWeek(3);
    // 30 December 1899 is day zero of this date format, so the value is the time alone: 1:15 is 75
    // of 1440 minutes, about 0.052 of a day.
    server.SetBackupTime(EncodeDateTime(1899, 12, 30, 1, 15, 0));
    // A name with a space is stored in quotes. The stored order differs from the list's on
    // purpose: the dialog keeps the order of the list and only sets the check marks.
    server.SetBackupProfiles(QStringLiteral("账套三,\"账套 二\""));
    // The first day of the current year is the earliest date that still counts as a last backup.
    server.SetLastBackupTime(EncodeDateTime(QDate::currentDate().year(), 1, 1, 8, 30, 5));
    {
        // The dialog reads the settings when it is built, so this one gets its own scope and the
        // changed settings further down are shown by a second dialog.
        TfmSetup dialog;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("服务器参数设置"));
        EXPECT_EQ(dialog.PageControl()->currentIndex(), 0);
        EXPECT_EQ(dialog.PageControl()->tabText(0), QStringLiteral("网络设置"));
        EXPECT_EQ(dialog.PageControl()->tabText(1), QStringLiteral("备份设置"));
        EXPECT_TRUE(dialog.edTCPPort()->isHidden());
        // Four profiles are listed and three appear: "NOLVO" is left out.
        EXPECT_EQ(listed(dialog.clbProfileList()),
                  (QStringList{QStringLiteral("账套一"), QStringLiteral("+账套 二"), QStringLiteral("+账套三")}));
        EXPECT_EQ(dialog.edBackupPath()->text(), HomeFile(QStringLiteral("Backups")));
        EXPECT_EQ(itemsOf(dialog.cbTimeType()), (QStringList{QStringLiteral("天"), QStringLiteral("周"), QStringLiteral("月")}));
        EXPECT_EQ(dialog.cbTimeType()->currentIndex(), 1);
        // The weekday is chosen though the box stays hidden until the time
        // type changes.
        EXPECT_EQ(dialog.cbDay()->currentText(), QStringLiteral("星期四"));
        EXPECT_EQ(dialog.cbDay()->count(), 7);
        EXPECT_TRUE(dialog.cbDay()->isHidden());
        EXPECT_EQ(dialog.dtTime()->time(), QTime(1, 15, 0));
        EXPECT_EQ(dialog.lbLastBackupTime()->text(),
                  QStringLiteral("最后备份时间：%1-01-01 08:30:05").arg(QDate::currentDate().year()));
        EXPECT_TRUE(dialog.cbTimeType()->isEnabled());

        // Auto backup enables the time and the profiles exactly while checked.
        dialog.cbxAutoBackup()->click();
        for (QWidget *w : {dialog.pnlTime(), static_cast<QWidget *>(dialog.cbTimeType()),
                           static_cast<QWidget *>(dialog.dtTime()), static_cast<QWidget *>(dialog.clbProfileList())})
            EXPECT_FALSE(w->isEnabled());
        dialog.cbxAutoBackup()->click();
        EXPECT_TRUE(dialog.clbProfileList()->isEnabled());
    }

    // Before this year the last backup counts as none.
    server.SetLastBackupTime(EncodeDateTime(QDate::currentDate().year() - 1, 12, 31, 23, 0, 0));
    server.SetAutoBackup(false);
    TfmSetup dialog;
    EXPECT_EQ(dialog.lbLastBackupTime()->text(), QStringLiteral("最后备份时间：无"));
    EXPECT_FALSE(dialog.cbTimeType()->isEnabled());
}

TEST_F(Setup, RefusesAnEmptyPortOrTheHttpPortAndSavesItsFieldsIntoTheServerSettings)
{
    TqzServerObject &server = ServerObject();
    server.SetServerPort(7000);
    server.SetLogIt(false);
    server.SetBackupTimeType(1);
    server.SetBackupWeek(5);
    // Writes the starting values to the file, so that the bytes read next are what a refusal has
    // to leave untouched.
    server.SaveConfig();
    const QByteArray before = savedSettings();

    // Set inside the handler once both ports were turned down. It shows that the handler ran at
    // all; without it a dialog that never opened would skip those checks unnoticed.
    bool refused = false;
    WhenShown<TfmSetup>([&](TfmSetup *dialog) {
        EXPECT_EQ(dialog->edHTTPPort()->text(), QStringLiteral("7000"));
        EXPECT_FALSE(dialog->cbxLog()->isChecked());

        // No port, nor the HTTP port the server listens on.
        for (const QString &port : {QStringLiteral("  "), QStringLiteral("7332")}) {
            dialog->edHTTPPort()->setText(port);
            Box box;
            CatchBox(box);
            dialog->btnOK()->click();
            EXPECT_TRUE(box.Text.startsWith(QStringLiteral("TCP和HTTP监听端口不能设为一样的值！"))) << box.Text.toStdString();
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_EQ(savedSettings(), before);
        }
        refused = true;

        // The dialog that refused twice now takes good values; this OK closes it and lets Setup
        // return true.
        dialog->edHTTPPort()->setText(QStringLiteral("8123"));
        dialog->cbxLog()->setChecked(true);
        dialog->cbxAutoBackup()->setChecked(false);
        dialog->dtTime()->setTime(QTime(2, 30, 15));
        check(dialog->clbProfileList(), QStringLiteral("账套一"));
        check(dialog->clbProfileList(), QStringLiteral("账套 二"));
        dialog->btnOK()->click();
    });
    // Setup returns only after the dialog has closed, so the whole handler above runs inside this
    // call.
    ASSERT_TRUE(server.Setup());
    EXPECT_TRUE(refused);

    // What the file holds now.
    server.LoadDefault();
    server.LoadConfig();
    EXPECT_EQ(server.ServerPort(), 8123);
    EXPECT_TRUE(server.LogIt());
    EXPECT_FALSE(server.AutoBackup());
    EXPECT_EQ(server.BackupTimeType(), 1);
    EXPECT_EQ(server.BackupWeek(), 5); // the hidden weekday, as loaded
    EXPECT_EQ(server.BackupDay(), 0);
    EXPECT_EQ(DateTimeToQDateTime(server.BackupTime()).time(), QTime(2, 30, 15));
    // The checked names are joined in list order, and only the one with a space is quoted.
    EXPECT_EQ(server.BackupProfiles(), QStringLiteral("账套一,\"账套 二\""));
    EXPECT_EQ(server.BackupPath(), HomeFile(QStringLiteral("Backups")));

    // A port that is no number is the default one; Cancel changes nothing.
    WhenShown<TfmSetup>([](TfmSetup *dialog) {
        // "abc" is not refused as a blank is; it is replaced by 7333.
        dialog->edHTTPPort()->setText(QStringLiteral("abc"));
        dialog->btnOK()->click();
    });
    ASSERT_TRUE(server.Setup());
    EXPECT_EQ(server.ServerPort(), 7333);
    // Taken after the accepted change, so Cancel is compared with the state just saved.
    const QByteArray saved = savedSettings();
    WhenShown<TfmSetup>([](TfmSetup *dialog) {
        dialog->edHTTPPort()->setText(QStringLiteral("9000"));
        dialog->btnCancel()->click();
    });
    EXPECT_FALSE(server.Setup());
    EXPECT_EQ(server.ServerPort(), 7333);
    EXPECT_EQ(savedSettings(), saved);
}

TEST_F(Setup, ChangingTheTimeTypeFillsAndShowsTheDayBox)
{
    // The chosen index is stored under the setting its type uses, and the other setting is 0.
    // Index 14 of the month is "15日" and goes to BackupDay; index 6 of the week is Sunday and goes
    // to BackupWeek. Daily backups have no day, so both stay 0.
    const struct
    {
        int timeType;
        QStringList firstItems;
        int chosen, backupDay, backupWeek;
    } cases[] = {
        {2, {QStringLiteral("1日"), QStringLiteral("2日")}, 14, 14, 0},
        {1, {QStringLiteral("星期一"), QStringLiteral("星期二")}, 6, 0, 6},
        {0, {}, -1, 0, 0},
    };
    for (const auto &c : cases) {
        TfmSetup dialog;
        // OK refuses an empty port, so a dialog built directly needs one before it can be
        // accepted.
        dialog.SetHTTPPort(7333);
        // A combo box reports a change only when the index really changes. Moving to another type
        // first makes sure of that: for type 2 it goes to 0 and then to 2, for type 0 to 1 and
        // then to 0.
        dialog.cbTimeType()->setCurrentIndex((c.timeType + 1) % 3);
        dialog.cbTimeType()->setCurrentIndex(c.timeType);
        EXPECT_EQ(dialog.cbDay()->isHidden(), c.timeType == 0);
        if (c.timeType != 0) {
            EXPECT_EQ(itemsOf(dialog.cbDay()).mid(0, 2), c.firstItems);
            EXPECT_EQ(dialog.cbDay()->count(), c.timeType == 2 ? 31 : 7);
            EXPECT_EQ(dialog.cbDay()->itemText(dialog.cbDay()->count() - 1),
                      c.timeType == 2 ? QStringLiteral("31日") : QStringLiteral("星期日"));
            // A day is chosen as soon as the box shows.
            EXPECT_EQ(dialog.cbDay()->currentIndex(), 0);
            // A value other than the preselected 0, so the saved number shows that the choice was
            // read.
            dialog.cbDay()->setCurrentIndex(c.chosen);
        }
        dialog.btnOK()->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(ServerObject().BackupTimeType(), c.timeType);
        EXPECT_EQ(ServerObject().BackupDay(), c.backupDay);
        EXPECT_EQ(ServerObject().BackupWeek(), c.backupWeek);
    }
}

TEST_F(Setup, AMissingBackupFolderKeepsTheDialogOpenOnTheBackupPage)
{
    ServerObject().SaveConfig();
    const QByteArray before = savedSettings();
    TfmSetup dialog;
    // A valid port, so that the backup folder is the only thing left to refuse.
    dialog.SetHTTPPort(7333);
    dialog.edBackupPath()->setText(HomeFile(QStringLiteral("NoSuchFolder")));
    Box box;
    CatchBox(box);
    dialog.btnOK()->click();
    EXPECT_EQ(box.Text, QStringLiteral("您输入的备份文件路径不存在，请重新输入！"));
    EXPECT_EQ(box.Title, QStringLiteral("提示"));
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    // The dialog opens on page 0; the refusal turns to the page that holds the wrong field.
    EXPECT_EQ(dialog.PageControl()->currentIndex(), 1);
    EXPECT_EQ(savedSettings(), before);
}

TEST_F(Setup, AFolderChosenWithBrowseReachesTheServerObjectEvenOnCancel)
{
    const QString missing = HomeFile(QStringLiteral("Backups/Later"));
    const QString chosen = HomeFile(QStringLiteral("Chosen"));
    QDir().mkpath(chosen);
    // A folder that does not exist yet, saved to the file so that LoadConfig at the end has a
    // value to return to.
    ServerObject().SetBackupPath(missing);
    ServerObject().SaveConfig();

    TfmSetup dialog;
    WhenShown<QFileDialog>([&](QFileDialog *browser) {
        EXPECT_EQ(browser->windowTitle(), QStringLiteral("选择备份文件存放位置"));
        // The current folder was made so the browser can start there.
        EXPECT_EQ(browser->directory().absolutePath(), missing);
        Choose(browser, chosen);
    });
    // Runs the handler above and returns after the folder was chosen. The path goes to the server
    // object at this moment, not with OK.
    dialog.btnBrowse()->click();
    EXPECT_TRUE(QFileInfo(missing).isDir());
    EXPECT_EQ(dialog.edBackupPath()->text(), chosen);
    dialog.btnCancel()->click();

    EXPECT_EQ(ServerObject().BackupPath(), chosen);
    // Not saved until the settings are saved next.
    ServerObject().LoadConfig();
    EXPECT_EQ(ServerObject().BackupPath(), missing);
}
