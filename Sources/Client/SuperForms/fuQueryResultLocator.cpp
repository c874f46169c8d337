/*
 * Lets the user pick a visible column and a key, and moves the query grid's focus to a matching
 * row. The constructor builds the controls and records which view column each combo entry stands
 * for. Both buttons go through Search, which reads the controls and passes them to the static
 * FindRow; that function only reads the view and returns a row number. The grid's focused row is
 * the only search position kept, so a repeated search continues from wherever the focus is then.
 */
#include "fuQueryResultLocator.h"

#include "fuQueryAction.h"

#include "qzClientHooks.h"
#include "qzClientUtils.h"

#include "cxGrid.h"
#include "dxLayoutControl.h"

#include <QtGui/QAction>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>

namespace {

constexpr int kImageNext = 110;

} // namespace

// The view is borrowed from the query form, which is also the parent passed to the base class; the
// dialog relies on both staying alive while it is open.
TfmQueryResultLocator::TfmQueryResultLocator(TfmQueryAction *queryForm)
    : TqzDialogActionForm(nullptr, queryForm), m_queryForm(queryForm), m_view(queryForm->GetQueryView())
{
    setObjectName(QStringLiteral("fmQueryResultLocator"));
    setWindowTitle(QStringLiteral("定位"));
    resize(360, 240);
    cbGridColumn = new QComboBox(this);
    cbGridColumn->setObjectName(QStringLiteral("cbGridColumn"));
    cbGridColumn->setEditable(false);
    edKey = new QLineEdit(this);
    edKey->setObjectName(QStringLiteral("edKey"));
    rbByForward = new QRadioButton(QStringLiteral("从当前位置往下"), this);
    rbByForward->setObjectName(QStringLiteral("rbByForward"));
    rbByForward->setChecked(true);
    rbByCircle = new QRadioButton(QStringLiteral("从头开始往下"), this);
    rbByCircle->setObjectName(QStringLiteral("rbByCircle"));
    rbByBackWard = new QRadioButton(QStringLiteral("从当前位置往上"), this);
    rbByBackWard->setObjectName(QStringLiteral("rbByBackWard"));
    ckCaseInsensitive = new QCheckBox(QStringLiteral("区分大小写"), this);
    ckCaseInsensitive->setObjectName(QStringLiteral("ckCaseInsensitive"));

    lcMainBodyGroup->AddItem(QStringLiteral("liGridColumn"), QStringLiteral("请选择列"), cbGridColumn);
    lcMainBodyGroup->AddItem(QStringLiteral("liKey"), QStringLiteral("请输入需要定位的目标值"), edKey);
    TdxLayoutGroup *directions = lcMainBodyGroup->AddGroup(QStringLiteral("lgDirection"), Qt::Horizontal);
    directions->AddControl(rbByForward);
    directions->AddControl(rbByCircle);
    directions->AddControl(rbByBackWard);
    lcMainBodyGroup->AddControl(ckCaseInsensitive);

    actNext = NewAction("actNext", QStringLiteral("下一条"));
    actNext->setIcon(ClientHooks().SmallImages.value(kImageNext));
    connect(actNext, &QAction::triggered, this, [this] { Search(); });
    QPushButton *next = NewActionButton(actNext);
    lcMainFootGroup->AddControl(next, Qt::AlignRight);
    // OK searches first, then closes.
    disconnect(actOk, &QAction::triggered, nullptr, nullptr);
    // The disconnect above drops all earlier receivers of this signal, so closing is decided here
    // alone. Search fails only when no column is chosen, which keeps the dialog open; a key that
    // is not found still closes it.
    connect(actOk, &QAction::triggered, this, [this] {
        if (Search())
            done(QDialog::Accepted);
    });
    connect(cbGridColumn, &QComboBox::activated, this, [this] { edKey->setFocus(); });

    for (int c = 0; m_view && c < m_view->ColumnCount(); ++c) {
        const TcxGridDBColumn *column = m_view->Column(c);
        if (!column->Visible())
            continue;
        // Hidden columns make the two numberings differ. If view columns 0 and 2 are visible and 1
        // is hidden, the list is 0, 2, and combo entry 1 stands for view column 2. Both lists must
        // grow together.
        m_columns << c;
        cbGridColumn->addItem(column->Caption());
    }
    // A combo box selects its first entry when items are added to an empty one. The reset makes
    // the user choose a column, which Search insists on.
    cbGridColumn->setCurrentIndex(-1);
}

void TfmQueryResultLocator::showEvent(QShowEvent *event)
{
    TqzDialogActionForm::showEvent(event);
    cbGridColumn->setFocus();
}

// Returns -1 when there is no view, no model or no match. The comparison uses the text as
// displayed, so a number or date has to be typed the way the grid formats it. An empty key is
// contained in every text and matches the first row tried.
int TfmQueryResultLocator::FindRow(TcxGridDBTableView *view, int columnIndex, const QString &key,
                                   TSearchDirection direction, int focusedRow, bool caseSensitive)
{
    if (!view || !view->model())
        return -1;
    const int count = view->RecordCount();
    // The key is converted once here, the cell texts one by one in matches; both sides need the
    // same conversion for case to be ignored.
    const QString wanted = caseSensitive ? key : key.toUpper();
    auto matches = [&](int row) {
        const QString text = view->model()->index(row, columnIndex).data(Qt::DisplayRole).toString();
        return (caseSensitive ? text : text.toUpper()).contains(wanted);
    };
    switch (direction) {
    case sdForward:
        // The focused row itself is left out, so repeating the search moves on to the next match.
        // With row 4 focused out of 10, rows 5 to 9 are tested; with no focus, given as -1, the
        // search begins at row 0.
        for (int row = focusedRow + 1; row < count; ++row)
            if (matches(row))
                return row;
        break;
    case sdCircle:
        for (int row = 0; row < count; ++row)
            if (matches(row))
                return row;
        break;
    case sdBackward:
        // qMin keeps the start inside the view: a focusedRow of 12 with 10 records starts at row
        // 9. For 0 or -1 the start is negative and nothing is tested.
        for (int row = qMin(focusedRow, count) - 1; row >= 0; --row)
            if (matches(row))
                return row;
        break;
    }
    return -1;
}

// The result says whether a search took place, not whether it found a row. Without a match the
// focus stays where it was.
bool TfmQueryResultLocator::Search()
{
    const int chosen = cbGridColumn->currentIndex();
    if (chosen < 0 || chosen >= m_columns.size()) {
        TqzClientUtils::ShowTip(QStringLiteral("请选择要定位的列！"));
        cbGridColumn->setFocus();
        return false;
    }
    // Downwards from the focused row is the fallback when neither of the other two buttons is
    // checked.
    const TSearchDirection direction = rbByCircle->isChecked()      ? sdCircle
                                       : rbByBackWard->isChecked() ? sdBackward
                                                                   : sdForward;
    const int row = FindRow(m_view, m_columns.at(chosen), edKey->text(), direction, m_view->FocusedRowIndex(),
                            ckCaseInsensitive->isChecked());
    if (row >= 0)
        m_view->SetFocusedRowIndex(row);
    return true;
}
