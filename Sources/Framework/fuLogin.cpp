/*
 * Shows the login dialog, signs the chosen user in and then loads the modules and system data
 * before it closes. SetLoginObject comes first and supplies the login object whose context the
 * other methods read and fill in; without it the login button and the profile link do nothing.
 * Refusals show a tip and raise an abort, and the click handlers catch it so that the dialog stays
 * open. While loading runs, step messages sent to the window reach event(), which advances the
 * progress bar.
 */
#include "fuLogin.h"

#include "qzClientClasses.h"
#include "qzClientUtils.h"
#include "qzDialogForm.h"
#include "qzFramework.h"
#include "qzLogin.h"
#include "qzModuleManager.h"

#include "qzExceptions.h"
#include "qzUserObjects.h"

#include "ExceptionText.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QVBoxLayout>

namespace {

// This is the progress bar's maximum. DoProgress stops there, so extra steps do no harm and fewer
// steps leave the bar short of its end.
constexpr int kLoadSteps = 39;
// The banner's width also sets the width of the dialog: 460 plus a margin of 1 on each side gives
// 462.
constexpr int kPictureWidth = 460;
constexpr int kPictureHeight = 120;

// The banner across the top of the dialog.
QPixmap loginPicture()
{
    QPixmap picture(kPictureWidth, kPictureHeight);
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, 0, kPictureHeight);
    sky.setColorAt(0, QColor(0x1F, 0x4E, 0x8C));
    sky.setColorAt(1, QColor(0x6F, 0xA8, 0xDC));
    painter.fillRect(picture.rect(), sky);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPointSize(20);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(24, 30, kPictureWidth - 48, 60), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Quillmere 商贸管理"));
    return picture;
}

// The close picture; the highlighted one shows while the mouse is over it.
QPixmap closePicture(bool highlighted)
{
    QPixmap picture(18, 18);
    // A new pixmap has undefined content, so it is filled in both cases; the transparent fill lets
    // the banner show through behind the cross.
    picture.fill(highlighted ? QColor(0xE8, 0x11, 0x23) : Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 2));
    painter.drawLine(5, 5, 13, 13);
    painter.drawLine(13, 5, 5, 13);
    return picture;
}

// The application's error box for a failure of a click.
void showFailure(const std::exception &failure)
{
    TfmMessageDialog::ShowDialog(ExceptionText(failure), QString(), pdtError, {pbtOk}, 0);
}

} // namespace

TfmLogin::TfmLogin(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("系统登录"));
    // Without a frame there is no system close button, which is why the banner carries close
    // pictures of its own.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setObjectName(QStringLiteral("fmLogin"));

    imgLogin = new QLabel(this);
    imgLogin->setPixmap(loginPicture());
    imgLogin->setFixedSize(kPictureWidth, kPictureHeight);
    // Without mouse tracking a widget receives move events only while a button is held, and the
    // hover effect in eventFilter would not work.
    imgLogin->setMouseTracking(true);
    lbSeriesName = new QLabel(QStringLiteral("商贸版 V5.1 "), imgLogin);
    lbSeriesName->setStyleSheet(QStringLiteral("color: white;"));
    lbSeriesName->adjustSize();
    lbSeriesName->move(kPictureWidth - lbSeriesName->width() - 34, kPictureHeight - lbSeriesName->height() - 10);
    imgClose1 = new QLabel(imgLogin);
    imgClose1->setPixmap(closePicture(false));
    // The picture starts at 460 - 24 = 436 and is 18 wide, so it ends at 454 and leaves 6 to the
    // right, the same as above it.
    imgClose1->setGeometry(kPictureWidth - 24, 6, 18, 18);
    imgClose1->setMouseTracking(true);
    imgClose2 = new QLabel(imgLogin);
    imgClose2->setPixmap(closePicture(true));
    imgClose2->hide();

    cbUserList = new QComboBox(this);
    edPassword = new QLineEdit(this);
    edPassword->setEchoMode(QLineEdit::Password);
    edPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    ckStorePassWord = new QCheckBox(QStringLiteral("记住密码"), this);
    cxLabel1 = new QLabel(QStringLiteral("<a href=\"#\">账套选择&gt;&gt;&gt;</a>"), this);
    btnLogin = new QPushButton(QStringLiteral("登录"), this);
    // As the default button it is also pressed by Enter in the password field.
    btnLogin->setDefault(true);
    // The demo profile's administrator has a password of its own; only a
    // new profile's starts empty.
    cxLabel4 = new QLabel(
        QStringLiteral("提示：演示账套超级用户的初始密码为888888，新建账套的为空；登录后请及时修改初始密码"), this);
    cxLabel4->setStyleSheet(QStringLiteral("color: gray;"));
    cxLabel4->setWordWrap(true);

    StatusBar = new QStatusBar(this);
    StatusBar->setSizeGripEnabled(false);
    StatusText = new QLabel(StatusBar);
    StatusContainer = new QWidget(StatusBar);
    auto *containerLayout = new QHBoxLayout(StatusContainer);
    containerLayout->setContentsMargins(0, 0, 0, 0);
    pbLogin = new QProgressBar(StatusContainer);
    pbLogin->setMaximum(kLoadSteps);
    pbLogin->setValue(0);
    pbLogin->setTextVisible(false);
    pbLogin->hide();
    containerLayout->addWidget(pbLogin);
    StatusBar->addWidget(StatusText, 1);
    StatusBar->addPermanentWidget(StatusContainer);
    // The container stays hidden until login() has loaded the modules.
    StatusContainer->hide();

    auto *fields = new QGridLayout;
    fields->setContentsMargins(60, 18, 60, 8);
    fields->setVerticalSpacing(10);
    fields->addWidget(new QLabel(QStringLiteral("用户名："), this), 0, 0);
    fields->addWidget(cbUserList, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("密  码："), this), 1, 0);
    fields->addWidget(edPassword, 1, 1);
    auto *options = new QHBoxLayout;
    options->addWidget(ckStorePassWord);
    options->addStretch();
    options->addWidget(cxLabel1);
    fields->addLayout(options, 2, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cxLabel4, 1);
    buttons->addWidget(btnLogin);
    buttons->setContentsMargins(16, 0, 16, 6);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(4);
    layout->addWidget(imgLogin);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    layout->addWidget(StatusBar);
    setStyleSheet(QStringLiteral("TfmLogin { border: 1px solid #1F4E8C; background: white; }"));
    setFixedWidth(kPictureWidth + 2);

    imgLogin->installEventFilter(this);
    imgClose1->installEventFilter(this);
    imgClose2->installEventFilter(this);
    connect(btnLogin, &QPushButton::clicked, this, &TfmLogin::btnLoginClick);
    connect(cxLabel1, &QLabel::linkActivated, this, &TfmLogin::cxLabel1Click);

    if (TqzFramework *framework = TqzFramework::CreateInstance())
        framework->LoginWindowHandle = this;
}

