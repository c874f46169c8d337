/*
 * Builds a fixed-size message box, runs it modally and reports the button that ended it. The
 * constructor makes all five buttons hidden; initButtons then shows the requested ones, gives them
 * design positions and picks the default and cancel buttons. The final size is settled only in
 * showEvent, where layOutMessage measures the text, resizes the box and has placeButtons move the
 * row to the new right edge. A click goes through answer, which stores the result that ShowDialog
 * returns after the modal loop.
 */
#include "qzDialogForm.h"

#include "qzClientSysUtils.h"

#include "MessageDlg.h"

#include <QtGui/QFontMetrics>
#include <QtGui/QKeyEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>

namespace {

constexpr int kDesignHeight = 159;
constexpr int kPanelHeight = 37;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
constexpr int kIconLeft = 24, kIconTop = 15;

// Object name, UTF-8 caption and answer of one button. The rows of the table below must keep the
// enum's order, because ButtonOf finds a button by using the type's value as its index.
struct ButtonInfo
{
    const char *name;
    const char *caption;
    TqzDialogResult result;
};

// By TqzButtonType.
constexpr ButtonInfo kButtons[] = {
    {"btnOk", "确 定[&O]", pdrOk},     {"btnCancel", "取 消[&C]", pdrCancel}, {"btnYes", "是[&Y]", pdrYes},
    {"btnNo", "否[&N]", pdrNo},        {"btnExit", "退 出[&X]", pdrExit},
};

// Hint and normal boxes share the information picture, which also serves any value outside the
// enum.
QStyle::StandardPixmap iconOf(TqzDialogType type)
{
    switch (type) {
    case pdtWarn: return QStyle::SP_MessageBoxWarning;
    case pdtError: return QStyle::SP_MessageBoxCritical;
    case pdtQuery: return QStyle::SP_MessageBoxQuestion;
    case pdtHint:
    case pdtNormal: break;
    }
    return QStyle::SP_MessageBoxInformation;
}

// Unlike the picture, the object name does tell a hint box from a normal one.
const char *iconName(TqzDialogType type)
{
    switch (type) {
    case pdtHint: return "ImageHint";
    case pdtWarn: return "ImageWarn";
    case pdtError: return "ImageError";
    case pdtQuery: return "ImageQuery";
    case pdtNormal: break;
    }
    return "ImageNormal";
}

} // namespace

// Without a parent the active window is used, which is what happens for ShowDialog, as it passes
// none. The size and button places set here are provisional until the box is shown.
TfmMessageDialog::TfmMessageDialog(const QString &message, const QString &caption, TqzDialogType dialogType,
                                   const TqzButtonTypeArray &buttons, int focusIndex, QWidget *parent)
    : QDialog(parent ? parent : QApplication::activeWindow()), m_dialogType(dialogType), m_message(message),
      m_focusIndex(focusIndex)
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                   | Qt::WindowStaysOnTopHint);
    setWindowTitle(caption.isEmpty() ? ApplicationTitle() : caption);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setFixedSize(DesignWidth, kDesignHeight);

    m_icon = new QLabel(this);
    m_icon->setObjectName(QString::fromLatin1(iconName(dialogType)));
    m_icon->setPixmap(style()->standardIcon(iconOf(dialogType)).pixmap(32, 32));
    m_icon->setGeometry(kIconLeft, kIconTop, 32, 32);

    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("cxMemo1"));
    m_memo->setReadOnly(true);
    m_memo->setEnabled(false);
    m_memo->setFrameShape(QFrame::NoFrame);
    m_memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With no margin the text starts at the memo's edge, so the width measured in layOutMessage
    // needs only a small allowance.
    m_memo->document()->setDocumentMargin(0);
    QPalette memo = m_memo->palette();
    // The memo is disabled and so is drawn with the Disabled colours; unless that group is set
    // too, the message would appear greyed.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        memo.setColor(group, QPalette::Base, Qt::white);
        memo.setColor(group, QPalette::Text, Qt::black);
    }
    m_memo->setPalette(memo);

    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("Panel1"));
    m_bevel = new QFrame(this);
    m_bevel->setObjectName(QStringLiteral("Bevel1"));
    m_bevel->setFrameShape(QFrame::HLine);
    m_bevel->setFrameShadow(QFrame::Sunken);
    for (int i = 0; i < 5; ++i) {
        auto *button = new QPushButton(QString::fromUtf8(kButtons[i].caption), m_panel);
        button->setObjectName(QString::fromLatin1(kButtons[i].name));
        button->setFlat(true);
        // Qt makes the push buttons of a dialog auto-default, which lets a focused one take over
        // Enter. With that off, Enter stays with the button initButtons made the default.
        button->setAutoDefault(false);
        button->resize(kButtonWidth, kButtonHeight);
        button->hide();
        const TqzDialogResult result = kButtons[i].result;
        connect(button, &QPushButton::clicked, this, [this, result] { answer(result); });
        m_buttons[i] = button;
    }
    initButtons(buttons);
    placeButtons();
}

