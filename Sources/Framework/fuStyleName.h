#pragma once
// The name prompt of a print style ("样式名称"): the caller reads the text
// after OK.

#include <QtWidgets/QDialog>

class QLineEdit;
class QPushButton;

class TfmStyleName : public QDialog
{
    Q_OBJECT
public:
    explicit TfmStyleName(QWidget *parent = nullptr);
    QString StyleName() const;
    void SetStyleName(const QString &name);

    QLineEdit *edtName;
    QPushButton *btnOk;
    QPushButton *btnCancel;
};
