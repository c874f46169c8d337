/*
 * Shows the server's settings in a two-page dialog and carries accepted values back. A static
 * initialiser registers a callback with TqzServerObject; the callback fills in the port and log
 * flag, runs the dialog and hands both back only after OK. The constructor builds and connects the
 * controls, lists the profiles and then loads the backup settings, in that order, because ticking
 * profiles needs the list. The backup settings take another way: accept checks the port, then
 * SaveBackupConfig writes them straight into the shared ServerObject() and saves. Combo box
 * indexes are the stored values, so the order of items matters.
 */
#include "fuSetup.h"

#include "MessageDlg.h"
#include "qzDateTime.h"
#include "qzExceptions.h"
#include "qzServerObject.h"
#include "qzUtils.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTimeEdit>
#include <QtWidgets/QVBoxLayout>

namespace {

constexpr int kDefaultPort = 7333;
// These values are both the item indexes of m_timeType and the stored BackupTimeType, so they must
// keep the order 天, 周, 月 in which the constructor adds the items.
enum { ttDay, ttWeek, ttMonth };

// The server object's settings dialog is this one.
[[maybe_unused]] const bool installed = [] {
    // The registration runs during static initialisation; the constant exists only so that its
    // initialiser makes this call.
    TqzServerObject::SetSetupDialog([](int &port, bool &logIt) {
        TfmSetup dialog;
        dialog.SetHTTPPort(port);
        dialog.cbxLog()->setChecked(logIt);
        // On cancel neither reference is written, so the caller keeps its old port and log flag.
        if (dialog.exec() != QDialog::Accepted)
            return false;
        port = dialog.GetHTTPPort();
        logIt = dialog.cbxLog()->isChecked();
        return true;
    });
    return true;
}();

} // namespace

