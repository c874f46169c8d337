#pragma once
// The report designer: one page of the report at a time (tabs choose it),
// its bands one below the other with their objects, which the user moves,
// adds (a field dropped from the data tree becomes a text object bound to
// it; text, line and picture objects from the standard tool bar), edits,
// styles, groups and deletes, with undo and redo. A dialog page shows as
// its window with its controls, which are chosen, moved, edited in the
// object inspector and deleted the same way. The grid's options and each
// page's guides are the report's and are saved with it. Its commands are actions found by
// name ("Save", "Undo", "Page settings..." ...), which the designer
// window's menu binds one to one; the commands that ask something have a
// call of their own that takes the answer (OpenFile, FindText ...).
// Saving writes the report to its file name.

#include "frxClass.h"

#include <QtCore/QHash>
#include <QtCore/QPointF>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

class QAction;
class QGraphicsScene;
class QTabBar;
class QTableWidget;
class QToolBar;
class QTreeWidget;
class QUndoStack;

// A page's paper and margins, as "Page settings..." edits them.
struct TfrxPageSettings
{
    int PaperSize = 9;
    double PaperWidth = 210;
    double PaperHeight = 297;
    bool Landscape = false;
    double LeftMargin = 10;
    double TopMargin = 10;
    double RightMargin = 10;
    double BottomMargin = 13;
};

class TfrxDesigner : public QWidget
{
    Q_OBJECT
public:
    explicit TfrxDesigner(TfrxReport *report, QWidget *parent = nullptr);
    ~TfrxDesigner() override;

    TfrxReport *Report() const { return m_report; }
    // The command of that name (the menu's English captions; the report
    // menu's "Options..." is "Report Options..."); nullptr for a name the
    // designer does not have. A command shows its Chinese caption
    // (CommandCaption: "Open..." shows "打开...").
    QAction *Command(const QString &name) const { return m_commands.value(name); }
    static QString CommandCaption(const QString &name);
    QStringList CommandNames() const { return m_commands.keys(); }

    bool Modified() const;
    void SetModified(bool modified);

    // The page shown (0-based: the report's pages, then its dialog pages)
    // and the page itself: a report page or a dialog page (the other
    // nullptr).
    int PageIndex() const { return m_pageIndex; }
    void SetPageIndex(int index);
    TfrxReportPage *CurrentPage() const;
    TfrxDialogPage *CurrentDialogPage() const;

    // A text object bound to the dataset's field, placed on the band at the
    // point (band coordinates): what a drop from the data tree does.
    TfrxMemoView *DropField(const QString &dataSetName, const QString &fieldName, TfrxBand *band, QPointF at);
    // A new object of the kind on the band at the point: "Text", "Line" or
    // "Picture" (with the image file's bytes). Its name.
    QString InsertObject(const QString &kind, TfrxBand *band, QPointF at, const QByteArray &picture = QByteArray());
    // A new control of the kind on the dialog page shown at the point (in
    // the dialog's pixels); its name, empty when no dialog page is shown.
    // The tool bar "Dialog Controls", shown with a dialog page, inserts
    // each kind at the dialog's corner.
    QString InsertControl(TfrxDialogControlKind kind, QPointF at);
    // Moves the object (or a dialog page's control), and the others of its
    // group with it (undoable).
    void MoveObject(const QString &name, QPointF to);
    // Selected objects (or a dialog page's controls, or a dialog page for
    // the inspector) by name; an object of a group brings its group.
    void Select(const QStringList &names);
    QStringList Selection() const { return m_selection; }
    // Writes the report to its file name.
    void Save();
    // Writes a copy of the report to the file; the report's own file (the
    // one Save writes) stays.
    void SaveCopyAs(const QString &path);
    // Replaces the report with the template in the file (undoable); false,
    // with the reason, when the file is no template.
    bool OpenFile(const QString &path, QString *error = nullptr);
    TfrxPageSettings PageSettings() const;
    void SetPageSettings(const TfrxPageSettings &settings);
    // Removes the page shown: a dialog page, or a report page when the
    // report has another.
    void DeletePage();
    // The selected objects become one group, or leave theirs.
    void GroupSelection();
    void UngroupSelection();
    // Selects the next text object (after the one found last) whose text
    // holds the text; false when none does.
    bool FindText(const QString &text);
    bool FindNext();
    // Replaces the text in every text object; how many changed.
    int ReplaceText(const QString &find, const QString &replace);
    // The datasets the report is designed with (report menu "Data...").
    void SetDataSetNames(const QStringList &names);
    void SetVariables(const std::vector<TfrxVariable> &variables);
    // The report's styles; text objects of a style take its new look.
    void SetStyles(const std::vector<TfrxStyle> &styles);
    // The style (empty: none) applied to the selected text objects: its
    // font and frame become theirs (undoable); false for a style the
    // report does not have.
    bool ApplyStyle(const QString &style);
    void SetReportOptions(bool twoPass, const QString &description);
    // Applies the change to every selected object of the class (undoable):
    // what the text, frame and alignment tool bars and the object inspector
    // do.
    void ChangeSelection(const QString &text, const std::function<void(TfrxView &)> &change);
    // A value of the object inspector (property by its name) for the one
    // selected object; false when the value does not fit the property.
    bool SetProperty(const QString &property, const QString &value);

