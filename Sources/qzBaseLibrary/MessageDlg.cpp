/*
 * Builds modal message boxes with as many buttons as there are captions, and answers with the
 * place of the clicked button, counted from 1. The convenience functions fill in defaults and pass
 * their arguments down until they reach ShowMessageDlg, which builds the box, sets its help button
 * and position and runs it. Sizes are worked out once from the text, so the box is laid out
 * completely before it is placed. The one state that outlives a box is the application title,
 * which the short forms use as caption.
 */
#include "MessageDlg.h"

#include "ExceptionText.h"

#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtGui/QClipboard>
#include <QtGui/QDesktopServices>
#include <QtGui/QKeyEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>

#include <memory>

namespace {

QStyle::StandardPixmap iconOf(TMsgDlgType dlgType)
{
    switch (dlgType) {
    case TMsgDlgType::mtWarning:
        return QStyle::SP_MessageBoxWarning;
    case TMsgDlgType::mtError:
        return QStyle::SP_MessageBoxCritical;
    case TMsgDlgType::mtInformation:
        return QStyle::SP_MessageBoxInformation;
    case TMsgDlgType::mtConfirmation:
        return QStyle::SP_MessageBoxQuestion;
    default:
        return QStyle::SP_CustomBase;
    }
}

// The static is built on first use, so a title set during start-up never meets an unbuilt string.
// The reference lets SetApplicationTitle write to the same string that ApplicationTitle reads.
QString &applicationTitleText()
{
    static QString title;
    return title;
}

// Windows that stay on top would cover the modal dialog: they stop staying
// on top while it shows, and those still shown afterwards get it back.
class TopMostNormaliser
{
public:
    explicit TopMostNormaliser(const QWidget *dialog)
    {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window != dialog && window->isVisible() && window->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
                // Changing a window flag hides the window in Qt, hence the show() that follows.
                // Hidden windows are passed over above because that show() would make them appear.
                window->setWindowFlag(Qt::WindowStaysOnTopHint, false);
                window->show();
                m_windows << window;
            }
        }
    }
    ~TopMostNormaliser()
    {
        // A window may be deleted while the dialog runs its event loop; its QPointer is then null
        // and it is skipped. One hidden in the meantime is left alone, as show() would bring it
        // back.
        for (const QPointer<QWidget> &window : std::as_const(m_windows)) {
            if (window && window->isVisible()) {
                window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
                window->show();
            }
        }
    }

private:
    QList<QPointer<QWidget>> m_windows;
};

} // namespace

TMessageDialog::TMessageDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
    , m_image(new QLabel(this))
    , m_message(new QLabel(this))
{
    // Must be set before CreateMessageDialog measures anything, since it takes its metrics from
    // the dialog's font.
    setFont(QApplication::font("QMessageBox"));
    m_image->setObjectName(QStringLiteral("Image"));
    m_image->setGeometry(16, 16, 32, 32);
    m_message->setObjectName(QStringLiteral("Message"));
    // Markup in a message is shown as typed, which also keeps the measured size true to what is
    // drawn.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_message->move(64, 16);
}

// Needs the buttons to exist already. An index outside them, such as -1, leaves the box without a
// help button.
void TMessageDialog::SetHelpButton(int index, int helpContext)
{
    if (index < 0 || index >= m_buttons.size())
        return;
    QPushButton *button = m_buttons.at(index);
    button->setProperty("HelpContext", helpContext);
    // Drops the connection that ends the dialog, so a click on the help button leaves the box open
    // and gives no result.
    disconnect(button, &QPushButton::clicked, this, nullptr);
    connect(button, &QPushButton::clicked, this, [this] {
        if (!m_helpFile.isEmpty())
            QDesktopServices::openUrl(QUrl::fromLocalFile(m_helpFile));
    });
}