TfmMessageDialog::~TfmMessageDialog() = default;

QPushButton *TfmMessageDialog::ButtonOf(TqzButtonType type) const
{
    // Other values give nullptr instead of an index outside the array. initButtons and
    // placeButtons use the pointer unchecked, so the list of buttons may hold only the five types.
    return type >= pbtOk && type <= pbtExit ? m_buttons[type] : nullptr;
}

QList<QPushButton *> TfmMessageDialog::ShownButtons() const
{
    QList<QPushButton *> shown;
    for (TqzButtonType type : m_buttonTypes)
        shown << ButtonOf(type);
    return shown;
}

void TfmMessageDialog::initButtons(const TqzButtonTypeArray &buttons)
{
    m_buttonTypes = buttons;
    const int w = kButtonWidth;
    const int n = int(buttons.size());
    switch (n) {
    case 0: break;
    case 1: m_positions = {146}; break;
    // With a width of 75 the lefts are 146 and 229, and three buttons get 63, 146 and 229: steps
    // of 83, which is a button and a gap of 8.
    case 2: m_positions = {146, 154 + w}; break;
    case 3: m_positions = {138 - w, 146, 154 + w}; break;
    // Four buttons get -20, 63, 146 and 229; five start at -103. The negative lefts are made up
    // for by layOutMessage, which widens the box for such rows.
    default:
        // Four or five: one row ending where the three-button row ends.
        for (int i = 0; i < n; ++i)
            m_positions << 154 + w - (n - 1 - i) * (w + 8);
        break;
    }
    for (int i = 0; i < n; ++i) {
        QPushButton *button = ButtonOf(buttons.at(i));
        // The place in the requested list, which showEvent compares with m_focusIndex; an index
        // that matches no button sets no focus.
        button->setProperty("Tag", i);
        button->show();
    }
    auto shown = [&](TqzButtonType type) { return buttons.contains(type); };
    QPushButton *defaultButton = nullptr;
    // Yes with No is tested before OK with Cancel, so a box with all four has Yes as its default.
    // Pairs such as OK with Exit match neither branch and get no default and no cancel button.
    if (shown(pbtYes) && shown(pbtNo)) {
        defaultButton = ButtonOf(pbtYes);
        m_cancelButtons << ButtonOf(pbtNo);
        if (shown(pbtCancel))
            m_cancelButtons << ButtonOf(pbtCancel);
    } else if (shown(pbtOk) && shown(pbtCancel)) {
        defaultButton = ButtonOf(pbtOk);
        m_cancelButtons << ButtonOf(pbtCancel);
    }
    // A lone button of any type answers both Enter and Escape.
    if (n == 1) {
        defaultButton = ButtonOf(buttons.first());
        m_cancelButtons = {defaultButton};
    }
    if (defaultButton)
        defaultButton->setDefault(true);
}

