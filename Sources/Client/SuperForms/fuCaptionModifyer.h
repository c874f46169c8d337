#pragma once
// "修改标题": the small dialog in which the user gives a layout item of a
// bill header a new caption ("新标题"), prefilled with the current one.

#include <QtWidgets/QDialog>

class QLineEdit;

class TfmCaptionModifyer : public QDialog
{
    Q_OBJECT
public:
    explicit TfmCaptionModifyer(QWidget *parent = nullptr);

    QLineEdit *edCaption;

    // Shows the dialog modally over the parent with the caption; on OK the
    // caption becomes the text typed and true is answered.
    static bool Execute(QWidget *parent, QString &caption);
};
