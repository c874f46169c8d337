/*
 * Exports the grid of a form action to an xls file the user picks. The file question goes through
 * a replaceable function shared by the whole process, so a caller can answer it without a dialog.
 */
#include "qzExportClasses.h"

#include "qzFormAction.h"

#include "cxGridExportLink.h"

#include <QtWidgets/QFileDialog>

namespace {

QString askForFile(const QString &proposedName)
{
    QFileDialog dialog(nullptr);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({QStringLiteral("电子表格文件(*.xls)"), QStringLiteral("所有文件(*.*)")});
    dialog.setDefaultSuffix(QStringLiteral("xls"));
    dialog.selectFile(proposedName);
    // An empty name means the user cancelled, and DoQuickExportToExcel then writes nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

TqzActionExport::SaveFileDialog &saveFileDialog()
{
    static TqzActionExport::SaveFileDialog dialog = askForFile;
    return dialog;
}

} // namespace

void TqzActionExport::SetSaveFileDialog(SaveFileDialog dialog)
{
    // An empty function brings back the standard dialog, so the stored one can be called
    // unchecked.
    saveFileDialog() = dialog ? std::move(dialog) : SaveFileDialog(askForFile);
}

void TqzActionExport::DoQuickExportToExcel()
{
    TcxGrid *grid = m_action ? m_action->GetExportGrid() : nullptr;
    if (!grid)
        return;
    const QString fileName = saveFileDialog()(m_action->GetActionName());
    if (fileName.isEmpty())
        return;
    ExportGridToExcel(fileName, grid, true, true, false, QStringLiteral("xls"));
}
