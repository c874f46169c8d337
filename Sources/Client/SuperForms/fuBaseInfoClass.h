#pragma once
// The tab where the classes of a kind of base information are kept: the
// class tree on the left (the classes are the list) and, on the right, the
// focused class's full name, pinyin code, code, parent class and remark.
// TqzBaseInfoClassFormAction runs it; a module derives one per class table,
// naming the table, its kind and the look-up source of its classes.

#include "fuBaseInfo.h"

class QGroupBox;
class TDADataSource;
class TcxCustomEdit;
class TqzDBLookupComboBox;
class TqzDBMemo;

class TqzBaseInfoClassFormAction : public TqzBaseInfoAction
{
    Q_OBJECT
public:
    using TqzBaseInfoAction::TqzBaseInfoAction;

    // The form, then every class loaded.
    bool Execute() override;
    // The first parameter is the class to show (0 or below: none).
    bool ExecuteWithParams(const TqzParams &params) override;
    // The list shows every class again (the search only clears the
    // filter).
    void DoQueryAny() override;
    // All classes of the class table.
    void DoOpenDataSet() override;
    void DoInitConfig(TqzBaseInfoConfig &config) override;
    TqzBaseInfoType BaseInfoType() override { return bitNone; }

    // The classes the parent look-up lists (nullptr: none).
    virtual TDADataSource *GetParentLookupSource() { return nullptr; }
    // The logical name of the class table (empty here).
    virtual void GetClassTableName(QString &name) { name.clear(); }
    QString ClassTableName();
};

class TfmBaseInfoClass : public TfmBaseInfoForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TfmBaseInfoClass(QWidget *parent = nullptr);
    ~TfmBaseInfoClass() override;

    QGroupBox *Panel1;
    TcxCustomEdit *edFullName;
    TcxCustomEdit *edPYCode;
    TcxCustomEdit *edCode;
    TqzDBLookupComboBox *lbParentType;
    TqzDBMemo *edRemark;
    QAction *actNewChild;

    TqzBaseInfoClassFormAction *ClassAction() const;
    bool NewRecordFlag() const { return m_newRecord; }

    void SetActionObject(TqzActionHandler *actionObject) override;
    void InitForm() override;
    void InitToolBar() override;
    void AdjustForSmallScreen() override;
    void ValidateInput() override;
    void UpdateControlsState() override;
    void UpdateActions() override;
    // The first class is focused; nothing is loaded (the classes are the
    // list).
    void FocusFirstNode() override;

    void ClassTreeClick() override {}
    void ClassTreeDragOver(QObject *source, QTreeWidgetItem *node, bool &accept) override;
    void ClassTreeDragDrop(QObject *source, QTreeWidgetItem *node) override;
    void aiNewExecute() override;
    void aiDeleteExecute() override;
    void aiRefreshExecute() override;
    void aiSaveExecute() override;
    void aiCancelExecute() override;
    void actExitExecute() override;
    void actNewChildExecute();
    // Reads the tree again from the list, keeping the current class.
    void RefreshTree();

private:
    void startNew(const QVariant &parentId);
    void edFullNamePropertiesChange();

    bool m_newRecord = false;
};
