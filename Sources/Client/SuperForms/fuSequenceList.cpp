/*
 * Shows stock rows in a grid and narrows them to those the user picks. SetRows copies the caller's
 * table into cdsMain before the dialog is run; the grid works on that copy, and OK filters it, so
 * the caller reads the choice from cdsMain after an accepted exec(). The constructor builds the
 * columns by field name, and InitForm then adds the stored column layout and the cell styles to
 * them.
 */
#include "fuSequenceList.h"

#include "Actions/qzGridColumnController.h"
#include "qzClientHooks.h"
#include "qzClientUtils.h"
#include "qzEditStyleController.h"
#include "qzFramework.h"
#include "qzGridUtils.h"

#include "cxEdit.h"
#include "cxGrid.h"
#include "dxLayoutControl.h"

#include <QtCore/QScopeGuard>
#include <QtGui/QAction>
#include <QtWidgets/QPushButton>

namespace {

constexpr int kImageGridCustomize = 193;

struct ListColumn
{
    const char *field;
    const char *caption;
};

// The columns are created in this order. The constructor looks up Selected, GoodsId, CostPrice,
// MadeDate, Overdate and GoodsName again without a null test, so these entries must stay.
const ListColumn kColumns[] = {
    {"Selected", "选中"},   {"StoreHouseName", "仓库"}, {"SequenceCode", "序列号"}, {"GoodsName", "商品名称"},
    {"GoodsId", ""},        {"BatchCode", "批号"},      {"Area", "产地"},           {"MadeDate", "生产日期"},
    {"Overdate", "过期日期"}, {"CostPrice", " 成本价"},  {"Remark", "备注"},
};

} // namespace

TfmSequenceList::TfmSequenceList(QWidget *parent) : TqzDialogActionForm(nullptr, parent), cdsMain(QStringLiteral("cdsMain"))
{
    setObjectName(QStringLiteral("fmSequenceList"));
    setWindowTitle(QStringLiteral("序列号选择"));
    resize(760, 420);
    gdSequenceList = new TcxGrid(this);
    gdSequenceList->setObjectName(QStringLiteral("gdSequenceList"));
    cvSequenceList = gdSequenceList->CreateView();
    cvSequenceList->setObjectName(QStringLiteral("cvSequenceList"));
    cvSequenceList->SetMultiSelect(true);
    cvSequenceList->PullFocusing = true;
    cvSequenceList->SetShowFooter(true);
    cvSequenceList->SetShowIndicator(true);
    for (const ListColumn &c : kColumns) {
        TcxGridDBColumn *column = cvSequenceList->CreateColumn(QLatin1String(c.field), QString::fromUtf8(c.caption));
        column->setObjectName(QStringLiteral("cvSequenceList") + QLatin1String(c.field));
        // Focus is taken from all columns here and given back to Selected below, so the check
        // boxes are the cells a user can enter.
        column->Focusing = false;
    }
    TcxGridDBColumn *selected = cvSequenceList->GetColumnByFieldName(QStringLiteral("Selected"));
    selected->Focusing = true;
    auto *check = new TcxCheckBoxProperties(selected);
    check->ValueChecked = 1;
    check->ValueUnchecked = 0;
    // SetRows leaves Selected null, which must look unchecked. A tick stores 1, the value
    // actOkExecute and its filter look for.
    check->NullShownUnchecked = true;
    selected->SetProperties(check);
    cvSequenceList->GetColumnByFieldName(QStringLiteral("GoodsId"))->SetVisible(false);
    cvSequenceList->GetColumnByFieldName(QStringLiteral("CostPrice"))->SetVisible(false);
    for (const char *field : {"MadeDate", "Overdate"}) {
        TcxGridDBColumn *column = cvSequenceList->GetColumnByFieldName(QLatin1String(field));
        column->SetProperties(new TcxDateEditProperties(column));
    }
    TcxGridDBColumn *name = cvSequenceList->GetColumnByFieldName(QStringLiteral("GoodsName"));
    name->FooterKind = TcxSummaryKind::Count;
    name->FooterFormat = QStringLiteral("总共0个序列号");
    cvSequenceList->SetDataTable(&cdsMain);
    lcMainBodyGroup->AddControl(gdSequenceList);

    actGridCustomize = NewAction("actGridCustomize", QStringLiteral("列配置"));
    actGridCustomize->setIcon(ClientHooks().SmallImages.value(kImageGridCustomize));
    connect(actGridCustomize, &QAction::triggered, this, [this] {
        // m_columns is null until InitForm has run.
        if (m_columns)
            RunEventHandler([this] { m_columns->Execute(); });
    });
    lcMainFootGroup->AddControl(NewActionButton(actGridCustomize), Qt::AlignLeft);
    // OK must not close the dialog before the choice is settled, so its earlier connections are
    // dropped and actOkExecute calls done() itself.
    disconnect(actOk, &QAction::triggered, nullptr, nullptr);
    connect(actOk, &QAction::triggered, this, [this] { RunEventHandler([this] { actOkExecute(); }); });
    cvSequenceList->OnCellDblClick = [this](TcxGridDBTableView *) { actOk->trigger(); };
}

