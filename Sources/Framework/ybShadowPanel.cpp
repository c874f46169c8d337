#include "ybShadowPanel.h"

TybShadowPanel::TybShadowPanel(QWidget *parent) : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
}

TybShadowPanel::~TybShadowPanel()
{
    delete m_shadow;
}

void TybShadowPanel::SetShadowed(bool shadowed)
{
    if (shadowed == m_shadowed)
        return;
    m_shadowed = shadowed;
    update();
}

void TybShadowPanel::SetShadowDepth(int depth)
{
    if (depth == m_shadowDepth)
        return;
    m_shadowDepth = depth;
    update();
}

// The shadow is a panel 10 pixels larger than this one at the same place,
// behind every sibling, so that its right and bottom band show.
void TybShadowPanel::paintEvent(QPaintEvent *event)
{
    if (m_shadowed && !m_shadow && parentWidget()) {
        m_shadow = new QFrame(parentWidget());
        m_shadow->setObjectName(objectName() + QStringLiteral("Shadow"));
        m_shadow->setAutoFillBackground(true);
        QPalette palette = m_shadow->palette();
        palette.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
        m_shadow->setPalette(palette);
        m_shadow->setGeometry(x(), y(), width() + 10, height() + 10);
        m_shadow->lower();
        m_shadow->show();
    }
    QFrame::paintEvent(event);
}
