#pragma once
// The repair history that the take-in, repair and hand-back forms show
// below their lines: the customer's earlier repair tasks (optionally of
// one goods and serial number) in the client's shop, read through the
// query service's stored-procedure call with bound parameters, with the
// fees summed in the footer.
//
//     TqzRepairHistory *history = new TqzRepairHistory(form);
//     history->Refresh(partnerId, goodsId, sequenceCode);

#include "DADataTable.h"

#include <QtWidgets/QWidget>

class TcxGrid;
class TcxGridDBTableView;
class TcxGridDBColumn;

class TqzRepairHistory : public QWidget
{
    Q_OBJECT
public:
    explicit TqzRepairHistory(QWidget *parent = nullptr);

    TcxGrid *gdQuery;
    TcxGridDBTableView *cvQuery;
    TDADataTable cdsHistory{QStringLiteral("P_REPORT_REPAIRHISTORY")};

    // The tasks of the partner in the current shop, narrowed to the goods
    // and the serial number when given (a Null id or an empty number does
    // not narrow). Without a partner the history is only closed.
    void Refresh(const QVariant &partnerId, const QVariant &goodsId = QVariant(),
                 const QString &sequenceCode = QString());
    void Close();
    // The fee columns ("配件费用", "维修费用", "费用总计").
    QList<TcxGridDBColumn *> MoneyColumns() const;
};