// Title, message and button captions as text between rows of 27 dashes. Access key marks are
// removed: "是(&Y)" becomes "是(Y)".
QString TMessageDialog::ContentText() const
{
    const QString line = QString(27, QLatin1Char('-')) + QStringLiteral("\r\n");
    QString buttons;
    for (const QPushButton *button : m_buttons)
        buttons += QString(button->text()).remove(QLatin1Char('&')) + QStringLiteral("   ");
    return line + windowTitle() + QStringLiteral("\r\n") + line + m_message->text() + QStringLiteral("\r\n") + line
           + buttons + QStringLiteral("\r\n") + line;
}

// Escape is the cancel button's; without one it does nothing. Closing the
// window by its frame answers mrCancel.
void TMessageDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        QApplication::beep();
        QGuiApplication::clipboard()->setText(ContentText());
        return;
    }
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // A click rather than reject(), so Escape gives the same result as the button itself. The
        // key is used up even without such a button, because QDialog would otherwise reject the
        // box.
        if (m_cancelButton)
            m_cancelButton->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

// QDialog comes here when its window is closed; its own version would answer 0.
void TMessageDialog::reject()
{
    done(mrCancel);
}

// The caller owns the returned dialog. An index that matches no caption, such as -1, means no
// cancel or no default button.
TMessageDialog *CreateMessageDialog(const QString &message, TMsgDlgType dlgType, const QStringList &captions,
                                    int buttonHeight, int minButtonWidth, int cancelIndex, int defaultIndex)
{
    auto dialog = std::make_unique<TMessageDialog>();
    const QFontMetrics metrics(dialog->font());
    if (dlgType != TMsgDlgType::mtCustom)
        dialog->m_image->setPixmap(dialog->style()->standardIcon(iconOf(dlgType)).pixmap(32, 32));

    // The label fits its text, at least 32 high.
    const QSize textSize = metrics.size(0, message);
    dialog->m_message->setText(message);
    // The text isn't wrapped: the width is that of its longest line, and line breaks add height.
    dialog->m_message->resize(textSize.width(), qMax(32, textSize.height()));
    const QRect label = dialog->m_message->geometry();

    int rowWidth = 0;
    for (int i = 0; i < captions.size(); ++i) {
        auto *button = new QPushButton(captions.at(i), dialog.get());
        button->setObjectName(QStringLiteral("Button%1").arg(i));
        // The x of 0 is provisional, since the row can be placed only when the widths of all
        // buttons are known.
        button->setGeometry(0, label.y() + label.height() + 15,
                            qMax(minButtonWidth, metrics.horizontalAdvance(captions.at(i)) + 20), buttonHeight);
        button->setDefault(i == defaultIndex);
        if (i == cancelIndex)
            dialog->m_cancelButton = button;
        // Results start at 1, which keeps them apart from QDialog's 0 for a rejected dialog.
        QObject::connect(button, &QPushButton::clicked, dialog.get(),
                         [dialog = dialog.get(), result = i + 1] { dialog->done(result); });
        dialog->m_buttons << button;
        rowWidth += button->width() + 3;
    }

    // The label's 48 are the icon and the gap beside it, the final 32 the two side margins. Two
    // buttons of 80 give a rowWidth of 166; with a label 100 wide that is max(163, 148) + 32 =
    // 195.
    const int clientWidth = qMax(rowWidth - 3, label.width() + 48) + 32;
    // The 31 are 15 above the buttons and 16 below: a label 32 high with buttons of 23 gives 16 +
    // 32 + 23 + 31 = 102.
    dialog->setFixedSize(clientWidth, label.y() + label.height() + buttonHeight + 31);
    int x = (clientWidth - (rowWidth - 3)) / 2;
    for (QPushButton *button : std::as_const(dialog->m_buttons)) {
        button->move(x, button->y());
        x += button->width() + 4;
    }
    if (defaultIndex >= 0 && defaultIndex < dialog->m_buttons.size())
        dialog->m_buttons.at(defaultIndex)->setFocus();
    return dialog.release();
}

