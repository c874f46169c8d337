/*
 * Builds the server window's profile dialogs and the file choosers they open. Helpers shared by
 * the dialogs make the button row, the login edits and the file row, and resolve relative file
 * names against the home folder. OK runs the dialog's accept, and an override that finds a fault
 * in the input reports it and returns without calling QDialog::accept, which keeps the dialog open
 * with its texts. Loading the program also installs the profile manager's message handler.
 */
#include "fuProfileDialogs.h"

#include "IBCConnection.h"
#include "MessageDlg.h"
#include "qzExceptions.h"
#include "qzHomeFolder.h"
#include "qzProfileManager.h"
#include "qzServerFramework.h"
#include "qzServerObject.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>

namespace {

const QString kNotice = QStringLiteral("提示");
const QString kNameTaken = QStringLiteral("您输入的账套名已经存在，请重新输入！");

// The profile manager's notices (an upgrade's refusals and failures) are
// message boxes where the program has windows; without them (the service)
// the log keeps them.
[[maybe_unused]] const bool noticesInstalled = [] {
    // The handler is installed during static initialisation, before an application object need
    // exist, so the kind of program is tested at each notice and not here. The cast fails for a
    // plain QCoreApplication and for none at all, and both cases go to the log, where the caption
    // is dropped.
    TqzProfileManager::SetInformationBox([](const QString &text, const QString &caption) {
        if (qobject_cast<QApplication *>(QCoreApplication::instance()))
            ShowMessage(text, caption);
        else
            LogIt(text);
    });
    return true;
}();

// The row of "确定" and "取消" under a dialog's content.
QHBoxLayout *okCancelRow(QDialog *dialog, QPushButton *&ok, QPushButton *&cancel)
{
    // Both buttons are handed back through the reference parameters, which must be the dialog's
    // own members. They have no parent until the caller adds the row to a layout installed on the
    // dialog.
    ok = new QPushButton(QStringLiteral("确定"));
    cancel = new QPushButton(QStringLiteral("取消"));
    ok->setDefault(true);
    // QDialog::accept is virtual, so the click reaches the override of the dialog's class and its
    // checks run first.
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

// The hidden login of a profile database: the administrator's user name
// and a masked password.
void makeLoginEdits(QLineEdit *&user, QLineEdit *&password)
{
    user = new QLineEdit(QStringLiteral("SYSDBA"));
    password = new QLineEdit;
    password->setEchoMode(QLineEdit::Password);
    // An explicit hide lasts when the parent dialog is shown. TfmAttachProfile later turns the
    // edits on and off with setVisible; TfmCreateProfile leaves them hidden.
    user->hide();
    password->hide();
}

// A file as the profile list reads it: a relative one under the home folder.
QString profileFilePath(const QString &file)
{
    // An empty name is passed through, because joining it to the home folder would yield that
    // folder itself and look like a valid path.
    if (file.isEmpty() || QDir::isAbsolutePath(file))
        return file;
    return QDir(HomeFolder()).filePath(file);
}

// The folder of the text's file when that folder exists; empty otherwise.
QString existingFolderOf(const QString &file)
{
    if (file.trimmed().isEmpty())
        return QString();
    const QFileInfo info(profileFilePath(file.trimmed()));
    // Text that names a folder yields that folder, and text that names a file yields its parent,
    // whether or not the file exists. "Data/a.WDB" gives the home folder's "Data" if that is
    // there, otherwise an empty string, which callers take as "no starting folder".
    return info.isDir() ? info.absoluteFilePath() : info.dir().exists() ? info.absolutePath() : QString();
}

// A profile database of that file name, or a row to browse for one.
QHBoxLayout *fileRow(QLineEdit *file, QPushButton *browse)
{
    auto *row = new QHBoxLayout;
    row->addWidget(file);
    row->addWidget(browse);
    return row;
}

} // namespace

// Patterns are read as the system's own dialogs read them: without regard
// to letter case, and "*.*" for every file, with or without an extension.
// The description is shown as given.
QString FileDialogFilter(const QString &filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    // Parts are taken in pairs of description and patterns; a last description without patterns is
    // dropped. ProfileFileFilter has four parts and gives two filters: the first ends in " (*.WDB
    // *.wdb)", the second in " (*)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString &pattern : parts.at(i + 1).split(u';', Qt::SkipEmptyParts)) {
            const QString p = pattern.trimmed();
            if (p == QLatin1String("*.*") || p == QLatin1String("*")) {
                // In Qt "*.*" demands a dot in the name, so files without an extension would
                // vanish from the list.
                patterns << QStringLiteral("*");
                continue;
            }
            // The pattern goes in as written, then its lower and upper case forms where they
            // differ. "*.WDB" adds only "*.wdb", while "*.Wdb" would add both, so no form is
            // listed twice.
            patterns << p;
            if (p.toLower() != p)
                patterns << p.toLower();
            if (p.toUpper() != p)
                patterns << p.toUpper();
        }
        // The patterns go in a parenthesis of their own at the end, even if the description
        // already has one. The dialogs set HideNameFilterDetails, which hides this last
        // parenthesis and leaves the description's own text visible.
        filters << parts.at(i) + QStringLiteral(" (") + patterns.join(u' ') + u')';
    }
    return filters.join(QStringLiteral(";;"));
}