TfmSequenceList::~TfmSequenceList()
{
    // cdsMain is destroyed as a member before the QWidget base deletes the grid, so the view must
    // let go of the table first.
    cvSequenceList->SetDataTable(nullptr);
}

void TfmSequenceList::SetRows(TDADataTable &rows)
{
    cdsMain.Close();
    QList<TDAFieldDef> defs;
    for (int i = 0; i < rows.FieldCount(); ++i)
        if (rows.Field(i).Name().compare(QStringLiteral("Selected"), Qt::CaseInsensitive) != 0)
            defs << rows.Field(i).Def();
    // Added last, after any field of that name in the source was skipped, so the name occurs once
    // and its index is the last one.
    defs << TDAFieldDef(QStringLiteral("Selected"), TDADataType::Integer);
    for (TDAFieldDef &def : defs) {
        // Without these constraints a row with an empty or repeated value can still be loaded.
        def.Required = false;
        def.InPrimaryKey = false;
    }
    cdsMain.SetFieldDefs(defs);
    // Ticking a box then records no change, as the copy is for choosing only.
    cdsMain.SetLogChanges(false);
    cdsMain.Open();
    const int columns = int(defs.size());
    for (int r = 0; r < rows.RecordCount(); ++r) {
        QList<QVariant> row(columns);
        // The last value, Selected, stays null. The others are found by name because a skipped
        // source field shifts the positions: with Selected at source index 0, copy field 0 is
        // source field 1.
        for (int f = 0; f < columns - 1; ++f)
            row[f] = rows.RowValues(r).value(rows.Fields().IndexOf(defs.at(f).Name));
        cdsMain.AddLoadedRow(row);
    }
    cdsMain.First();
}

void TfmSequenceList::InitForm()
{
    TqzDialogActionForm::InitForm();
    m_columns = new TqzGridColumnController(this, cvSequenceList);
    m_columns->LoadProperties();
    TqzGridUtils::SetAsCheckColumn(cvSequenceList->GetColumnByFieldName(QStringLiteral("Selected")));
    EditStyleController()->SetColumnEditingStyle(cvSequenceList->GetColumnByFieldName(QStringLiteral("CostPrice")),
                                                 QStringLiteral("StyleCostPrice"));
}

void TfmSequenceList::showEvent(QShowEvent *event)
{
    TqzDialogActionForm::showEvent(event);
    cvSequenceList->setFocus();
    // A focused row is needed from the start, because OK falls back on it when nothing is checked.
    if (cvSequenceList->FocusedRowIndex() < 0 && cvSequenceList->RecordCount() > 0)
        cvSequenceList->SetFocusedRowIndex(0);
    if (cvSequenceList->FocusedRowIndex() >= 0)
        cvSequenceList->SelectRow(cvSequenceList->FocusedRowIndex(), false);
    if (m_columns)
        m_columns->RefreshAlignment();
}

void TfmSequenceList::actOkExecute()
{
    cvSequenceList->BeginUpdate();
    const auto end = qScopeGuard([this] { cvSequenceList->EndUpdate(); });
    if (cdsMain.IsEmpty()) {
        done(QDialog::Rejected);
        return;
    }
    const int selected = cdsMain.Fields().IndexOf(QStringLiteral("Selected"));
    bool any = false;
    for (int r = 0; r < cdsMain.RecordCount() && !any; ++r)
        any = cdsMain.RowValues(r).value(selected).toInt() == 1;
    if (!any) {
        // The focused row is a grid position, which sorting can separate from the table's record.
        // RecordIndex translates it, and SetRecNo counts from 1, so record 4 becomes number 5.
        // With no focus, -1 is raised to row 0.
        const int record = cvSequenceList->RecordIndex(qMax(cvSequenceList->FocusedRowIndex(), 0));
        cdsMain.SetRecNo(record + 1);
        cdsMain.Edit();
        cdsMain.FieldByName(QStringLiteral("Selected")).SetValue(1);
        cdsMain.Post();
    }
    // The fallback row was marked and posted above, so this one filter serves both ways of
    // choosing.
    cdsMain.SetFilter(QStringLiteral("SELECTED=1"));
    cdsMain.SetFiltered(true);
    done(QDialog::Accepted);
}
