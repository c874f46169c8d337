/*
 * Builds a dialog-type window whose vertical layout holds one centred, framed caption label and
 * makes the window its parent.
 */
#include "fuProgress.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

TfmProgress::TfmProgress(QWidget *parent) : QWidget(parent, Qt::Dialog), m_caption(new QLabel)
{
    setWindowTitle(QStringLiteral("进度窗口"));
    m_caption->setAlignment(Qt::AlignCenter);
    m_caption->setFrameShape(QFrame::Panel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_caption);
}
