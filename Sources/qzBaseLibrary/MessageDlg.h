#pragma once
// The application's message box: an icon, a message and a row of buttons
// whose captions the caller gives, modal, with Ctrl+C copying its content as
// text. Button i (from 0) answers i + 1; closing the window otherwise answers
// mrCancel (2), as the second button does.

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtWidgets/QDialog>

#include <exception>

class QLabel;
class QPushButton;

// The kinds of message, by their icons. Scoped: the message objects have a
// member mtCustom of their own.
enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// The modal result of a window closed without a button.
inline constexpr int mrCancel = 2;

class TMessageDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TMessageDialog(QWidget *parent = nullptr);

    QLabel *Image() const { return m_image; }
    QLabel *Message() const { return m_message; }
    const QList<QPushButton *> &Buttons() const { return m_buttons; }
    // The help file, opened with the desktop's program by the help button.
    void SetHelpFile(const QString &helpFile) { m_helpFile = helpFile; }
    const QString &HelpFile() const { return m_helpFile; }
    // Makes the button the help button: it carries the help context and
    // opens the help file instead of closing the dialog.
    void SetHelpButton(int index, int helpContext);

    // The dialog's content as the text Ctrl+C puts on the clipboard.
    QString ContentText() const;

    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    friend TMessageDialog *CreateMessageDialog(const QString &, TMsgDlgType, const QStringList &, int, int, int, int);

    QLabel *m_image;
    QLabel *m_message;
    QList<QPushButton *> m_buttons;
    QPushButton *m_cancelButton = nullptr;
    QString m_helpFile;
};

// A new dialog (owned by the caller) laid out for the message and captions.
TMessageDialog *CreateMessageDialog(const QString &message, TMsgDlgType dlgType, const QStringList &captions,
                                    int buttonHeight, int minButtonWidth, int cancelIndex, int defaultIndex);
// Shows a dialog modally and answers its result. It is placed at left and top
// when they are >= 0, at the screen centre when both are negative. The help
// button, when helpIndex names one, carries the help context and opens the
// help file without closing the dialog.
int ShowMessageDlg(const QString &message, const QString &caption, TMsgDlgType dlgType, int top, int left,
                   const QString &helpFile, int helpContext, int helpIndex, int cancelIndex, int defaultIndex,
                   const QStringList &captions);
int MessageDlgPos(const QString &message, const QString &caption, TMsgDlgType dlgType, int top, int left,
                  int cancelIndex, int defaultIndex, const QStringList &captions);
int MessageDialog(const QString &message, const QString &caption, TMsgDlgType dlgType, int cancelIndex,
                  int defaultIndex, const QStringList &captions);
// No cancel button, the first button default.
int MessageDialog(const QString &message, const QString &caption, TMsgDlgType dlgType, const QStringList &captions);
// "是(&Y)" / "否(&N)": true when the first was chosen.
bool MessageDialog(const QString &message, const QString &caption);
// The application's title, the caption of its message boxes
// (Application.Title): the one set, otherwise the application's display
// name.
QString ApplicationTitle();
void SetApplicationTitle(const QString &title);
// One button "确定(&O)".
void ShowMessagePos(const QString &message, const QString &caption, int left, int top);
void ShowMessage(const QString &message, const QString &caption);
// With the application's title as caption.
void ShowMessage(const QString &message);
// The exception's message, with "." added when its last character is
// greater than "."; error type, the application's title as caption.
void ShowException(const std::exception &exception);
void ShowException(const QString &text);