TfmLogin::~TfmLogin() = default;

void TfmLogin::SetLoginObject(TqzLoginObject *login)
{
    // Only the first login object is accepted; null and later calls are ignored.
    if (!login || m_login)
        return;
    m_login = login;
    // With invalid parameters neither the stored password nor the user list is filled in, and
    // UpdateStatus shows the warning if a server and a profile are named.
    if (!login->GetLoginParamsValid()) {
        UpdateStatus();
        return;
    }
    TqzClientConfig *config = ClientConfig();
    ckStorePassWord->setChecked(config->StorePassword);
    if (ckStorePassWord->isChecked())
        edPassword->setText(config->Password);
    TqzLoginHelper *helper = login->Helper();
    if (helper->HasLoginInfo() && helper->CanLogin())
        FillLoginInfo();
    if (!login->GetLoginInfo()->Server.isEmpty())
        edPassword->setFocus();
    else
        cbUserList->setFocus();
}

// The last user is chosen by id: the name in the login parameters is only
// known after a login, and choosing by an empty name would leave no user
// chosen.
void TfmLogin::FillLoginInfo()
{
    const TqzLoginContext &info = *m_login->GetLoginInfo();
    // Leaving before the list is cleared keeps the users shown so far when no server or profile is
    // set.
    if (info.Server.isEmpty() || info.ProfileName.isEmpty())
        return;
    // Repainting is off while the list is rebuilt, so the user does not see it empty and refill.
    // There is no return before it is turned on again.
    cbUserList->setUpdatesEnabled(false);
    cbUserList->clear();
    TqzUserObjectList &users = m_login->Helper()->UserList();
    for (int i = 0; i < users.GetCount(); ++i) {
        const auto *user = qobject_cast<TqzUserObject *>(users.GetItem(i));
        if (user && user->CanLogin())
            AddUserInfoToList(user->ObjectId(), user->ObjectName(), false);
    }
    // If the last user is missing or may not log in, findData gives -1 and nobody is chosen;
    // CheckLoginInfo then asks for a user.
    cbUserList->setCurrentIndex(cbUserList->findData(info.UserId));
    // This must follow the filling, because UpdateStatus empties the list again when the profile
    // cannot be used.
    UpdateStatus();
    cbUserList->setUpdatesEnabled(true);
}

void TfmLogin::AddUserInfoToList(qint64 userId, const QString &userName, bool unique)
{
    // Uniqueness goes by id, not by name, so two users who share a name both stay in the list.
    if (unique && cbUserList->findData(userId) >= 0)
        return;
    cbUserList->addItem(userName, userId);
}

void TfmLogin::UpdateStatus()
{
    const TqzLoginContext &info = *m_login->GetLoginInfo();
    if (info.Server.isEmpty() || info.ProfileName.isEmpty())
        return;
    if (m_login->GetLoginParamsValid()) {
        // The style is reset because an earlier warning may have left the text red.
        StatusText->setStyleSheet(QString());
        StatusText->setText(QStringLiteral("当前服务器：%1  当前账套：%2").arg(info.Server, info.ProfileName));
    } else {
        StatusText->setStyleSheet(QStringLiteral("color: red;"));
        StatusText->setText(QStringLiteral("警告：当前账套无法登录请重新选择账套！"));
        cbUserList->clear();
    }
}

