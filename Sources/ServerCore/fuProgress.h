#pragma once
// A small window "进度窗口" showing one caption. The server does not open
// it: its progress goes through the application progress bar.

#include <QtWidgets/QWidget>

class QLabel;

class TfmProgress : public QWidget
{
    Q_OBJECT
public:
    explicit TfmProgress(QWidget *parent = nullptr);

    // The caption panel.
    QLabel *pnlCaption() const { return m_caption; }

private:
    QLabel *m_caption;
};
