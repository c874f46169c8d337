#include "fuSetup.h"

#include "MessageDlg.h"
#include "qzDateTime.h"
#include "qzProfileIntf.h"
#include "qzServerObject.h"
#include "qzUtils.h"

#include <QtCore/QDir>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTimeEdit>
#include <QtWidgets/QVBoxLayout>

namespace {

enum TimeType { Daily = 0, Weekly = 1, Monthly = 2 };

} // namespace

TfmSetup::TfmSetup(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("服务器参数设置"));
    auto *layout = new QVBoxLayout(this);
    m_pages = new QTabWidget;
    layout->addWidget(m_pages);

    // "网络设置"
    auto *network = new QWidget;
    auto *networkForm = new QFormLayout(network);
    m_httpPort = new QLineEdit;
    networkForm->addRow(QStringLiteral("服务器端口号:"), m_httpPort);
    m_log = new QCheckBox(QStringLiteral("记录日志"));
    networkForm->addRow(m_log);
    // A second port, hidden and never filled.
    auto *tcpLabel = new QLabel(QStringLiteral("端口号:"));
    m_tcpPort = new QLineEdit;
    networkForm->addRow(tcpLabel, m_tcpPort);
    tcpLabel->hide();
    m_tcpPort->hide();
    m_pages->addTab(network, QStringLiteral("网络设置"));

    // "备份设置"
    auto *backup = new QWidget;
    auto *backupLayout = new QVBoxLayout(backup);
    m_autoBackup = new QCheckBox(QStringLiteral("自动备份"));
    backupLayout->addWidget(m_autoBackup);
    m_timePanel = new QWidget;
    auto *timeRow = new QHBoxLayout(m_timePanel);
    timeRow->setContentsMargins(0, 0, 0, 0);
    timeRow->addWidget(new QLabel(QStringLiteral("备份时间：")));
    timeRow->addWidget(new QLabel(QStringLiteral("每")));
    m_timeType = new QComboBox;
    m_timeType->addItems({QStringLiteral("天"), QStringLiteral("周"), QStringLiteral("月")});
    timeRow->addWidget(m_timeType);
    m_day = new QComboBox;
    timeRow->addWidget(m_day);
    m_time = new QTimeEdit;
    m_time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    timeRow->addWidget(m_time);
    timeRow->addStretch();
    backupLayout->addWidget(m_timePanel);
    backupLayout->addWidget(new QLabel(QStringLiteral("需要备份的账套：")));
    m_profiles = new QListWidget;
    backupLayout->addWidget(m_profiles);
    backupLayout->addWidget(new QLabel(QStringLiteral("备份文件存放位置：")));
    auto *pathRow = new QHBoxLayout;
    m_backupPath = new QLineEdit;
    auto *browse = new QPushButton(QStringLiteral("..."));
    browse->setFixedWidth(28);
    pathRow->addWidget(m_backupPath);
    pathRow->addWidget(browse);
    backupLayout->addLayout(pathRow);
    m_lastBackupTime = new QLabel;
    backupLayout->addWidget(m_lastBackupTime);
    m_pages->addTab(backup, QStringLiteral("备份设置"));

    auto *buttons = new QDialogButtonBox;
    buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &TfmSetup::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TfmSetup::reject);
    connect(m_timeType, &QComboBox::activated, this, &TfmSetup::timeTypeChanged);
    connect(m_autoBackup, &QCheckBox::clicked, this, &TfmSetup::enableBackup);
    connect(browse, &QPushButton::clicked, this, &TfmSetup::BrowseBackupPath);

    m_pages->setCurrentIndex(0);
    m_timeType->setCurrentIndex(Daily);
    m_day->hide();
    FillProfileList();
    LoadBackupConfig();
}

int TfmSetup::GetHTTPPort() const
{
    bool ok = false;
    const int port = m_httpPort->text().trimmed().toInt(&ok);
    return ok ? port : 7333;
}

void TfmSetup::SetHTTPPort(int port)
{
    m_httpPort->setText(QString::number(port));
}

