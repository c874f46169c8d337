#pragma once
// The kit's radio group: a caption and a row of choices; ItemIndex is the
// chosen one (-1: none). Changed is reported for the user's choices and for
// SetItemIndex alike, once per change.

#include <QtWidgets/QWidget>

class QButtonGroup;
class QHBoxLayout;
class QLabel;
class QRadioButton;

class TcxRadioGroup : public QWidget
{
    Q_OBJECT
public:
    explicit TcxRadioGroup(const QString &caption, QWidget *parent = nullptr);
    QRadioButton *AddItem(const QString &caption);
    int ItemIndex() const;
    void SetItemIndex(int index);

signals:
    void Changed(int index);

private:
    QHBoxLayout *m_layout;
    QButtonGroup *m_buttons;
};
