/*
 * Adds four label columns to the inherited style window and keeps the values of a printer's style
 * table in step with them. SetPrinterObject has to come first: it stores the printer that copying,
 * designing and previewing work on, and hooks two rules into its style table. One rule adapts the
 * columns to the current row, the other corrects a row before it is posted. The table belongs to
 * the printer, not to the window, so detach takes the hooks out again on rebinding and on
 * destruction.
 */
#include "fuBarCodePrintStyle.h"

#include "Printers/qzBarCodePrinter.h"
#include "qzClientUtils.h"
#include "qzFramework.h"
#include "qzFrameworkIntf.h"

#include "qzExceptions.h"

#include "DADataStreamer.h"
#include "DADataTable.h"
#include "DARemoteDataAdapter.h"
#include "cxEdit.h"
#include "cxGrid.h"

namespace {

TcxImageComboBoxProperties *imageCombo(TcxGridDBColumn *column, const QList<TcxImageComboBoxItem> &items)
{
    auto *properties = new TcxImageComboBoxProperties(column);
    properties->Items = items;
    column->SetProperties(properties);
    return properties;
}

// "基本条码" (0), then the bar-code types in use.
QList<TcxImageComboBoxItem> barCodeTypes()
{
    // The fixed choice goes in first, so that each early return below still gives a list of one
    // item: without a framework, without its service, or when the answer holds no dataset.
    QList<TcxImageComboBoxItem> items{{0, QStringLiteral("基本条码")}};
    IqzFrameworkService *service = Framework() ? Framework()->GetFrameworkService() : nullptr;
    if (!service)
        return items;
    TDADataStreamer reader;
    // Types marked as stopped are filtered out by the query, so a style that still refers to one
    // finds no matching item in this list.
    reader.Initialize(service->GetDataSet(QStringLiteral("select * from BarCodeType where stoped = 0")).toByteArray());
    const QStringList names = reader.DatasetNames();
    if (names.isEmpty())
        return items;
    TDADataTable types;
    reader.ReadDataset(names.first(), types);
    for (types.First(); !types.Eof(); types.Next())
        items.append({types.FieldByName(QStringLiteral("ID_")).AsLargeInt(),
                      types.FieldByName(QStringLiteral("NAME_")).AsString()});
    return items;
}

} // namespace

TfmBarCodePrintStyle::TfmBarCodePrintStyle(QWidget *parent) : TfmPrintStyle(parent)
{
    setObjectName(QStringLiteral("fmBarCodePrintStyle"));
    setWindowTitle(QStringLiteral("条码标签打印样式"));
    clEndless->SetVisible(false);
    clBlankLine->SetVisible(false);
    clBarCodeType = tvStyles->CreateColumn(QStringLiteral("BARCODETYPEID"), QStringLiteral("条码类型"));
    imageCombo(clBarCodeType, barCodeTypes());
    clQtyKind = tvStyles->CreateColumn(QStringLiteral("QTYKIND"), QStringLiteral("打印次数获取"));
    imageCombo(clQtyKind, {{0, QStringLiteral("固定次数")}, {1, QStringLiteral("单据数量")}});
    clPlusRule = tvStyles->CreateColumn(QStringLiteral("PLUSRULE"), QStringLiteral("运算符"));
    imageCombo(clPlusRule, {{QStringLiteral("无"), QStringLiteral("无")},
                            {QStringLiteral("+"), QStringLiteral("+")},
                            {QStringLiteral("*"), QStringLiteral("*")}});
    clQty = tvStyles->CreateColumn(QStringLiteral("QTY"), QStringLiteral("打印次数"));
    // Kept in a member because ApplyColumnRule changes the minimum with the current row; 1 is the
    // limit for a fixed count, until a row says otherwise.
    m_qty = new TcxSpinEditProperties(clQty);
    m_qty->MinValue = 1;
    clQty->SetProperties(m_qty);
    // The label columns stand after the name and the default flags.
    int index = clLocalDefault->Index() + 1;
    // If clLocalDefault stood at index 3, the four columns would take 4, 5, 6 and 7, in the order
    // of this list.
    for (TcxGridDBColumn *column : {clBarCodeType, clQtyKind, clPlusRule, clQty})
        column->SetIndex(index++);
}

TfmBarCodePrintStyle::~TfmBarCodePrintStyle()
{
    detach();
}

// Undoes the hooks of SetPrinterObject and may be called at any time: with nothing bound, or once
// the listener's second callback has cleared m_styles, it returns without touching the table.
void TfmBarCodePrintStyle::detach()
{
    if (!m_styles)
        return;
    if (m_listener >= 0)
        m_styles->RemoveDataListener(m_listener);
    m_styles->SetBeforePost(nullptr);
    m_listener = -1;
    m_styles = nullptr;
}

