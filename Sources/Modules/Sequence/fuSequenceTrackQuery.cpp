/*
 * Shows the bills a serial number went through, opened by hand or from another action with
 * parameters. ExecuteWithParams lets the base open the form, writes the parameters into the
 * condition edits and triggers the form's own query, for which BindParams ties those edits to the
 * query's parameters. When the data has arrived, DoAfterQueryData applies the red-word filter
 * again, so the check box holds for the new result too. Filter and colours both work on the loaded
 * rows and need no further query.
 */
#include "fuSequenceTrackQuery.h"

#include "hcqzSequenceController.h"

#include "Actions/qzQueryClasses.h"
#include "qzActionManager.h"
#include "qzParams.h"
#include "ybKeyValueEdit.h"

#include "cxEdit.h"
#include "cxGrid.h"

#include <QtGui/QAction>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>

namespace {

// Posted bills, and transfers whatever their state.
const QString kUnRedWordFilter = QStringLiteral("BILLSTATUS = 1 or BillTypeId = 1667 ");

} // namespace

TfmSequenceTrackQuery::TfmSequenceTrackQuery(QWidget *parent) : TfmQueryAction(parent)
{
    setObjectName(QStringLiteral("fmSequenceTrackQuery"));
    cdsQuery.SetLogicalName(QStringLiteral("P_REPORT_SEQUENCETRACK "));
    edSequenceCode = AddTextCondition(QStringLiteral("edSequenceCode"), QStringLiteral("序列号"));
    edGoods = AddBaseInfoCondition(QStringLiteral("edGoods"), QStringLiteral("商品名称"), stGoods);
    edStoreHouse = AddBaseInfoCondition(QStringLiteral("edStoreHouse"), QStringLiteral("仓库"), stStoreHouse);
    ckShowUnRedWord = new QCheckBox(QStringLiteral("隐藏红冲单据"), cxGroupBox1);
    ckShowUnRedWord->setObjectName(QStringLiteral("ckShowUnRedWord"));
    AddCondition(QString(), ckShowUnRedWord);
    // A toggle only filters the rows already loaded; the query is not run again.
    connect(ckShowUnRedWord, &QCheckBox::toggled, this, [this] { ApplyRedWordFilter(); });

    struct Column
    {
        const char *field;
        const char *caption;
    };
    for (const Column &c : {Column{"SEQUENCECODE", "序列号"}, Column{"BILLDATE", "单据日期"},
                            Column{"BILLCODE", "单据编号"}, Column{"BILLTYPENAME", "单据类型"},
                            Column{"OPERATORNAME", "经手人"}, Column{"GOODSCODE", "商品编码"},
                            Column{"GOODSBARCODE", "商品条码"}, Column{"GOODSNAME", "商品名称"},
                            Column{"SPECIAL", "规格"}, Column{"UNIT", "商品单位"}, Column{"PARTNERNAME", "往来单位"},
                            Column{"INSTOREHOUSENAME", "入库仓库"}, Column{"OUTSTOREHOUSENAME", "出库仓库"},
                            Column{"SEQUENCEREMARK", "序列号备注"}, Column{"BILLREMARK", "单据备注"}}) {
        TcxGridDBColumn *column = cvQuery->CreateColumn(QLatin1String(c.field), QString::fromUtf8(c.caption));
        column->setObjectName(QStringLiteral("cv") + QLatin1String(c.field));
    }
    auto *billDate = cvQuery->GetColumnByFieldName(QStringLiteral("BILLDATE"));
    billDate->SetProperties(new TcxDateEditProperties(billDate));
    cvQuery->GetColumnByFieldName(QStringLiteral("SEQUENCECODE"))->FooterKind = TcxSummaryKind::Count;
    cvQuery->GetColumnByFieldName(QStringLiteral("SEQUENCECODE"))->FooterFormat = QStringLiteral("共计:0条明细");
    // Hidden, but needed: the drawing code below reads both values through the view's columns.
    for (const char *field : {"BILLSTATUS", "SPECIAL_ID"})
        cvQuery->CreateColumn(QLatin1String(field), QLatin1String(field))->SetVisible(false);
    // A red-worded bill in blue, a red-word copy in red (red wins).
    cvQuery->OnCustomDrawCell = [](TcxGridDBTableView *view, TcxGridDBColumn *, int row, TcxCustomDrawCellInfo &info) {
        // A row with a SPECIAL_ID is red even if its status is 2; with SPECIAL_ID Null, status 2
        // gives blue, while status 1 or a Null status (read as 0) keeps the normal colour.
        const QVariant special = view->Value(row, view->GetColumnByFieldName(QStringLiteral("SPECIAL_ID")));
        const QVariant status = view->Value(row, view->GetColumnByFieldName(QStringLiteral("BILLSTATUS")));
        if (!special.isNull())
            info.TextColor = Qt::red;
        else if (status.toInt() == 2)
            info.TextColor = Qt::blue;
    };
}

