#include "cxGridExportLink.h"

#include "cxEdit.h"
#include "cxGrid.h"
#include "cxGridBandedTableView.h"
#include "cxXlsWorkbook.h"

#include <QtCore/QFileInfo>

namespace {

// The band rows of a banded view: each shown band's caption over the
// columns it shows, merged across them; a band without inner bands reaches
// down to the column captions. Answers the number of rows written.
int writeBands(TcxXlsSheet &sheet, TcxGridDBBandedTableView *view, const QList<TcxGridDBColumn *> &columns)
{
    const int levels = view->BandLevelCount();
    for (int i = 0; i < view->BandCount(); ++i) {
        const TcxGridBand *band = view->Band(i);
        const QList<TcxGridDBColumn *> under = view->BandColumns(band, true);
        if (under.isEmpty() || !band->Shown())
            continue;
        int first = int(columns.size()), last = -1;
        for (TcxGridDBColumn *column : under) {
            const int at = int(columns.indexOf(column));
            first = qMin(first, at);
            last = qMax(last, at);
        }
        bool inner = false;
        for (int j = 0; j < view->BandCount(); ++j)
            inner = inner || (j != i && view->Band(j)->ParentBandIndex() == i && view->Band(j)->Shown());
        const int row = band->Level();
        sheet.SetCell(row, first, band->Caption());
        sheet.MergeCells(row, first, inner ? row : levels - 1, last);
    }
    return levels;
}

} // namespace

void ExportGridToSheet(TcxXlsSheet &sheet, TcxGrid *grid)
{
    TcxGridDBTableView *view = grid ? grid->FocusedView() : nullptr;
    if (!view)
        return;
    QList<TcxGridDBColumn *> columns;
    for (int i = 0; i < view->ColumnCount(); ++i) {
        if (!view->isColumnHidden(i))
            columns << view->Column(i);
    }
    int top = 0;
    if (auto *banded = qobject_cast<TcxGridDBBandedTableView *>(view))
        top = writeBands(sheet, banded, columns);
    for (int column = 0; column < columns.size(); ++column) {
        TcxGridDBColumn *c = columns.at(column);
        sheet.SetCell(top, column, c->Caption());
        // A column that shows items for its values (the goods' name, bar
        // code or unit over a goods id) gives the sheet the text it shows.
        TcxCustomEditProperties *properties = c->Properties();
        const bool shownAsText = qobject_cast<TcxImageComboBoxProperties *>(properties) ||
                                 qobject_cast<TcxLookupComboBoxProperties *>(properties) ||
                                 qobject_cast<TcxRadioGroupProperties *>(properties);
        for (int row = 0; row < view->RecordCount(); ++row) {
            const QVariant value = view->Value(row, c);
            if (value.isNull())
                continue;
            if (shownAsText)
                sheet.SetCell(top + row + 1, column, properties->DisplayText(value));
            else if (TcxXlsSheet::IsNumber(value))
                sheet.SetCell(top + row + 1, column, value);
            else
                sheet.SetCell(top + row + 1, column,
                              c->Properties() ? c->Properties()->DisplayText(value) : value.toString());
        }
    }
}

void ExportGridToExcel(const QString &fileName, TcxGrid *grid, bool, bool, bool, const QString &fileExt)
{
    QString target = fileName;
    if (!fileExt.isEmpty() && QFileInfo(target).suffix().compare(fileExt, Qt::CaseInsensitive) != 0)
        target += u'.' + fileExt;
    TcxXlsWorkbook book;
    ExportGridToSheet(book.AddSheet(QFileInfo(target).completeBaseName()), grid);
    book.SaveToFile(target);
}
