/*
 * Lays out a small prompt whose text box is preset through SetStyleName and read through StyleName
 * after the dialog closes.
 */
#include "fuStyleName.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

TfmStyleName::TfmStyleName(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmStyleName"));
    setWindowTitle(QStringLiteral("样式名称"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("请输入样式名称："), this));
    edtName = new QLineEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    layout->addWidget(edtName);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOk = new QPushButton(QStringLiteral("确定"), this);
    // Lets Enter in the text box press OK.
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString TfmStyleName::StyleName() const
{
    // Gives the text as typed, spaces and emptiness included, and does so after Cancel too, so the
    // caller must check the dialog's result first.
    return edtName->text();
}

void TfmStyleName::SetStyleName(const QString &name)
{
    edtName->setText(name);
    // Selected so that typing replaces the preset name.
    edtName->selectAll();
}
