#include "fuProfileDialogs.h"

#include "MessageDlg.h"
#include "qzServerObject.h"
#include "qzServerUtils.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>

namespace {

void hint(const QString &text)
{
    MessageDialog(text, QStringLiteral("提示"), TMsgDlgType::mtInformation, {QStringLiteral("确定")});
}

QDialogButtonBox *okCancel(QDialog *dialog)
{
    auto *buttons = new QDialogButtonBox;
    buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// A file edit with its browse button "...".
QHBoxLayout *fileRow(QLineEdit *edit, QWidget *owner)
{
    auto *row = new QHBoxLayout;
    auto *browse = new QPushButton(QStringLiteral("..."));
    browse->setFixedWidth(28);
    QObject::connect(browse, &QPushButton::clicked, owner, [edit, owner] { BrowseProfileFile(edit, owner); });
    row->addWidget(edit);
    row->addWidget(browse);
    return row;
}

// The hidden login of the database: user "SYSDBA" and a masked password.
void hiddenLogin(QLineEdit *&user, QLineEdit *&password, QWidget *owner)
{
    user = new QLineEdit(QStringLiteral("SYSDBA"), owner);
    user->hide();
    password = new QLineEdit(owner);
    password->setEchoMode(QLineEdit::Password);
    password->hide();
}

QString folderOf(const QString &file)
{
    const QString text = file.trimmed();
    if (text.isEmpty())
        return QString();
    const QDir folder = QFileInfo(text).absoluteDir();
    return folder.exists() ? folder.absolutePath() : QString();
}

bool profileListed(const QString &name)
{
    return ServerObject().GetProfileList()->ProfileExists(name);
}

} // namespace

void BrowseProfileFile(QLineEdit *edit, QWidget *owner)
{
    QString file;
    if (TqzServerUtils::qzGetOpenFileName(ProfileFileFilter, file, owner, folderOf(edit->text())))
        edit->setText(file);
}

// --- TfmCreateProfile ----------------------------------------------------------

TfmCreateProfile::TfmCreateProfile(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("创建账套"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QFormLayout;
    m_name = new QLineEdit;
    top->addRow(QStringLiteral("账套名："), m_name);
    layout->addLayout(top);
    auto *database = new QGroupBox(QStringLiteral("数据库信息"));
    auto *form = new QFormLayout(database);
    m_file = new QLineEdit;
    form->addRow(QStringLiteral("账套文件名："), fileRow(m_file, this));
    hiddenLogin(m_user, m_password, this);
    // "测试连接" exists hidden and does nothing.
    auto *test = new QPushButton(QStringLiteral("测试连接"), this);
    test->hide();
    layout->addWidget(database);
    layout->addWidget(okCancel(this));
}

void TfmCreateProfile::accept()
{
    const QString name = m_name->text().trimmed();
    const QString file = m_file->text().trimmed();
    const QString user = m_user->text().trimmed();
    if (!QFileInfo(file).isFile()) {
        ShowException(QStringLiteral("指定的账套文件不存在！"));
        return;
    }
    if (name.isEmpty() || file.isEmpty() || user.isEmpty()) {
        ShowException(QStringLiteral("请输入账套名，数据库名和登录名！"));
        return;
    }
    QDialog::accept();
}

// --- TfmAttachProfile ----------------------------------------------------------

TfmAttachProfile::TfmAttachProfile(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("附加账套"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QFormLayout;
    m_name = new QLineEdit;
    top->addRow(QStringLiteral("账套名："), m_name);
    layout->addLayout(top);

    auto *kind = new QGroupBox(QStringLiteral("数据库服务器类型"));
    auto *kinds = new QHBoxLayout(kind);
    m_local = new QRadioButton(QStringLiteral("本地"));
    m_remote = new QRadioButton(QStringLiteral("远程"));
    m_local->setChecked(true);
    kinds->addWidget(m_local);
    kinds->addWidget(m_remote);
    layout->addWidget(kind);

    auto *database = new QGroupBox(QStringLiteral("数据库信息"));
    auto *form = new QFormLayout(database);
    m_server = new QLineEdit;
    m_server->setEnabled(false);
    form->addRow(QStringLiteral("服务器名或IP地址："), m_server);
    m_file = new QLineEdit;
    form->addRow(QStringLiteral("账套文件名："), fileRow(m_file, this));
    hiddenLogin(m_user, m_password, this);
    layout->addWidget(database);
    layout->addWidget(okCancel(this));

    connect(m_local, &QRadioButton::toggled, this, [this](bool local) { m_server->setEnabled(!local); });
}

void TfmAttachProfile::accept()
{
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        hint(QStringLiteral("请输入账套名！"));
        return;
    }
    if (m_file->text().trimmed().isEmpty()) {
        hint(QStringLiteral("请输入数据库名！"));
        return;
    }
    if (m_remote->isChecked() && m_server->text().trimmed().isEmpty()) {
        hint(QStringLiteral("远程服务器账套请输入服务器名称！"));
        return;
    }
    if (profileListed(name)) {
        hint(QStringLiteral("您输入的账套名已经存在，请重新输入！"));
        return;
    }
    QDialog::accept();
}

// --- TfmInputProfile -----------------------------------------------------------

TfmInputProfile::TfmInputProfile(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("输入账套名称"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("请输入账套名称：")));
    m_name = new QLineEdit;
    layout->addWidget(m_name);
    layout->addWidget(okCancel(this));
}

void TfmInputProfile::accept()
{
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        hint(QStringLiteral("请输入正确账套名称！"));
        return;
    }
    if (profileListed(name)) {
        hint(QStringLiteral("您输入的账套名已经存在，请重新输入！"));
        return;
    }
    QDialog::accept();
}

// --- TfmInputBackupFile --------------------------------------------------------

TfmInputBackupFile::TfmInputBackupFile(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("备份文件位置"));
    auto *layout = new QVBoxLayout(this);
    auto *text = new QLabel(QStringLiteral("请输入您要存放账套备份文件的位置，如果为空，则系统使用默认位置。"));
    text->setWordWrap(true);
    layout->addWidget(text);
    auto *row = new QHBoxLayout;
    m_file = new QLineEdit;
    m_browse = new QPushButton(QStringLiteral("浏览"));
    connect(m_browse, &QPushButton::clicked, this, &TfmInputBackupFile::Browse);
    row->addWidget(m_file);
    row->addWidget(m_browse);
    layout->addLayout(row);
    layout->addWidget(okCancel(this));
}

void TfmInputBackupFile::Browse()
{
    QString file;
    const QString folder = folderOf(m_file->text());
    if (!TqzServerUtils::qzGetSaveFileName(BackupFileFilter, file, this,
                                           folder.isEmpty() ? DefaultDataFolder() : folder))
        return;
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".WBK");
    m_file->setText(file);
}
