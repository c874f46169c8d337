/*
 * Builds a dialog with a read-only log on a single untitled tab page and a close button below.
 */
#include "fuBackRestore.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>

TfmBackRestore::TfmBackRestore(QWidget *parent)
    : QDialog(parent), m_log(new QPlainTextEdit), m_close(new QPushButton(QStringLiteral("确定")))
{
    // Closing deletes the window, so it must be made with new, and the pointers from mmLog and
    // btnClose are dead afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    m_log->setReadOnly(true);
    auto *pages = new QTabWidget;
    auto *page = new QWidget;
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->addWidget(m_log);
    pages->addTab(page, QString());

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    layout->addLayout(buttons);
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
}