TfmSetup::TfmSetup(QWidget *parent)
    : QDialog(parent)
    , m_pages(new QTabWidget(this))
    , m_httpPort(new QLineEdit)
    , m_tcpPort(new QLineEdit)
    , m_backupPath(new QLineEdit)
    , m_log(new QCheckBox(QStringLiteral("记录日志")))
    , m_autoBackup(new QCheckBox(QStringLiteral("自动备份")))
    , m_timePanel(new QWidget)
    , m_timeType(new QComboBox)
    , m_day(new QComboBox)
    , m_time(new QTimeEdit)
    , m_profiles(new QListWidget)
    , m_browse(new QPushButton(QStringLiteral("...")))
    , m_ok(new QPushButton(QStringLiteral("确定")))
    , m_cancel(new QPushButton(QStringLiteral("取消")))
    , m_lastBackupTime(new QLabel)
{
    setWindowTitle(QStringLiteral("服务器参数设置"));

    // 网络设置: the second port edit is part of the form but never shown.
    auto *network = new QWidget;
    // The controls created without a parent get one here: a layout installed on a page reparents
    // what is added to it, and addTab then hands the page to the tab widget.
    auto *networkLayout = new QGridLayout(network);
    networkLayout->addWidget(new QLabel(QStringLiteral("服务器端口号:")), 0, 0);
    networkLayout->addWidget(m_httpPort, 0, 1);
    auto *tcpLabel = new QLabel(QStringLiteral("端口号:"));
    networkLayout->addWidget(tcpLabel, 1, 0);
    networkLayout->addWidget(m_tcpPort, 1, 1);
    // The hidden edit stays empty, and accept relies on that: comparing the port text with it
    // finds an empty port.
    tcpLabel->hide();
    m_tcpPort->hide();
    networkLayout->addWidget(m_log, 2, 0, 1, 2);
    networkLayout->setRowStretch(3, 1);
    m_pages->addTab(network, QStringLiteral("网络设置"));

    // 备份设置.
    auto *backup = new QWidget;
    auto *backupLayout = new QVBoxLayout(backup);
    backupLayout->addWidget(m_autoBackup);
    auto *timeLayout = new QHBoxLayout(m_timePanel);
    timeLayout->setContentsMargins(0, 0, 0, 0);
    timeLayout->addWidget(new QLabel(QStringLiteral("备份时间：")));
    timeLayout->addWidget(new QLabel(QStringLiteral("每")));
    m_timeType->addItems({QStringLiteral("天"), QStringLiteral("周"), QStringLiteral("月")});
    timeLayout->addWidget(m_timeType);
    timeLayout->addWidget(m_day);
    m_time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    timeLayout->addWidget(m_time);
    timeLayout->addStretch();
    backupLayout->addWidget(m_timePanel);
    backupLayout->addWidget(new QLabel(QStringLiteral("需要备份的账套：")));
    backupLayout->addWidget(m_profiles);
    backupLayout->addWidget(new QLabel(QStringLiteral("备份文件存放位置：")));
    auto *pathLayout = new QHBoxLayout;
    pathLayout->addWidget(m_backupPath);
    pathLayout->addWidget(m_browse);
    backupLayout->addLayout(pathLayout);
    backupLayout->addWidget(m_lastBackupTime);
    m_pages->addTab(backup, QStringLiteral("备份设置"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addLayout(buttons);
    m_ok->setDefault(true);

    connect(m_ok, &QPushButton::clicked, this, &TfmSetup::accept);
    connect(m_cancel, &QPushButton::clicked, this, &TfmSetup::reject);
    connect(m_autoBackup, &QCheckBox::toggled, this, &TfmSetup::enableBackup);
    // Connected after the items were added, because adding the first item to an empty combo box
    // already changes its current index and would call timeTypeChanged.
    connect(m_timeType, &QComboBox::currentIndexChanged, this, &TfmSetup::timeTypeChanged);
    connect(m_browse, &QPushButton::clicked, this, &TfmSetup::BrowseBackupPath);

    m_pages->setCurrentIndex(0);
    {
        const QSignalBlocker blocker(m_timeType);
        m_timeType->setCurrentIndex(ttDay);
    }
    m_day->hide();
    // The list must be filled before LoadBackupConfig, which only ticks items that already exist.
    FillProfileList();
    LoadBackupConfig();
}

// Surrounding blanks are ignored, so " 8000 " gives 8000, while "abc" gives 7333.
int TfmSetup::GetHTTPPort() const
{
    bool ok = false;
    const int port = m_httpPort->text().trimmed().toInt(&ok);
    return ok ? port : kDefaultPort;
}

void TfmSetup::SetHTTPPort(int port)
{
    m_httpPort->setText(QString::number(port));
}

void TfmSetup::FillProfileList()
{
    // Clearing first keeps a repeated call from listing profiles twice; it also drops the ticks,
    // so LoadBackupConfig has to follow to restore them.
    m_profiles->clear();
    for (const TqzProfilePtr &profile : ServerObject().GetProfileList()->GetInternalProfileList()) {
        const QString name = profile->Name();
        if (name.compare(kDefaultProfileName, Qt::CaseInsensitive) == 0)
            continue;
        // Constructing the item with the list as parent appends it and gives the list ownership.
        auto *item = new QListWidgetItem(name, m_profiles);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

// The index, not the day number, is what gets stored as BackupDay: "1日" is 0 and "15日" is 14.
void TfmSetup::FillDays()
{
    m_day->clear();
    for (int day = 1; day <= 31; ++day)
        m_day->addItem(QString::number(day) + QStringLiteral("日"));
}

// The index is stored as BackupWeek, counted from Monday: "星期一" is 0 and "星期日" is 6.
void TfmSetup::FillWeeks()
{
    m_day->clear();
    m_day->addItems({QStringLiteral("星期一"), QStringLiteral("星期二"), QStringLiteral("星期三"),
                     QStringLiteral("星期四"), QStringLiteral("星期五"), QStringLiteral("星期六"),
                     QStringLiteral("星期日")});
}

void TfmSetup::fillDayBox(int timeType, int index)
{
    if (timeType == ttWeek)
        FillWeeks();
    else if (timeType == ttMonth)
        FillDays();
    else
        m_day->clear();
    // A stored index may not fit the new list: 30 selects "31日" in the month list, but in the week
    // list of 7 items it falls back to 0, "星期一". For a daily backup the box is empty and nothing
    // is selected.
    if (m_day->count() > 0)
        m_day->setCurrentIndex(index >= 0 && index < m_day->count() ? index : 0);
}

// The settings are set into the controls as they are: a time type that
// does not change here does not refill the day box or show it.
void TfmSetup::LoadBackupConfig()
{
    const TqzServerObject &server = ServerObject();
    m_backupPath->setText(server.GetBackupPath());
    m_autoBackup->setChecked(server.AutoBackup());
    // Called directly because toggled is emitted only on a change: a new check box is already off,
    // so loading "off" would otherwise leave the time and profile controls enabled.
    enableBackup(server.AutoBackup());
    {
        const QSignalBlocker blocker(m_timeType);
        const int timeType = server.BackupTimeType();
        // A stored type above ttMonth selects nothing (-1); SaveBackupConfig then leaves the
        // stored type, day and week as they are.
        m_timeType->setCurrentIndex(timeType <= ttMonth ? timeType : -1);
    }
    // With the signal blocked, timeTypeChanged does not fill the day box, so it is filled here.
    // SaveBackupConfig reads its index even while the box is hidden; an empty box would give -1.
    if (server.BackupTimeType() == ttWeek)
        fillDayBox(ttWeek, server.BackupWeek());
    else if (server.BackupTimeType() == ttMonth)
        fillDayBox(ttMonth, server.BackupDay());
    m_time->setTime(DateTimeToQDateTime(server.BackupTime()).time());

    const TDateTime last = server.LastBackupTime();
    const TDateTime yearStart = EncodeDateTime(QDate::currentDate().year(), 1, 1, 0, 0, 0);
    m_lastBackupTime->setText(
        QStringLiteral("最后备份时间：")
        + (last > yearStart ? DateTimeToQDateTime(last).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                            : QStringLiteral("无")));

    QStringList automatic;
    server.GetAutoBackupProfileList(automatic);
    // This only sets ticks and never removes one. Names the server holds but the list does not
    // show get no item, so the next save drops them.
    for (int i = 0; i < m_profiles->count(); ++i) {
        QListWidgetItem *item = m_profiles->item(i);
        if (automatic.contains(item->text(), Qt::CaseInsensitive))
            item->setCheckState(Qt::Checked);
    }
}

bool TfmSetup::SaveBackupConfig()
{
    // The folder is checked before anything is written, so a refusal leaves the server object
    // unchanged. An empty path is refused too, and the check applies even with automatic backup
    // off.
    const QString path = m_backupPath->text().trimmed();
    if (!QFileInfo(path).isDir()) {
        ShowMessage(QStringLiteral("您输入的备份文件路径不存在，请重新输入！"), QStringLiteral("提示"));
        m_pages->setCurrentIndex(1);
        m_backupPath->setFocus();
        return false;
    }

    TqzServerObject &server = ServerObject();
    server.SetBackupPath(path);
    server.SetAutoBackup(m_autoBackup->isChecked());
    const int timeType = m_timeType->currentIndex();
    if (timeType >= 0)
        server.SetBackupTimeType(quint8(timeType));
    const QTime time = m_time->time();
    // 1899-12-30 is day zero of TDateTime, so the value is just the fraction of the day: 18:00:00
    // is stored as 0.75.
    server.SetBackupTime(EncodeDateTime(1899, 12, 30, time.hour(), time.minute(), time.second()));
    // The day field the chosen type does not use is reset to 0, so no old choice remains: a change
    // from monthly "15日" (14) to weekly "星期三" stores day 0 and week 2.
    if (timeType == ttDay) {
        server.SetBackupDay(0);
        server.SetBackupWeek(0);
    } else if (timeType == ttWeek) {
        server.SetBackupDay(0);
        server.SetBackupWeek(m_day->currentIndex());
    } else if (timeType == ttMonth) {
        server.SetBackupDay(m_day->currentIndex());
        server.SetBackupWeek(0);
    }
    QStringList checked;
    for (int i = 0; i < m_profiles->count(); ++i) {
        if (m_profiles->item(i)->checkState() == Qt::Checked)
            checked << m_profiles->item(i)->text();
    }
    // The ticked names replace the whole stored list as one comma-separated text; with no ticks
    // that list is empty.
    server.SetBackupProfiles(CreateStringFromStringList(checked, u','));
    server.SaveConfig();
    return true;
}

// The day box is filled anew for the chosen type with the day the settings
// hold, so that a weekly or monthly backup always has its day.
void TfmSetup::timeTypeChanged(int index)
{
    // The selection comes from the server object, so a day picked here but not yet saved is lost
    // when the type is switched away and back.
    if (index == ttWeek || index == ttMonth) {
        const TqzServerObject &server = ServerObject();
        fillDayBox(index, index == ttWeek ? server.BackupWeek() : server.BackupDay());
        m_day->show();
    } else {
        m_day->hide();
    }
}

void TfmSetup::enableBackup(bool on)
{
    // The path edit and the browse button are left out and stay usable, since saving requires an
    // existing folder in either state. The casts give the braced list one element type.
    for (QWidget *w : {m_timePanel, static_cast<QWidget *>(m_timeType), static_cast<QWidget *>(m_day),
                       static_cast<QWidget *>(m_time), static_cast<QWidget *>(m_profiles)})
        w->setEnabled(on);
}

void TfmSetup::BrowseBackupPath()
{
    QString current = m_backupPath->text().trimmed();
    if (current.isEmpty())
        current = ServerObject().GetBackupPath();
    // The folder is created first so that the browser can open in it.
    QDir().mkpath(current);
    QFileDialog browser(this, QStringLiteral("选择备份文件存放位置"), current);
    browser.setFileMode(QFileDialog::Directory);
    browser.setOption(QFileDialog::ShowDirsOnly);
    if (browser.exec() != QDialog::Accepted || browser.selectedFiles().isEmpty())
        return;
    const QString folder = QDir::toNativeSeparators(browser.selectedFiles().constFirst());
    m_backupPath->setText(folder);
    // Cancelling the settings dialog later does not take this back; the value is not written by
    // SaveConfig until OK.
    ServerObject().SetBackupPath(folder);
}

// A failure is shown as the program shows every raised error, and the
// dialog stays open.
void TfmSetup::accept()
{
    try {
        // The port edit holds the TCP port; the HTTP port is a setting of
        // the file only, and the server refuses to start with both the same.
        if (m_httpPort->text().trimmed() == m_tcpPort->text().trimmed()
            || (GetHTTPPort() != 0 && GetHTTPPort() == ServerObject().HTTPPort()))
            throw EqzError(QStringLiteral("TCP和HTTP监听端口不能设为一样的值！"));
        // False means the user has already been told and the path edit has the focus, so the
        // dialog just stays open. Only a completed save reaches QDialog::accept, after which the
        // registered callback reads the port and log flag.
        if (!SaveBackupConfig())
            return;
    } catch (const std::exception &e) {
        ShowException(e);
        return;
    }
    QDialog::accept();
}
