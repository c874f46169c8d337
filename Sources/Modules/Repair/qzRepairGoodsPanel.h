#pragma once
// The panel below the lines of the repair and hand-back bills: the goods
// under repair of the bill's task (read-only edits filled from the
// profile's P_GETREPAIRINGOODSINFO) and the customer's repair history, on
// two pages under a thin rule. The form shows or hides both with its
// "显示待修商品信息" check box.
//
//     TqzRepairGoodsPanel *goods = new TqzRepairGoodsPanel(form, form->layout());
//     QVariant goodsId = goods->Load(billId);

#include "DADataTable.h"

#include <QtCore/QObject>
#include <QtCore/QVariant>

class QFrame;
class QLayout;
class QTabWidget;
class QWidget;
class TcxCustomEdit;
class TqzPrinter;
class TqzRepairHistory;

class TqzRepairGoodsPanel : public QObject
{
    Q_OBJECT
public:
    // Puts the rule and the pages at the end of the layout.
    TqzRepairGoodsPanel(QWidget *form, QLayout *layout);

    QFrame *splRepairGoodsInfo;
    QTabWidget *pgRepairGoodsInfo;
    TcxCustomEdit *edGoodsName, *edUnit, *edBuyDate, *edWarranty, *edSequenceCode, *edWarrantType, *edTmpFee;
    TcxCustomEdit *edErrorDesc, *edSuggest;
    TqzRepairHistory *History;
    // The row of the goods under repair.
    TDADataTable cdsGoodsRepairInfo{QStringLiteral("GoodsRepairInfo")};

    // Fills the goods page from the server's row of the bill's task;
    // answers the goods id (Null without a row).
    QVariant Load(qint64 billId);
    // A field of the row read by Load (Null without a row or field).
    QVariant Value(const char *field);
    // The history of the partner and goods, while its page is shown.
    void RefreshHistory(const QVariant &partnerId, const QVariant &goodsId);
    void SetShown(bool shown);
    // The goods row as the print data "待修商品信息".
    void RegisterPrintData(TqzPrinter &printer);
};
