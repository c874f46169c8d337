#pragma once
// The system's message box: an icon by kind, the message in a read-only
// memo sized to the text, and up to five buttons, answering which was
// pressed (pdrNone when the window was closed otherwise).
//
//     if (TfmMessageDialog::ShowDialog(text, caption, pdtQuery, {pbtYes, pbtNo}, 0) == pdrYes) ...

#include "qzTypes.h"

#include <QtWidgets/QDialog>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class TfmMessageDialog : public QDialog
{
    Q_OBJECT
public:
    // The caption empty: the application's name. The focused button is
    // the one at that index of the buttons.
    TfmMessageDialog(const QString &message, const QString &caption, TqzDialogType dialogType,
                     const TqzButtonTypeArray &buttons, int focusIndex, QWidget *parent = nullptr);
    ~TfmMessageDialog() override;

    // Shows the box modally (the client's modal flag set meanwhile) and
    // answers the button pressed.
    static TqzDialogResult ShowDialog(const QString &message, const QString &caption, TqzDialogType dialogType,
                                      const TqzButtonTypeArray &buttons, int focusIndex);

    TqzDialogResult Result() const { return m_result; }
    TqzDialogType DialogType() const { return m_dialogType; }
    QString Message() const { return m_message; }
    // The button of a type, shown or not.
    QPushButton *ButtonOf(TqzButtonType type) const;
    // The buttons shown, in the order they were asked for.
    QList<QPushButton *> ShownButtons() const;
    // The left edges the buttons were given, in the box's design width
    // (389): the buttons keep their distance from the right edge as the box
    // grows.
    const QList<int> &ButtonPositions() const { return m_positions; }
    static constexpr int DesignWidth = 389;
    bool IsCancelButton(const QPushButton *button) const { return m_cancelButtons.contains(button); }
    QPlainTextEdit *Memo() const { return m_memo; }
    QLabel *Icon() const { return m_icon; }

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void initButtons(const TqzButtonTypeArray &buttons);
    void layOutMessage();
    void placeButtons();
    void answer(TqzDialogResult result);

    TqzDialogType m_dialogType;
    TqzDialogResult m_result = pdrNone;
    QString m_message;
    int m_focusIndex;
    TqzButtonTypeArray m_buttonTypes;
    QList<int> m_positions;
    QList<const QPushButton *> m_cancelButtons;
    QPushButton *m_buttons[5] = {};
    QLabel *m_icon = nullptr;
    QPlainTextEdit *m_memo;
    QFrame *m_bevel;
    QWidget *m_panel;
};