int ShowMessageDlg(const QString &message, const QString &caption, TMsgDlgType dlgType, int top, int left,
                   const QString &helpFile, int helpContext, int helpIndex, int cancelIndex, int defaultIndex,
                   const QStringList &captions)
{
    const std::unique_ptr<TMessageDialog> dialog(
        CreateMessageDialog(message, dlgType, captions, 23, 80, cancelIndex, defaultIndex));
    dialog->setWindowTitle(caption);
    dialog->SetHelpFile(helpFile);
    dialog->SetHelpButton(helpIndex, helpContext);

    const QScreen *screen = QGuiApplication::primaryScreen();
    // Relies on the fixed size set while building. On a 1920 by 1080 screen at the origin, a box
    // of 195 by 102 goes to (959 - 97, 539 - 50) = (862, 489).
    QPoint position = screen ? screen->geometry().center() - dialog->rect().center() : QPoint();
    // A negative left or top keeps the centred position on that axis; the two are independent.
    if (left >= 0)
        position.setX(left);
    if (top >= 0)
        position.setY(top);
    dialog->move(position);

    // Has to be a named local so that it lasts through exec(). Declared after the dialog, it is
    // destroyed first, when exec() has already returned.
    const TopMostNormaliser normaliser(dialog.get());
    return dialog->exec();
}

int MessageDlgPos(const QString &message, const QString &caption, TMsgDlgType dlgType, int top, int left,
                  int cancelIndex, int defaultIndex, const QStringList &captions)
{
    return ShowMessageDlg(message, caption, dlgType, top, left, QString(), 0, -1, cancelIndex, defaultIndex, captions);
}

int MessageDialog(const QString &message, const QString &caption, TMsgDlgType dlgType, int cancelIndex,
                  int defaultIndex, const QStringList &captions)
{
    return MessageDlgPos(message, caption, dlgType, -1, -1, cancelIndex, defaultIndex, captions);
}

// The first button is the default and none is the cancel button, so Escape does nothing here.
int MessageDialog(const QString &message, const QString &caption, TMsgDlgType dlgType, const QStringList &captions)
{
    return MessageDialog(message, caption, dlgType, -1, 0, captions);
}

bool MessageDialog(const QString &message, const QString &caption)
{
    // Only a click on the first button, "是", gives 1 and so true.
    return MessageDialog(message, caption, TMsgDlgType::mtInformation, {QStringLiteral("是(&Y)"), QStringLiteral("否(&N)")}) == 1;
}

QString ApplicationTitle()
{
    const QString &title = applicationTitleText();
    // Setting an empty title brings the display name back.
    return title.isEmpty() ? QGuiApplication::applicationDisplayName() : title;
}

void SetApplicationTitle(const QString &title)
{
    applicationTitleText() = title;
}

// Escape closes a box with its one button, as it closes the platform's.
void ShowMessagePos(const QString &message, const QString &caption, int left, int top)
{
    // Left and top change places here, as MessageDlgPos takes top first.
    MessageDlgPos(message, caption, TMsgDlgType::mtInformation, top, left, 0, 0, {QStringLiteral("确定(&O)")});
}

void ShowMessage(const QString &message, const QString &caption)
{
    ShowMessagePos(message, caption, -1, -1);
}

void ShowMessage(const QString &message)
{
    ShowMessage(message, ApplicationTitle());
}

void ShowException(const std::exception &exception)
{
    QString text = ExceptionText(exception);
    // Compares character codes: letters and digits lie above the full stop and get one added, so
    // "disk full" becomes "disk full.", while an ending "." or "!" stays as it is. The test for
    // empty text must come first, because back() needs a character.
    if (!text.isEmpty() && text.back() > QLatin1Char('.'))
        text += QLatin1Char('.');
    ShowException(text);
}

// Shows the text unchanged; the full stop is added only in the overload for exceptions. The single
// button is both cancel and default, so Escape closes the box too.
void ShowException(const QString &text)
{
    MessageDialog(text, ApplicationTitle(), TMsgDlgType::mtError, 0, 0, {QStringLiteral("确定(&O)")});
}
