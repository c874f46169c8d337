/*
 * Shows a table of bills above the lines of the focused one, and lets the user tick those lines.
 * The constructor takes over the bills and a loader. A change of the focused row and a call of
 * ChooseBill both end in showLines, which has the loader fetch that bill's lines and hands them to
 * the lower grid. The id of the bill last shown is kept, so that coming to it by both ways loads
 * it once. The dialog owns both tables while the views hold plain pointers, so a view lets go of
 * its table before that table is released.
 */
#include "qzRefBillDialog.h"

#include "qzBillDialogs.h"

#include "qzFramework.h"
#include "qzGridUtils.h"
#include "Selectors/qzSelectorInterfaces.h"

#include "DADataTable.h"
#include "cxEdit.h"
#include "cxGrid.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <tuple>

TfmRefBillSelect::TfmRefBillSelect(const QString &refBillTypeCode, std::unique_ptr<TDADataTable> bills,
                                   std::function<std::unique_ptr<TDADataTable>(qint64)> loadLines, QWidget *parent)
    : QDialog(parent), m_bills(std::move(bills)), m_loadLines(std::move(loadLines))
{
    setObjectName(QStringLiteral("fmRefBillSelect"));
    setWindowTitle(QStringLiteral("调用单据"));
    auto *layout = new QVBoxLayout(this);
    // The kind by its name, as the user knows it; the code when the list
    // of bill types does not hold it.
    IqzBaseInfoLookupEx *lookup = Framework()->GetLookupInterface();
    const QString typeName = lookup ? lookup->GetBillTypeName(refBillTypeCode) : QString();
    auto *caption =
        new QLabel(QStringLiteral("单据类型：%1").arg(typeName.isEmpty() ? refBillTypeCode : typeName), this);
    caption->setObjectName(QStringLiteral("lbRefBillType"));
    layout->addWidget(caption);

    auto *billGrid = new TcxGrid(this);
    billGrid->setObjectName(QStringLiteral("grdBills"));
    m_billView = billGrid->CreateView();
    m_billView->setObjectName(QStringLiteral("cvBills"));
    m_billView->SetDataTable(m_bills.get());
    // Only fields the table really has become columns, so a kind of bill without a partner or a
    // remark has a narrower grid, not an error.
    for (const auto &[field, title, width] :
         {std::tuple{"CODE_", "单据编号", 130}, std::tuple{"BILLDATE", "日期", 90},
          std::tuple{"PARTNERNAME", "往来单位", 160}, std::tuple{"TOTALMONEY", "金额", 90},
          std::tuple{"OPERATORNAME", "经办人", 80}, std::tuple{"REMARK", "备注", 160}})
        if (m_bills->FindField(QString::fromLatin1(field))) {
            TcxGridDBColumn *column = m_billView->CreateColumn(QString::fromLatin1(field), QString::fromUtf8(title));
            column->SetWidth(width);
            // The bill's day; the time of the stamp says nothing here.
            if (qstrcmp(field, "BILLDATE") == 0)
                column->SetProperties(new TcxDateEditProperties());
        }
    m_billView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(billGrid, 1);

    auto *lineGrid = new TcxGrid(this);
    lineGrid->setObjectName(QStringLiteral("grdLines"));
    m_lineView = lineGrid->CreateView();
    m_lineView->setObjectName(QStringLiteral("cvLines"));
    layout->addWidget(lineGrid, 1);

    connect(AddDialogButtons(this, layout), &QPushButton::clicked, this, &QDialog::accept);

    // Connected before the first bill is chosen, so that choice may reach showLines twice, by the
    // signal and by ChooseBill itself; the id check there ends the second.
    connect(m_billView->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { showLines(); });
    if (!m_bills->IsEmpty())
        ChooseBill(0);
    resize(760, 520);
}

// The grids are child widgets, deleted by the base class after m_bills and m_lines are already
// gone, so the views are detached here first.
TfmRefBillSelect::~TfmRefBillSelect()
{
    m_billView->SetDataTable(nullptr);
    m_lineView->SetDataTable(nullptr);
}

// The direct call is needed because focusing the row that is already current sends no
// currentRowChanged.
void TfmRefBillSelect::ChooseBill(int row)
{
    m_billView->SetFocusedRowIndex(row);
    showLines();
}

void TfmRefBillSelect::showLines()
{
    if (m_bills->IsEmpty())
        return;
    // The id is read from the table's current record, so this relies on the view moving that
    // record along with its focus.
    const qint64 id = m_bills->FieldByName(QStringLiteral("ID_")).AsLargeInt();
    // Loading the same bill again would replace m_lines and lose the ticks made in it.
    if (id == m_shownBill)
        return;
    m_shownBill = id;
    // The assignment below destroys the previous lines, so the view must drop them before it and
    // take the new ones after.
    m_lineView->SetDataTable(nullptr);
    m_lines = m_loadLines(id);
    m_lineView->SetDataTable(m_lines.get());
    // Every bill's lines have the server's same columns.
    if (m_lineView->ColumnCount() > 0)
        return;
    TcxGridDBColumn *check = m_lineView->CreateColumn(QStringLiteral("CHECKED"));
    TqzGridUtils::SetAsCheckColumn(check);
    check->SetWidth(50);
    for (const auto &[field, title, width] :
         {std::tuple{"GOODSCODE", "商品编码", 90}, std::tuple{"GOODSNAME", "商品名称", 150}, std::tuple{"UNIT", "单位", 50},
          std::tuple{"QTY", "数量", 70}, std::tuple{"QTY2", "已调用数量", 80}, std::tuple{"PRICE", "单价", 70},
          std::tuple{"TOTALMONEY", "金额", 90}})
        if (m_lines->FindField(QString::fromLatin1(field))) {
            TcxGridDBColumn *column = m_lineView->CreateColumn(QString::fromLatin1(field), QString::fromUtf8(title));
            // CHECKED alone keeps its focus, so the ticks are what the user works on in this grid.
            column->Focusing = false;
            column->SetWidth(width);
        }
}

// Writes the ticks into the table, where the caller of Lines() reads them. There is no table yet
// when the list of bills was empty. The walk moves the current record and ends on the first line.
void TfmRefBillSelect::CheckAllLines(bool checked)
{
    if (!m_lines || !m_lines->Active())
        return;
    for (m_lines->First(); !m_lines->Eof(); m_lines->Next()) {
        m_lines->Edit();
        m_lines->FieldByName(QStringLiteral("CHECKED")).SetValue(checked ? 1 : 0);
        m_lines->Post();
    }
    m_lines->First();
}