void BrowseProfileFile(QLineEdit *edit, QWidget *owner)
{
    // An empty start folder makes Qt open the dialog in the current directory. When the user
    // cancels, the edit keeps its text.
    QFileDialog dialog(owner, QStringLiteral("打开"), existingFolderOf(edit->text()));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilter(FileDialogFilter(ProfileFileFilter));
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        edit->setText(QDir::toNativeSeparators(dialog.selectedFiles().constFirst()));
}

// --- TfmCreateProfile ---------------------------------------------------------

TfmCreateProfile::TfmCreateProfile(QWidget *parent)
    : QDialog(parent)
    , m_name(new QLineEdit)
    , m_file(new QLineEdit)
    , m_browse(new QPushButton(QStringLiteral("...")))
    , m_test(new QPushButton(QStringLiteral("测试连接")))
{
    setWindowTitle(QStringLiteral("创建账套"));
    makeLoginEdits(m_user, m_password);
    m_test->hide();

    auto *database = new QGroupBox(QStringLiteral("数据库信息"));
    auto *databaseLayout = new QGridLayout(database);
    databaseLayout->addWidget(new QLabel(QStringLiteral("账套文件名：")), 0, 0);
    databaseLayout->addLayout(fileRow(m_file, m_browse), 0, 1);
    // The hidden edits and the hidden button still go into the layout, which makes the group box
    // their parent, so they are freed with the dialog. Hidden widgets take up no room in the grid.
    databaseLayout->addWidget(m_user, 1, 1);
    databaseLayout->addWidget(m_password, 2, 1);
    databaseLayout->addWidget(m_test, 3, 1);

    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("账套名：")));
    nameRow->addWidget(m_name);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(nameRow);
    layout->addWidget(database);
    layout->addLayout(okCancelRow(this, m_ok, m_cancel));

    connect(m_browse, &QPushButton::clicked, this, [this] { BrowseProfileFile(m_file, this); });
}

// Raised failures are shown as the program shows every raised error.
void TfmCreateProfile::accept()
{
    try {
        // The trimmed copies serve only the checks. The edits keep what was typed, blanks
        // included, so the caller has to trim again when it reads them.
        const QString name = m_name->text().trimmed();
        const QString file = m_file->text().trimmed();
        const QString user = m_user->text().trimmed();
        // A database on a Firebird server ("host:path") is no file here:
        // the server answers for it when the profile is read.
        if (TIBCConnection::DatabaseServer(QString(), file).isEmpty() && !QFileInfo(profileFilePath(file)).isFile())
            throw EqzError(QStringLiteral("指定的账套文件不存在！"));
        if (name.isEmpty() || file.isEmpty() || user.isEmpty())
            throw EqzError(QStringLiteral("请输入账套名，数据库名和登录名！"));
    } catch (const std::exception &e) {
        // Each failure ends here: it is shown, and the return skips QDialog::accept. An exception
        // must not leave this method, since it is called from Qt's event handling, which does not
        // support that.
        ShowException(e);
        return;
    }
    QDialog::accept();
}

// --- TfmAttachProfile ---------------------------------------------------------

TfmAttachProfile::TfmAttachProfile(QWidget *parent)
    : QDialog(parent)
    , m_name(new QLineEdit)
    , m_server(new QLineEdit)
    , m_file(new QLineEdit)
    , m_local(new QRadioButton(QStringLiteral("本地")))
    , m_remote(new QRadioButton(QStringLiteral("远程")))
    , m_browse(new QPushButton(QStringLiteral("...")))
{
    setWindowTitle(QStringLiteral("附加账套"));
    makeLoginEdits(m_user, m_password);

    auto *serverType = new QGroupBox(QStringLiteral("数据库服务器类型"));
    auto *serverTypeLayout = new QHBoxLayout(serverType);
    // Adding both radio buttons to this layout gives them the same parent, and Qt keeps sibling
    // radio buttons exclusive: checking one unchecks the other.
    serverTypeLayout->addWidget(m_local);
    serverTypeLayout->addWidget(m_remote);
    serverTypeLayout->addStretch();

    auto *database = new QGroupBox(QStringLiteral("数据库信息"));
    auto *databaseLayout = new QGridLayout(database);
    databaseLayout->addWidget(new QLabel(QStringLiteral("服务器名或IP地址：")), 0, 0);
    databaseLayout->addWidget(m_server, 0, 1);
    databaseLayout->addWidget(new QLabel(QStringLiteral("账套文件名：")), 1, 0);
    databaseLayout->addLayout(fileRow(m_file, m_browse), 1, 1);
    m_userLabel = new QLabel(QStringLiteral("登录名："));
    m_passwordLabel = new QLabel(QStringLiteral("密码："));
    databaseLayout->addWidget(m_userLabel, 2, 0);
    databaseLayout->addWidget(m_user, 2, 1);
    databaseLayout->addWidget(m_passwordLabel, 3, 0);
    databaseLayout->addWidget(m_password, 3, 1);

    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("账套名：")));
    nameRow->addWidget(m_name);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(nameRow);
    layout->addWidget(serverType);
    layout->addWidget(database);
    layout->addLayout(okCancelRow(this, m_ok, m_cancel));

    // One signal is enough for both directions, since choosing either button toggles m_local.
    // Connect only after the labels and login edits exist, because serverTypeChanged uses them
    // all, and setChecked below already triggers it.
    connect(m_local, &QRadioButton::toggled, this, &TfmAttachProfile::serverTypeChanged);
    connect(m_browse, &QPushButton::clicked, this, [this] { BrowseProfileFile(m_file, this); });
    m_local->setChecked(true);
    serverTypeChanged();
}

