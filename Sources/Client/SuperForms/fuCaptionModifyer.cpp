/*
 * Builds a one-field modal dialog in code and wraps it in a static call, so the caller needs no
 * dialog object. Execute fills the edit, runs the dialog and reads the edit back while the local
 * dialog still exists.
 */
#include "fuCaptionModifyer.h"

#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

TfmCaptionModifyer::TfmCaptionModifyer(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmCaptionModifyer"));
    setWindowTitle(QStringLiteral("修改标题"));
    auto *form = new QFormLayout(this);
    edCaption = new QLineEdit(this);
    edCaption->setObjectName(QStringLiteral("edCaption"));
    edCaption->setMinimumWidth(180);
    form->addRow(QStringLiteral("新标题"), edCaption);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

bool TfmCaptionModifyer::Execute(QWidget *parent, QString &caption)
{
    TfmCaptionModifyer dialog(parent);
    dialog.edCaption->setText(caption);
    dialog.edCaption->selectAll();
    // Cancel, Esc and closing the window all leave here with the caller's caption untouched. An
    // empty text confirmed with OK is passed on as it is.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    caption = dialog.edCaption->text();
    return true;
}
