#pragma once
// The locate dialog of a query form ("定位"): finds the next row whose
// display text in a chosen column contains the key, downwards from the
// focused row, upwards from it, or downwards from the first row, with or
// without regard to case ("区分大小写" checked: case counts). "下一条"
// searches and stays open; OK searches and closes.

#include "fuDialogActionForm.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class TcxGridDBTableView;
class TfmQueryAction;

class TfmQueryResultLocator : public TqzDialogActionForm
{
    Q_OBJECT
public:
    explicit TfmQueryResultLocator(TfmQueryAction *queryForm);

    enum TSearchDirection { sdForward, sdCircle, sdBackward };
    // The row (from 0) the search finds in the view, or -1: rows after
    // focusedRow downwards (sdForward), before it upwards (sdBackward), or
    // from the first row (sdCircle).
    static int FindRow(TcxGridDBTableView *view, int columnIndex, const QString &key, TSearchDirection direction,
                       int focusedRow, bool caseSensitive);

    QComboBox *cbGridColumn;
    QLineEdit *edKey;
    QRadioButton *rbByForward;
    QRadioButton *rbByCircle;
    QRadioButton *rbByBackWard;
    QCheckBox *ckCaseInsensitive;
    QAction *actNext;

    // Searches once; false after the tip of a missing column.
    bool Search();

protected:
    void showEvent(QShowEvent *event) override;

private:
    TfmQueryAction *m_queryForm;
    TcxGridDBTableView *m_view;
    // The view's visible columns, in the order of cbGridColumn.
    QList<int> m_columns;
};
