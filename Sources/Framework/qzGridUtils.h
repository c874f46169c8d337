#pragma once
// Routines over the client's grid views: focus and selection, columns by
// field, lookup columns and check columns.

#include "qzTypes.h"

#include <QtCore/QList>
#include <QtCore/QString>

class QObject;
class TcxGridDBColumn;
class TcxGridDBTableView;

class TqzGridUtils
{
public:
    // The focused row becomes the only selected one.
    static void SelectGridFocusedRecord(TcxGridDBTableView *view);
    // The column edits base information of the kind through the lookup edit.
    static void InitLookupColumn(TcxGridDBColumn *column, TqzSelectType selectType, bool onlyLeaf = false,
                                 const QString &displayField = QStringLiteral("NAME_"));
    // The index of the first column bound to the field (letter case
    // ignored), -1 when none.
    static int GetColIndexByFieldName(TcxGridDBTableView *view, const QString &fieldName);
    static void FocusFirstColumn(TcxGridDBTableView *view);
    static void FocusLastColumn(TcxGridDBTableView *view);
    static void SetColumnFocusing(TcxGridDBColumn *column, bool focusing);
    static void SetColumnFocusing(const QList<TcxGridDBColumn *> &columns, bool focusing);

    // A check column: values 1 and 0, a header that checks or clears every
    // row, the space key and a double click that toggle the selected rows.
    static constexpr int CheckColumnTag = 333;
    static void SetAsCheckColumn(TcxGridDBColumn *column);
    static void OnCheckColumnHeaderClick(TcxGridDBColumn *column);
    static void NewKeyDown(QObject *sender, int &key);
    static void NewEditKeyDown(QObject *sender, int &key);
    static void NewCellDblClick(TcxGridDBTableView *view);
};

TqzGridUtils &GridUtils();

void InitLookupColumn(TcxGridDBColumn *column, TqzSelectType selectType, bool onlyLeaf = false,
                      const QString &displayField = QStringLiteral("NAME_"));