void TfmSequenceTrackQuery::ApplyRedWordFilter()
{
    // With the box ticked, a row of status 2 disappears unless its BillTypeId is 1667, which stays
    // at any status. Unticked, the filter text is emptied and filtering switched off, so all rows
    // return.
    cdsQuery.SetFilter(ckShowUnRedWord->isChecked() ? kUnRedWordFilter : QString());
    cdsQuery.SetFiltered(ckShowUnRedWord->isChecked());
}

void TfmSequenceTrackQuery::BindParams()
{
    TqzQueryParamObject &params = *ParamObject();
    params.AddParamMap(QStringLiteral("ASTARTDATE"), pcMajorOrEqual, edBeginDate, false);
    params.AddParamMap(QStringLiteral("AENDDATE"), pcLessOrEqual, edEndDate, true);
    params.AddParamMap(QStringLiteral("AGoodsId"), pcEqual, edGoods, false);
    params.AddParamMap(QStringLiteral("AStoreHouseId"), pcEqual, edStoreHouse, false);
    // Bound through a function, so the text is read when the function is called and not when it is
    // bound.
    params.AddParamMap(QStringLiteral("ASequenceCode"), pcEqual,
                       [this]() -> QVariant { return edSequenceCode->Text(); });
}

QWidget *TfmSequenceTrackQuery::GetFirstFocusControl()
{
    return edSequenceCode;
}

void TfmSequenceTrackQuery::InitForm()
{
    // Read before the base runs, since the base's InitForm may change the answer. A repeated call
    // then returns early and leaves the dates the user has chosen.
    const bool first = !FormInitialised();
    TfmQueryAction::InitForm();
    if (!first)
        return;
    edFastDate->setCurrentIndex(edFastDate->findText(QStringLiteral("本年")));
    // Called explicitly because a combo box signals no change when "本年" is already its current
    // entry.
    ApplyFastDate();
}

void TfmSequenceTrackQuery::InitToolBar()
{
    AddBarButtons({actPrint, actPrintPreview, actPrintStyles, actQuickExport}, false);
    AddBarButtons({actExport, actQuery}, true);
    AddBarButtons({actLocate, actGridColumnCustomize}, true);
    AddBarButton(actExit, true);
}

void TqzSequenceTrackQueryAction::RegisterSelf(const TqzActionClass &cls)
{
    TqzQueryActionHandler::RegisterSelf(cls);
    // The stock report opens this query by the name given here, so the two texts must stay the
    // same.
    ActionRepository()->RegisterAction(qzSequenceIds::TrackQuery, QStringLiteral("序列号跟踪查询"), cls,
                                       &TfmSequenceTrackQuery::staticMetaObject, atStockReport);
}

void TqzSequenceTrackQueryAction::OnInit()
{
    TqzQueryActionHandler::OnInit();
    MethodName = QStringLiteral("ExecuteQueryBySp");
}

TfmSequenceTrackQuery *TqzSequenceTrackQueryAction::form()
{
    // Null when there is no form yet or it is of another class; both callers test for it.
    return dynamic_cast<TfmSequenceTrackQuery *>(GetFormIntf());
}

bool TqzSequenceTrackQueryAction::ExecuteWithParams(const TqzParams &params)
{
    // The base goes first, because the edits filled below belong to the form it opens.
    const bool result = TqzQueryActionHandler::ExecuteWithParams(params);
    TfmSequenceTrackQuery *f = form();
    if (!f)
        return result;
    // A position beyond the count gives an empty value, so a missing parameter clears its edit and
    // leaves nothing from an earlier call.
    const auto value = [&](int index) { return index < params.Count() ? params.Param(index).Value() : QVariant(); };
    f->edSequenceCode->SetEditValue(value(0).toString());
    f->edGoods->SetEditValue(value(1));
    f->edStoreHouse->SetEditValue(value(2));
    // The dates count only as a pair: 5 parameters set both, while 3 or 4 give the current year
    // and a lone start date is ignored.
    if (params.Count() >= 5) {
        f->edBeginDate->SetDate(value(3).toDate());
        f->edEndDate->SetDate(value(4).toDate());
    } else {
        f->edFastDate->setCurrentIndex(f->edFastDate->findText(QStringLiteral("本年")));
        f->ApplyFastDate();
    }
    // Triggered only after every edit is filled, since the query takes its conditions from them.
    // The stored parameters are cleared last, when nothing needs them any more.
    f->actQuery->trigger();
    Params().Clear();
    return result;
}

void TqzSequenceTrackQueryAction::DoAfterQueryData()
{
    TqzQueryActionHandler::DoAfterQueryData();
    if (TfmSequenceTrackQuery *f = form())
        f->ApplyRedWordFilter();
}