void TfmLogin::CheckLoginInfo()
{
    if (m_login->GetLoginInfo()->ProfileName.isEmpty()) {
        ShowTip(QStringLiteral("没有选择账套，不能登录系统！请先选择账套！"));
        Abort();
    }
    // A cleared or unselected list has no valid data, so login() can rely on currentData holding a
    // user id once this has passed.
    if (cbUserList->currentText().trimmed().isEmpty() || !cbUserList->currentData().isValid()) {
        ShowTip(QStringLiteral("请选择登录系统的用户名！"));
        Abort();
    }
}

// A click's failure ends here: a refusal was told already, anything else
// goes to the application's error box, and the dialog stays open.
void TfmLogin::btnLoginClick()
{
    if (!m_login)
        return;
    try {
        login();
    } catch (const EqzAbort &) {
    } catch (const std::exception &failure) {
        showFailure(failure);
    }
}

void TfmLogin::login()
{
    CheckLoginInfo();
    // This is a reference to the login object's own context. TryLogin receives only the reason, so
    // the user id and password reach it by being written here.
    TqzLoginContext &info = *m_login->GetLoginInfo();
    info.UserId = cbUserList->currentData().toLongLong();
    info.Password = edPassword->text();

    // DoProgress processes events while loading runs, so an enabled button could start a second
    // login inside the first.
    btnLogin->setEnabled(false);
    BeginWait();
    // The destructor puts the bar, the wait cursor and the button back on each way out: success,
    // the abort after a refusal, or an exception while modules or data load. The inner block ends
    // before the configuration is written, so the form is restored by then.
    struct CleanUp {
        TfmLogin *form;
        ~CleanUp()
        {
            form->pbLogin->setValue(0);
            form->pbLogin->hide();
            EndWait();
            form->btnLogin->setEnabled(true);
        }
    };
    {
        CleanUp cleanUp{this};
        QString reason;
        if (!m_login->TryLogin(reason)) {
            ShowTip(QStringLiteral("登录失败！") + reason);
            // The reason is compared as text, so this wording must stay the same as the one
            // TryLogin returns; with another text the focus simply does not move.
            if (reason.compare(QStringLiteral("登录密码不正确！"), Qt::CaseInsensitive) == 0)
                edPassword->setFocus();
            Abort();
        }
        pbLogin->show();
        StatusBar->repaint();
        ModuleManager()->LoadModules();
        StatusContainer->show();
        TWindowMessageEvent step(WM_QZ_LOGINSTEP, 0, 0);
        // sendEvent delivers at once, so the bar has moved by one step before InitSysData begins.
        QCoreApplication::sendEvent(this, &step);
        TqzClientObject::InitSysData();
    }

    // The password is remembered as it was typed: blanks are part of it.
    TqzClientConfig *config = ClientConfig();
    // Clearing first makes sure that an unticked box also removes a password stored earlier. A
    // failed login never gets this far, so a wrong password is not remembered.
    config->Password.clear();
    if (ckStorePassWord->isChecked())
        config->Password = edPassword->text();
    config->StorePassword = ckStorePassWord->isChecked();
    accept();
}

void TfmLogin::cxLabel1Click()
{
    if (!m_login)
        return;
    try {
        // When Setup returns false the user list and the status stay as they were.
        if (m_login->Setup())
            FillLoginInfo();
    } catch (const EqzAbort &) {
    } catch (const std::exception &failure) {
        showFailure(failure);
    }
}

void TfmLogin::DoProgress()
{
    // The value is held at the maximum: after step 39 the next call computes min(40, 39) and the
    // bar stays full.
    pbLogin->setValue(qMin(pbLogin->value() + 1, pbLogin->maximum()));
    // Loading blocks the event loop, so the bar would not be redrawn without this. It lets clicks
    // through as well, which is why login() disables its button beforehand.
    QCoreApplication::processEvents();
}

void TfmLogin::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    edPassword->setFocus();
}

void TfmLogin::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    // Other keys go on to QDialog, whose handling lets Enter press the default button.
    QDialog::keyPressEvent(event);
}

bool TfmLogin::event(QEvent *event)
{
    // From is tested for null because ordinary events pass through here too; a step message ends
    // here and is not handed to QDialog.
    if (const TWindowMessageEvent *message = TWindowMessageEvent::From(event);
        message && message->Msg() == WM_QZ_LOGINSTEP) {
        DoProgress();
        return true;
    }
    return QDialog::event(event);
}

bool TfmLogin::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseMove) {
        if (watched == imgClose1) {
            // Both pictures are children of the banner, so the geometry can be copied as it is.
            // The highlighted one then covers the plain one until the mouse moves over the banner
            // itself.
            imgClose2->setGeometry(imgClose1->geometry());
            imgClose2->raise();
            imgClose2->show();
        } else if (watched == imgLogin) {
            imgClose2->hide();
        }
    } else if (event->type() == QEvent::MouseButtonRelease && watched == imgClose2) {
        // Only the highlighted picture answers a click, as the mouse has to pass over the plain
        // one first, which brings it up. Move events are not consumed and go on to their widgets.
        reject();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
