#pragma once
// A log window for backups and restores: the log memo and a button that
// closes the window with OK; a closed window frees itself. The server does
// not open it.

#include <QtWidgets/QDialog>

class QPlainTextEdit;
class QPushButton;

class TfmBackRestore : public QDialog
{
    Q_OBJECT
public:
    explicit TfmBackRestore(QWidget *parent = nullptr);

    QPlainTextEdit *mmLog() const { return m_log; }
    QPushButton *btnClose() const { return m_close; }

private:
    QPlainTextEdit *m_log;
    QPushButton *m_close;
};