// The buttons are anchored to the right edge: each keeps the distance from
// it that its design position gave.
void TfmMessageDialog::placeButtons()
{
    // The shift can be negative: at the smallest width, 365, it is -24 and a single button moves
    // from 146 to 122.
    const int shift = width() - DesignWidth;
    m_panel->setGeometry(0, height() - kPanelHeight, width(), kPanelHeight);
    m_bevel->setGeometry(0, height() - kPanelHeight - 2, width(), 2);
    for (int i = 0; i < m_buttonTypes.size(); ++i)
        ButtonOf(m_buttonTypes.at(i))->move(m_positions.value(i) + shift, (kPanelHeight - kButtonHeight) / 2);
}

// Sizes the memo to the wrapped text and the box to the memo. A text measured as 300 by 48 gives a
// memo of 304 by 58 and a box of 504 by 160; a short text stops at the minimum width of 365.
void TfmMessageDialog::layOutMessage()
{
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // Text wraps at half the screen's width, or at 640 when no screen is known.
    const int maxWidth = qMax(screen ? screen->geometry().width() / 2 : 640, 1);
    const QRect measured = m_memo->fontMetrics().boundingRect(QRect(100, 32, maxWidth, 0),
                                                              Qt::TextWordWrap | Qt::TextExpandTabs, m_message);
    const int textWidth = qMin(measured.width(), maxWidth) + 4;
    m_memo->setGeometry(100, 32, textWidth, measured.height() + 10);
    int clientWidth = qMax(365, textWidth + 200);
    // Four or five buttons need their whole row.
    if (m_buttonTypes.size() > 3) {
        // Leaves the leftmost button 8 from the left edge: four buttons need 389 + 8 + 20 = 417,
        // five need 389 + 8 + 103 = 500.
        clientWidth = qMax(clientWidth, DesignWidth + 8 - m_positions.first());
    }
    setFixedSize(clientWidth, m_memo->height() + 102);
    m_memo->setPlainText(m_message);
    // Must follow setFixedSize, since the row is placed from the box's current width and height.
    placeButtons();
}

void TfmMessageDialog::showEvent(QShowEvent *event)
{
    for (QPushButton *button : ShownButtons()) {
        if (button->property("Tag").toInt() == m_focusIndex)
            button->setFocus();
    }
    // Done before the base class handles the event, because QDialog positions the box there and
    // needs its final size.
    layOutMessage();
    QDialog::showEvent(event);
}

// Escape presses the first cancel button shown; without one it does
// nothing, as the box has no other way to answer it.
void TfmMessageDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // The requested order decides: {pbtYes, pbtNo, pbtCancel} answers pdrNo on Escape, while
        // putting pbtCancel first answers pdrCancel.
        for (QPushButton *button : ShownButtons()) {
            if (IsCancelButton(button)) {
                button->click();
                return;
            }
        }
        // The key is not passed on, as QDialog would close the box on Escape.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfmMessageDialog::answer(TqzDialogResult result)
{
    m_result = result;
    // Only Cancel counts as rejected; No and Exit end as accepted, so the answers must be told
    // apart by Result() and not by the dialog code.
    done(result == pdrCancel ? QDialog::Rejected : QDialog::Accepted);
}

TqzDialogResult TfmMessageDialog::ShowDialog(const QString &message, const QString &caption,
                                             TqzDialogType dialogType, const TqzButtonTypeArray &buttons,
                                             int focusIndex)
{
    TfmMessageDialog dialog(message, caption, dialogType, buttons, focusIndex);
    TqzClientSysUtils::BeginModaling();
    // Clears the modal state on every way out, an exception from exec included.
    struct End
    {
        ~End() { TqzClientSysUtils::EndModaling(); }
    } end;
    dialog.exec();
    return dialog.Result();
}