// The server edit shows the button face while it cannot be edited. A
// database on a server is attached with the login that server knows.
void TfmAttachProfile::serverTypeChanged()
{
    const bool remote = m_remote->isChecked();
    m_server->setEnabled(remote);
    for (QWidget *login : std::initializer_list<QWidget *>{m_userLabel, m_user, m_passwordLabel, m_password})
        login->setVisible(remote);
    QPalette palette = m_server->palette();
    // The colour is read from the Button role and written to Base, so switching back and forth
    // never reads back a colour set here. All three colour groups are set because the local case
    // disables the edit, which then draws with the Disabled group.
    const QColor colour = remote ? QColor(Qt::white) : palette.color(QPalette::Active, QPalette::Button);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Base, colour);
    m_server->setPalette(palette);
}

// The first check that fails decides the message, so the profile lookup runs only once the fields
// are filled. The file itself is not looked for. Server text typed before switching back to local
// stays in the disabled edit, so a caller must read rbRemote before using edServer.
void TfmAttachProfile::accept()
{
    const QString name = m_name->text().trimmed();
    QString refusal;
    if (name.isEmpty())
        refusal = QStringLiteral("请输入账套名！");
    else if (m_file->text().trimmed().isEmpty())
        refusal = QStringLiteral("请输入数据库名！");
    else if (m_remote->isChecked() && m_server->text().trimmed().isEmpty())
        refusal = QStringLiteral("远程服务器账套请输入服务器名称！");
    else if (ServerObject().ProfileExists(name))
        refusal = kNameTaken;
    if (!refusal.isEmpty()) {
        ShowMessage(refusal, kNotice);
        return;
    }
    QDialog::accept();
}

// --- TfmInputProfile ----------------------------------------------------------

TfmInputProfile::TfmInputProfile(QWidget *parent) : QDialog(parent), m_name(new QLineEdit)
{
    setWindowTitle(QStringLiteral("输入账套名称"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("请输入账套名称：")));
    layout->addWidget(m_name);
    layout->addLayout(okCancelRow(this, m_ok, m_cancel));
}

// A name of blanks alone counts as empty. The name is compared trimmed but stays in the edit as
// typed.
void TfmInputProfile::accept()
{
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        ShowMessage(QStringLiteral("请输入正确账套名称！"), kNotice);
        return;
    }
    if (ServerObject().ProfileExists(name)) {
        ShowMessage(kNameTaken, kNotice);
        return;
    }
    QDialog::accept();
}

// --- TfmInputBackupFile -------------------------------------------------------

TfmInputBackupFile::TfmInputBackupFile(QWidget *parent)
    : QDialog(parent), m_file(new QLineEdit), m_browse(new QPushButton(QStringLiteral("浏览")))
{
    setWindowTitle(QStringLiteral("备份文件位置"));
    auto *prompt = new QLabel(QStringLiteral("请输入您要存放账套备份文件的位置，如果为空，则系统使用默认位置。"));
    prompt->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addLayout(fileRow(m_file, m_browse));
    layout->addLayout(okCancelRow(this, m_ok, m_cancel));
    connect(m_browse, &QPushButton::clicked, this, &TfmInputBackupFile::Browse);
}

void TfmInputBackupFile::Browse()
{
    // The folder comes from the current text, so browsing a second time starts where the last
    // choice was made.
    QString folder = existingFolderOf(m_file->text());
    if (folder.isEmpty())
        folder = HomeFilePath(QStringLiteral("Data"));
    QFileDialog dialog(this, QStringLiteral("保存"), folder);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilter(FileDialogFilter(BackupFileFilter));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QString fileName = dialog.selectedFiles().constFirst();
    // The suffix is whatever follows the last dot: "jan" becomes "jan.WBK", while "jan.bak" and
    // "jan.01" stay as they are.
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += QStringLiteral(".WBK");
    m_file->setText(QDir::toNativeSeparators(fileName));
}
