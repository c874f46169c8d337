/*
 * Lets the user choose a server, a port and a profile before logging in. Opening the profile box
 * emits a signal whose handler asks the typed server for its profile names, through the selector
 * given to SetProfileSelector, and adds a new server to the saved history. OK only checks the
 * input and accepts the dialog; it writes nothing back to the selector.
 */
#include "fuProfileSelect.h"

#include "qzClientClasses.h"
#include "qzClientUtils.h"
#include "qzDialogForm.h"
#include "qzLogin.h"

#include "ExceptionText.h"
#include "qzExceptions.h"
#include "qzUtils.h"

#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace {

// What the application's error box shows for a failure.
void showError(const QString &message)
{
    TfmMessageDialog::ShowDialog(message, QString(), pdtError, {pbtOk}, 0);
}

} // namespace

void TqzPopupComboBox::showPopup()
{
    // The slot runs directly inside this emit, so the list is already filled when the base class
    // shows it.
    emit InitPopup();
    QComboBox::showPopup();
}

TfmProfileSelect::TfmProfileSelect(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("服务器账套选择"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    cxLabel1 = new QLabel(QStringLiteral("请在下面的输入框中输入服务器名称或地址，再选择您要登录的账套"
                                         "（如果服务器在本机，则可不输入服务器信息）"),
                          this);
    cxLabel1->setWordWrap(true);
    edServer = new QComboBox(this);
    edServer->setEditable(true);
    edServer->setInsertPolicy(QComboBox::NoInsert);
    edPort = new QLineEdit(this);
    cbProfiles = new TqzPopupComboBox(this);
    btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("服务器名称或IP："), edServer);
    fields->addRow(QStringLiteral("端口号："), edPort);
    fields->addRow(QStringLiteral("请选择账套："), cbProfiles);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(cxLabel1);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    resize(420, 220);

    // The history is one string split at commas: "a,b" gives two entries.
    edServer->addItems(CreateStringListFromString(ClientConfig()->ServerHistory, QLatin1Char(',')));
    edPort->setText(QStringLiteral("7333"));

    connect(cbProfiles, &TqzPopupComboBox::InitPopup, this, &TfmProfileSelect::cbProfilesPropertiesInitPopup);
    connect(btnOk, &QPushButton::clicked, this, &TfmProfileSelect::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfmProfileSelect::SetProfileSelector(TqzProfileSelector *selector)
{
    m_selector = selector;
    if (!selector)
        return;
    edServer->setEditText(selector->Context.Server);
    edPort->setText(QString::number(selector->Context.Port));
    cbProfiles->clear();
    // The selector's profile becomes the only entry, so it can be shown without asking the server;
    // the full list comes when the box is opened.
    cbProfiles->addItem(selector->Context.ProfileName);
}

// A failure to reach the server is told here and leaves the list as it was:
// the user corrects the server and opens the list again.
void TfmProfileSelect::cbProfilesPropertiesInitPopup()
{
    BeginWait();
    try {
        const QString server = edServer->currentText().trimmed();
        if (server.isEmpty()) {
            ShowTip(QStringLiteral("请输入服务器域名或IP地址！"));
        } else {
            FillProfileList();
            // Reached only when the query did not throw, so a server that failed to answer is not
            // remembered. findText compares exactly and by case, so "SRV" and "srv" become two
            // entries.
            if (edServer->findText(server) < 0) {
                edServer->addItem(server);
                QStringList history;
                for (int i = 0; i < edServer->count(); ++i)
                    history << edServer->itemText(i);
                TqzClientConfig *config = ClientConfig();
                config->ServerHistory = CreateStringFromStringList(history, QLatin1Char(','));
                config->SaveXMLConfig();
            }
        }
    } catch (const EqzAbort &) {
    } catch (const std::exception &e) {
        // The wait state ends before the error box opens, and the return keeps EndWait from
        // running twice. A silent abort goes on to the EndWait at the end.
        EndWait();
        showError(ExceptionText(e));
        return;
    }
    EndWait();
}

void TfmProfileSelect::FillProfileList()
{
    if (!m_selector)
        return;
    const QString current = cbProfiles->currentText();
    // The names are fetched before the box is cleared, so an exception leaves the old entries in
    // place.
    const QStringList names = m_selector->GetProfileList(edServer->currentText());
    cbProfiles->clear();
    cbProfiles->addItems(names);
    // If the former profile is not among the names, indexOf gives -1 and nothing is selected;
    // btnOkClick then refuses the empty choice.
    cbProfiles->setCurrentIndex(names.indexOf(current));
}

// A port that is no number is told here, and the dialog stays open for the
// user to correct it.
void TfmProfileSelect::btnOkClick()
{
    if (cbProfiles->currentText().isEmpty()) {
        showError(QStringLiteral("请选择账套！"));
        return;
    }
    bool ok = false;
    const int port = edPort->text().trimmed().toInt(&ok);
    // Accepts 1 to 65535. " 7333 " passes after trimming, "70000" converts but is out of range,
    // and "abc" leaves ok false.
    if (!ok || port <= 0 || port > 65535) {
        ShowTip(QStringLiteral("端口号不正确！"));
        edPort->setFocus();
        return;
    }
    accept();
}