void TfmSetup::FillProfileList()
{
    m_profiles->clear();
    for (const TqzProfilePtr &profile : ServerObject().GetProfileList()->GetInternalProfileList()) {
        const QString name = profile->Name();
        if (name.compare(kDefaultProfileName, Qt::CaseInsensitive) == 0)
            continue;
        auto *item = new QListWidgetItem(name, m_profiles);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

void TfmSetup::FillDays()
{
    m_day->clear();
    for (int day = 1; day <= 31; ++day)
        m_day->addItem(QString::number(day) + QStringLiteral("日"));
}

void TfmSetup::FillWeeks()
{
    m_day->clear();
    m_day->addItems({QStringLiteral("星期一"), QStringLiteral("星期二"), QStringLiteral("星期三"),
                     QStringLiteral("星期四"), QStringLiteral("星期五"), QStringLiteral("星期六"),
                     QStringLiteral("星期日")});
}

void TfmSetup::LoadBackupConfig()
{
    TqzServerObject &server = ServerObject();
    m_backupPath->setText(server.GetBackupPath());
    m_autoBackup->setChecked(server.AutoBackup());
    enableBackup(server.AutoBackup());
    // Set as loaded, not chosen: the day box keeps its visibility until the
    // user changes the kind.
    m_timeType->setCurrentIndex(qBound(0, int(server.BackupTimeType()), 2));
    if (server.BackupTimeType() == Weekly) {
        FillWeeks();
        m_day->setCurrentIndex(server.BackupWeek());
    } else if (server.BackupTimeType() == Monthly) {
        FillDays();
        m_day->setCurrentIndex(server.BackupDay());
    }
    m_time->setTime(DateTimeToQDateTime(server.BackupTime()).time());
    const QDateTime last = DateTimeToQDateTime(server.LastBackupTime());
    const QDateTime yearStart(QDate(QDate::currentDate().year(), 1, 1), QTime(0, 0));
    m_lastBackupTime->setText(QStringLiteral("最后备份时间：") +
                              (last > yearStart ? last.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                                                : QStringLiteral("无")));
    QStringList automatic;
    server.GetAutoBackupProfileList(automatic);
    for (int i = 0; i < m_profiles->count(); ++i) {
        QListWidgetItem *item = m_profiles->item(i);
        if (automatic.contains(item->text()))
            item->setCheckState(Qt::Checked);
    }
}

void TfmSetup::timeTypeChanged(int index)
{
    if (index == Daily) {
        m_day->hide();
        return;
    }
    if (index == Weekly)
        FillWeeks();
    else
        FillDays();
    m_day->setCurrentIndex(0);
    m_day->show();
}

void TfmSetup::enableBackup(bool on)
{
    for (QWidget *w : {m_timePanel, static_cast<QWidget *>(m_timeType), static_cast<QWidget *>(m_day),
                       static_cast<QWidget *>(m_time), static_cast<QWidget *>(m_profiles)})
        w->setEnabled(on);
}

void TfmSetup::BrowseBackupPath()
{
    const QString current = ServerObject().GetBackupPath();
    QDir().mkpath(current);
    QString folder = current;
    if (!TqzSysUtils::SelectFolderDialog(this, QStringLiteral("选择备份文件存放位置"), folder))
        return;
    m_backupPath->setText(folder);
    ServerObject().SetBackupPath(folder);
}

bool TfmSetup::SaveBackupConfig()
{
    const QString path = m_backupPath->text().trimmed();
    if (path.isEmpty() || !QDir(path).exists()) {
        MessageDialog(QStringLiteral("您输入的备份文件路径不存在，请重新输入！"), QStringLiteral("提示"),
                      TMsgDlgType::mtInformation, {QStringLiteral("确定")});
        m_pages->setCurrentIndex(1);
        m_backupPath->setFocus();
        return false;
    }
    TqzServerObject &server = ServerObject();
    server.SetBackupPath(path);
    server.SetAutoBackup(m_autoBackup->isChecked());
    const int kind = m_timeType->currentIndex();
    server.SetBackupTimeType(quint8(kind));
    server.SetBackupTime(DateTimeFromQDateTime(QDateTime(QDate(1899, 12, 30), m_time->time())));
    server.SetBackupDay(kind == Monthly ? qMax(0, m_day->currentIndex()) : 0);
    server.SetBackupWeek(kind == Weekly ? qMax(0, m_day->currentIndex()) : 0);
    QStringList checked;
    for (int i = 0; i < m_profiles->count(); ++i)
        if (m_profiles->item(i)->checkState() == Qt::Checked)
            checked << m_profiles->item(i)->text();
    server.SetBackupProfiles(CreateStringFromStringList(checked, u','));
    server.SaveConfig();
    return true;
}

void TfmSetup::accept()
{
    if (m_httpPort->text().trimmed() == m_tcpPort->text().trimmed()) {
        ShowException(QStringLiteral("TCP和HTTP监听端口不能设为一样的值！"));
        return;
    }
    if (!SaveBackupConfig())
        return;
    QDialog::accept();
}
