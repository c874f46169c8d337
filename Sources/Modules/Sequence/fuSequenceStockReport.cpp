/*
 * Lists the serial numbers in stock and leads from a row to its history. BindParams ties the goods
 * and store house edits to the query's parameters, and the action supplies the method that runs
 * it. TrackFocusedRow, reached from the toolbar, the grid's popup menu or ShowBill, takes the
 * number, goods and store house of the focused row and opens the track query by its registered
 * name.
 */
#include "fuSequenceStockReport.h"

#include "hcqzSequenceController.h"

#include "Actions/qzQueryClasses.h"
#include "qzActionController.h"
#include "qzActionManager.h"
#include "qzParams.h"
#include "ybKeyValueEdit.h"

#include "cxEdit.h"
#include "cxGrid.h"

#include <QtGui/QAction>
#include <QtWidgets/QMenu>

TfmSequenceStockReport::TfmSequenceStockReport(QWidget *parent) : TfmQueryAction(parent)
{
    setObjectName(QStringLiteral("fmSequenceStockReport"));
    cdsQuery.SetLogicalName(QStringLiteral("P_R_SEQUENCESTOCK"));
    // The date panel goes because BindParams passes no dates: only goods and store house narrow
    // the result.
    plDateInput->setVisible(false);
    edGoods = AddBaseInfoCondition(QStringLiteral("edGoods"), QStringLiteral("商品名称"), stGoods);
    edStoreHouse = AddBaseInfoCondition(QStringLiteral("edStoreHouse"), QStringLiteral("仓库"), stStoreHouse);

    struct Column
    {
        const char *field;
        const char *caption;
    };
    for (const Column &c : {Column{"cd_", "入库时间"}, Column{"storehousename", "仓库"}, Column{"BARCODE", "商品条码"},
                            Column{"CODE_", "商品编码"}, Column{"GoodsName", "商品名称"}, Column{"UNIT", "单位"},
                            Column{"SPECIAL", "规格"}, Column{"sequencecode", "序列号"}, Column{"Remark", "备注"}}) {
        // The captions are Chinese in narrow literals and need fromUtf8; the field names are plain
        // ASCII, so Latin-1 is enough.
        TcxGridDBColumn *column = cvQuery->CreateColumn(QLatin1String(c.field), QString::fromUtf8(c.caption));
        column->setObjectName(QStringLiteral("cv") + QLatin1String(c.field));
    }
    TcxGridDBColumn *inDate = cvQuery->GetColumnByFieldName(QStringLiteral("cd_"));
    inDate->SetProperties(new TcxDateEditProperties(inDate));
    TcxGridDBColumn *code = cvQuery->GetColumnByFieldName(QStringLiteral("sequencecode"));
    code->FooterKind = TcxSummaryKind::Count;
    code->FooterFormat = QStringLiteral("共计0条明细");

    actSequence->setText(QStringLiteral("序列号跟踪"));
    SetOnExecute(actSequence, [this] { TrackFocusedRow(); });
    GridPopupMenu->addAction(QStringLiteral("明细查询"), actSequence, &QAction::trigger);
}

void TfmSequenceStockReport::TrackFocusedRow()
{
    // Checked here as well as in UpdateActions, because ShowBill calls this without going through
    // the action, and rows may exist with none focused.
    if (!cdsQuery.Active() || cdsQuery.IsEmpty() || cvQuery->FocusedRowIndex() < 0)
        return;
    // The view's row number is mapped to the record's index first, as the two need not agree once
    // the grid is sorted.
    const int record = cvQuery->RecordIndex(cvQuery->FocusedRowIndex());
    const QList<QVariant> &row = cdsQuery.RowValues(record);
    const auto value = [&](const char *field) { return row.value(cdsQuery.Fields().IndexOf(QLatin1String(field))); };
    TqzParams params;
    // The track query reads these by position, not by name: 0 the number, 1 the goods, 2 the store
    // house. Three parameters carry no dates, so it falls back to the current year.
    params.AddParam(QStringLiteral("p0"), value("SequenceCode"));
    params.AddParam(QStringLiteral("p1"), value("GoodsId"));
    params.AddParam(QStringLiteral("p2"), value("StoreHouseId"));
    ActionController()->ExecuteWithParams(QStringLiteral("序列号跟踪查询"), params);
}

void TfmSequenceStockReport::BindParams()
{
    TqzQueryParamObject &params = *ParamObject();
    params.AddParamMap(QStringLiteral("AGoodsId"), pcEqual, edGoods, false);
    params.AddParamMap(QStringLiteral("AStoreHouseId"), pcEqual, edStoreHouse, false);
}

QWidget *TfmSequenceStockReport::GetFirstFocusControl()
{
    return edGoods;
}

void TfmSequenceStockReport::InitToolBar()
{
    AddBarButtons({actPrint, actPrintPreview, actPrintStyles, actQuickExport}, false);
    AddBarButtons({actExport, actQuery}, true);
    AddBarButton(actSequence, true);
    AddBarButtons({actLocate, actGridColumnCustomize}, true);
    AddBarButton(actExit, true);
}

void TfmSequenceStockReport::UpdateActions()
{
    TfmQueryAction::UpdateActions();
    actSequence->setEnabled(cdsQuery.Active() && !cdsQuery.IsEmpty());
}

void TqzSequenceStockReportAction::RegisterSelf(const TqzActionClass &cls)
{
    TqzQueryActionHandler::RegisterSelf(cls);
    ActionRepository()->RegisterAction(qzSequenceIds::StockReport, QStringLiteral("序列号库存查询"), cls,
                                       &TfmSequenceStockReport::staticMetaObject, atStockReport);
}

void TqzSequenceStockReportAction::OnInit()
{
    // Set after the base's OnInit, so that this name is the one that stands.
    TqzQueryActionHandler::OnInit();
    MethodName = QStringLiteral("ExecuteQueryBySP");
}
