#pragma once
// The splash window shown from the first start-up steps until the required
// modules are loaded; its status line tells which module is loading.

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QLabel;

class TfmSplash : public QWidget
{
    Q_OBJECT
public:
    // A window without border or owner, centred on the screen.
    explicit TfmSplash(QWidget *parent = nullptr);

    // Shows the picture and the edition ("专业版").
    void FormCreate();

    QLabel *Image1;
    QLabel *lbStatus;
    QLabel *lbVersionStr;
};

// The splash while it exists; empty before it is made and after it is
// freed.
extern QPointer<TfmSplash> fmSplash;
