#pragma once
// The small dialogs of the designer's commands. Each shows the values it
// is given, and on OK writes the user's back and answers true.

#include "frxDesign.h"

#include <QtCore/QList>
#include <QtCore/QStringList>

class QWidget;

bool frxAskPageSettings(QWidget *parent, TfrxPageSettings &settings);
// Rows of texts under the headers, rows added and removed by the user.
bool frxAskTable(QWidget *parent, const QString &title, const QStringList &headers, QList<QStringList> &rows);
// Items to tick; the ticked ones.
bool frxAskChecks(QWidget *parent, const QString &title, const QStringList &items, QStringList &checked);
bool frxAskReplace(QWidget *parent, QString &find, QString &replace);
bool frxAskReportOptions(QWidget *parent, bool &twoPass, QString &description);
bool frxAskDesignerOptions(QWidget *parent, double &gridSize, bool &snap, bool &show);
