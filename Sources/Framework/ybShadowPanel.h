#pragma once
// A panel that, when shadowed, casts a 10-pixel shadow on its parent at
// its right and bottom: a plain panel behind it, made the first time the
// panel is painted.

#include <QtCore/QPointer>
#include <QtWidgets/QFrame>

class TybShadowPanel : public QFrame
{
    Q_OBJECT
public:
    explicit TybShadowPanel(QWidget *parent = nullptr);
    ~TybShadowPanel() override;

    bool Shadowed() const { return m_shadowed; }
    void SetShadowed(bool shadowed);
    // Repaints when changed; the shadow is 10 pixels whatever the depth.
    int ShadowDepth() const { return m_shadowDepth; }
    void SetShadowDepth(int depth);
    // The shadow panel (nullptr until the first paint while shadowed).
    QWidget *ShadowPanel() const { return m_shadow; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_shadowed = false;
    int m_shadowDepth = 6;
    QPointer<QFrame> m_shadow;
};
