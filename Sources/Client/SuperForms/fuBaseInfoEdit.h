#pragma once
// The modal dialog in which one base-information record is edited: field
// controls on a layout (a descendant per kind adds them and its input
// checks), a tool bar to step to the previous or next record of the list,
// save, save and add, copy into a new record, undo or close, and a status
// line saying why the record cannot be changed. The editor
// (TqzBaseInfoEditor) makes the dialog, binds itself to it, loads, saves,
// locks and copies the record and shows the dialog.

#include "BaseInfoObjects/qzBaseInfoEdit.h"

#include "cxLookAndFeels.h"
#include "qzConsts.h"

#include "DADataSource.h"
#include "DADataStreamer.h"
#include "DADataTable.h"
#include "DARemoteDataAdapter.h"

#include <QtWidgets/QDialog>

class QAction;
class QLabel;
class QToolBar;
class TcxCustomEdit;
class TcxPageControl;
class TdxLayoutControl;
class TdxLayoutGroup;

class TfmBaseInfoEdit : public QDialog, public IqzBaseInfoEditForm
{
    Q_OBJECT
    Q_INTERFACES(IqzBaseInfoEditForm)
public:
    Q_INVOKABLE explicit TfmBaseInfoEdit(QWidget *parent = nullptr);
    ~TfmBaseInfoEdit() override;

    TcxPageControl *pcBaseInfoEdit;
    QWidget *tsBaseInfoEdit;
    TdxLayoutControl *lcBaseInfo;
    QToolBar *bmBaseInfoEditBar1;
    QLabel *dbsStatus;
    QAction *actPrev;
    QAction *actNext;
    QAction *actSaveAndNew;
    QAction *actSaveAndClose;
    QAction *actClose;
    QAction *actSave;
    QAction *actCancel;
    QAction *actNew;
    QAction *actCopyAndNew;

    TDADataTable cdsBaseInfoEdit;
    TDADataSource dsBaseInfoEdit{&cdsBaseInfoEdit};
    TDARemoteDataAdapter DataAdapter;
    TDADataStreamer DataStreamer;

    // IqzBaseInfoEditForm
    TDADataTable *GetDataTable() override { return &cdsBaseInfoEdit; }
    TDARemoteDataAdapter *GetDataAdapter() override { return &DataAdapter; }
    TDADataSource *GetDataSource() override { return &dsBaseInfoEdit; }
    // Keeps the editor; without a list action there is no previous or next.
    void SetEditor(TqzBaseInfoEditor *editor) override;
    bool CheckFormInput() override { return CheckInput(); }

    TqzBaseInfoEditor *Editor() const { return m_editor; }
    // Applies the look to every component whose tag is 0.
    virtual void SetUIStyle(TcxLookAndFeelKind kind);
    // Posts the active control's value; descendants add their checks and
    // abort (after a tip) on failure.
    virtual bool CheckInput();
    // Finds the edits bound to "Name_" and "PY_": typing a name writes its
    // pinyin initials.
    virtual void BindNameEdits();
    // Whether the record may be left: unsaved changes are saved, dropped or
    // kept after asking.
    virtual bool CanLeaveRecord();
    virtual void InitEditControls() {}
    virtual void BeforeShowRecord() {}

    // The status line's text for the editor's record.
    QString StatusText() const;
    void RefreshStatus();
    // The enabled and shown state of every action again.
    void UpdateActions();
    // Runs an action as a click does; false when it is disabled.
    bool Run(QAction *action);

    TcxCustomEdit *NameEdit() const { return m_nameEdit; }
    TcxCustomEdit *PYEdit() const { return m_pyEdit; }

protected:
    // A captioned group of the layout for a descendant's field controls.
    TdxLayoutGroup *AddFieldGroup(const QString &name, const QString &caption);
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void reject() override;

private:
    QAction *newAction(const char *name, const QString &caption, const QKeySequence &shortcut,
                       std::function<void()> onExecute, bool checkConnection = true);
    void formCreate();
    void updatePinyin();
    // Saves; a failure other than an abort is told (false), an abort is
    // silent (false).
    bool save(bool plainTexts);
    bool permitted(qzConsts::TqzPermitType kind) const;

    TqzBaseInfoEditor *m_editor = nullptr;
    TcxLookAndFeelKind m_uiStyle = lfUltraFlat;
    TcxCustomEdit *m_nameEdit = nullptr;
    TcxCustomEdit *m_pyEdit = nullptr;
    int m_listener = 0;
    bool m_created = false;
};
