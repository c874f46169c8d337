#include "cxGridExportLink.h"

#include "cxEdit.h"
#include "cxGrid.h"
#include "cxXlsWorkbook.h"

#include <QtCore/QFileInfo>

void ExportGridToExcel(const QString &fileName, TcxGrid *grid, bool, bool, bool, const QString &fileExt)
{
    QString target = fileName;
    if (!fileExt.isEmpty() && QFileInfo(target).suffix().compare(fileExt, Qt::CaseInsensitive) != 0)
        target += u'.' + fileExt;
    TcxXlsWorkbook book;
    TcxXlsSheet &sheet = book.AddSheet(QFileInfo(target).completeBaseName());
    TcxGridDBTableView *view = grid ? grid->FocusedView() : nullptr;
    if (view) {
        int column = 0;
        for (int i = 0; i < view->ColumnCount(); ++i) {
            TcxGridDBColumn *c = view->Column(i);
            if (!c->Visible())
                continue;
            sheet.SetCell(0, column, c->Caption());
            for (int row = 0; row < view->RecordCount(); ++row) {
                const QVariant value = view->Value(row, c);
                if (value.isNull())
                    continue;
                if (TcxXlsSheet::IsNumber(value))
                    sheet.SetCell(row + 1, column, value);
                else
                    sheet.SetCell(row + 1, column, c->Properties() ? c->Properties()->DisplayText(value)
                                                                   : value.toString());
            }
            ++column;
        }
    }
    book.SaveToFile(target);
}