    // The design grid, the report's: its step, whether moves snap to it,
    // whether it shows (undoable, saved with the report).
    double GridSize() const { return m_report->GridSize; }
    bool SnapToGrid() const { return m_report->SnapToGrid; }
    bool ShowGrid() const { return m_report->ShowGrid; }
    void SetGridOptions(double size, bool snap, bool show);
    // Guides of the report page shown: vertical ones at x, horizontal ones
    // at y (coordinates of the design surface from the page's top); moves
    // snap to a guide nearby. Adding and deleting them are undoable and
    // saved with the report.
    void AddGuide(Qt::Orientation orientation, double at);
    QList<double> Guides(Qt::Orientation orientation) const;
    void DeleteGuides();
    bool RulersShown() const;

    QUndoStack *UndoStack() const { return m_undo.get(); }
    QTreeWidget *DataTree() const { return m_dataTree; }
    QTreeWidget *ReportTree() const { return m_reportTree; }
    QTableWidget *Inspector() const { return m_inspector; }
    QToolBar *ToolBar(const QString &name) const;
    // Shows the report again after a change.
    void Rebuild();

signals:
    void Saved();

private:
    class View;
    friend class View;
    QAction *addCommand(const QString &name, std::function<void()> run, bool checkable = false);
    void addToolBars();
    // Runs the edit and records it as one undoable step of the report's
    // state before and after it.
    void change(const QString &text, const std::function<void()> &edit);
    void restore(const QByteArray &bytes);
    void deleteSelection();
    void editSelection();
    void copySelection(bool cut);
    void paste();
    void reorderSelection(bool front);
    void alignSelection(const QString &how);
    // Runs the edit on every selected object and control (undoable).
    void changeComponents(const QString &text, const std::function<void(TfrxComponent &)> &edit);
    void fillStyles();
    void fillDataTree();
    void fillReportTree();
    void fillInspector();
    TfrxBand *bandAt(QPointF scenePoint, QPointF &bandPoint) const;
    TfrxBand *targetBand() const;
    // The names with the other members of their groups.
    QStringList withGroups(const QStringList &names) const;
    double snapX(double x) const;
    double snapY(double y, double bandTop) const;
    QString uniqueObjectName(const QString &prefix, const QStringList &taken = {}) const;
    // The dialogs behind the commands that ask.
    void askOpen();
    void askSaveAs();
    void askPageSettings();
    void askFind();
    void askReplace();
    void askData();
    void askVariables();
    void askStyles();
    void askReportOptions();
    void askOptions();

    TfrxReport *m_report;
    std::unique_ptr<QUndoStack> m_undo;
    QGraphicsScene *m_scene;
    View *m_view;
    QTabBar *m_pageTabs;
    QTreeWidget *m_dataTree;
    QTreeWidget *m_reportTree;
    QTableWidget *m_inspector;
    QHash<QString, QAction *> m_commands;
    QHash<QString, QToolBar *> m_toolBars;
    QStringList m_selection;
    QHash<TfrxBand *, double> m_bandTops;
    int m_pageIndex = 0;
    // Copied objects, with the band each came from.
    std::vector<std::pair<QString, std::shared_ptr<TfrxView>>> m_clipboard;
    QString m_findText;
    QString m_lastFound;
    bool m_rebuilding = false;
};
