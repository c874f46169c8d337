#pragma once
// The quick export of an action's main grid to a spreadsheet file. The bill
// exchange workbooks descend from it.

#include <QtCore/QString>

#include <functional>

class TqzFormAction;

class TqzActionExport
{
public:
    explicit TqzActionExport(TqzFormAction *action) : m_action(action) {}
    virtual ~TqzActionExport() = default;

    // Asks for a file (the action's name proposed) and writes the action's
    // export grid there; nothing when the action has no export grid or the
    // user cancels. Failures of the writing reach the caller.
    void QuickExportToExcel() { DoQuickExportToExcel(); }
    virtual void DoQuickExportToExcel();

    TqzFormAction *Action() const { return m_action; }

    // The file dialog: the proposed name in, the chosen file out ("" when
    // cancelled). Tests and unattended runs replace it; by default a
    // save-file dialog with the spreadsheet filter.
    using SaveFileDialog = std::function<QString(const QString &proposedName)>;
    static void SetSaveFileDialog(SaveFileDialog dialog);

private:
    TqzFormAction *m_action;
};