// Old hooks are removed before the new table is taken, so binding a second printer leaves no
// callback of this window on the first one's table. The printer must not be null, since its Styles
// are read at once.
void TfmBarCodePrintStyle::SetPrinterObject(TqzBarCodePrinter *printer)
{
    detach();
    m_labels = printer;
    TfmPrintStyle::SetPrinterObject(printer);
    m_styles = printer->Styles;
    // Both callbacks capture this window, which is why the destructor has to remove the listener.
    // The second one only forgets the pointer, so that detach does not use it afterwards.
    m_listener = m_styles->AddDataListener([this] { ApplyColumnRule(); }, [this] { m_styles = nullptr; });
    // A row with QTYKIND 0, operator "+" and count 0 is posted with "无" and 1; a row with QTYKIND
    // 1 keeps what was entered, including a count of 0.
    m_styles->SetBeforePost([](TDADataTable &styles) {
        // A fixed count needs no operator and prints at least one label.
        if (styles.FieldByName(QStringLiteral("QTYKIND")).AsInteger() != 0)
            return;
        styles.FieldByName(QStringLiteral("PLUSRULE")).SetValue(QStringLiteral("无"));
        if (styles.FieldByName(QStringLiteral("QTY")).AsInteger() == 0)
            styles.FieldByName(QStringLiteral("QTY")).SetValue(1);
    });
    // The listener only reports what happens from now on, so the rule is applied once by hand for
    // the row that is already current.
    ApplyColumnRule();
}

void TfmBarCodePrintStyle::ApplyColumnRule()
{
    // Without a current row there is no count kind to read, and the columns keep their last
    // settings.
    if (!m_styles || !m_styles->Active() || m_styles->IsEmpty())
        return;
    const bool fromBill = m_styles->FieldByName(QStringLiteral("QTYKIND")).AsInteger() != 0;
    clPlusRule->Focusing = fromBill;
    m_qty->MinValue = fromBill ? 0 : 1;
}

void TfmBarCodePrintStyle::takeSettings()
{
    // An open edit is posted first, which also runs the posting rule, so the printer takes the
    // corrected values and not the half-entered ones.
    if (m_styles && m_styles->State() == TDADatasetState::Edit)
        m_styles->Post();
    m_labels->TakeStyleSettings();
}

void TfmBarCodePrintStyle::CopyStyle()
{
    // All values are read into locals before Append, because the same field lookups refer to the
    // new row afterwards.
    TDADataTable *styles = m_labels->Styles;
    if (styles->IsEmpty())
        return;
    const QString name = styles->FieldByName(QStringLiteral("NAME_")).AsString();
    const QVariant qty = styles->FieldByName(QStringLiteral("QTY")).Value();
    const QVariant plusRule = styles->FieldByName(QStringLiteral("PLUSRULE")).Value();
    const QVariant qtyKind = styles->FieldByName(QStringLiteral("QTYKIND")).Value();
    const QVariant barCodeType = styles->FieldByName(QStringLiteral("BARCODETYPEID")).Value();
    const QVariant style = styles->FieldByName(QStringLiteral("STYLE")).Value();
    // Fetched before Append, so that an exception here leaves no half-filled row in the table.
    const qint64 id = Framework()->GetId();
    styles->Append();
    styles->FieldByName(QStringLiteral("ID_")).SetValue(id);
    styles->FieldByName(QStringLiteral("NAME_")).SetValue(name + QStringLiteral("(复制)"));
    styles->FieldByName(QStringLiteral("QTY")).SetValue(qty);
    styles->FieldByName(QStringLiteral("PLUSRULE")).SetValue(plusRule);
    styles->FieldByName(QStringLiteral("QTYKIND")).SetValue(qtyKind);
    styles->FieldByName(QStringLiteral("BARCODETYPEID")).SetValue(barCodeType);
    // The default flag is the one value not carried over; a copy of the default style would
    // otherwise make a second default.
    styles->FieldByName(QStringLiteral("ISDEFAULT")).SetValue(0);
    styles->FieldByName(QStringLiteral("STYLE")).SetValue(style);
    styles->Post();
    // Post only completes the row in the local table; the adapter then sends the table's changes
    // on.
    m_labels->GetSystemAdapter()->ApplyUpdates({styles});
}

void TfmBarCodePrintStyle::DesignStyle()
{
    TDADataTable *styles = m_labels->Styles;
    if (styles->IsEmpty())
        return;
    // Asked before takeSettings, so declining leaves an open edit unposted and the printer's
    // settings as they were.
    if (TqzPrinter::IsStandardStyle(focusedName()) &&
        !AskWithCancel(QStringLiteral("不建议直接修改标准样式，是否继续？")))
        return;
    takeSettings();
    m_labels->Design();
}

void TfmBarCodePrintStyle::PreviewStyle()
{
    TDADataTable *styles = m_labels->Styles;
    if (styles->IsEmpty())
        return;
    // Settings are taken before the preview starts, so that it shows the row's present values, and
    // the style is then named by its ID_ and not by its position.
    takeSettings();
    m_labels->PrintPreviewStyle(styles->FieldByName(QStringLiteral("ID_")).AsLargeInt());
}
