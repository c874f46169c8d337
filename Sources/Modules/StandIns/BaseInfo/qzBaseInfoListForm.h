#pragma once
// The list of one kind of base information in a tab: the class tree (for
// the kinds that have one), a search box, the grid of the rows with the
// position and id columns "cvPosIndex" and "cvID", and a tool bar with the
// list action's commands. The form owns the tables and adapters and hands
// them to its TqzBaseInfoAction when it is bound; choosing a class loads
// its rows, a search loads the rows that contain the text. The list does
// not follow other sessions' changes: "刷新" reads it again.

#include "BaseInfoObjects/qzBaseInfoAction.h"
#include "qzFormIntf.h"

#include "DADataTable.h"
#include "DARemoteDataAdapter.h"

#include <QtWidgets/QWidget>

#include <memory>

class QLineEdit;
class QToolBar;
class TcxDBTreeList;
class TcxGrid;
class TcxGridDBTableView;

class TfmBaseInfoList : public QWidget, public IqzActionForm, public IqzBaseInfoForm
{
    Q_OBJECT
    Q_INTERFACES(IqzBaseForm IqzActionForm IqzBaseInfoForm)
public:
    enum TListKind { lkGoods, lkStoreHouse, lkEmployees, lkPartner, lkVipCard };

    TfmBaseInfoList(TListKind kind, QWidget *parent);
    ~TfmBaseInfoList() override;

    TListKind Kind() const { return m_kind; }
    TqzBaseInfoAction *Action() const { return m_action; }
    TDADataTable *Table() { return &m_list; }
    TDADataTable *Classes() { return &m_classes; }
    TcxGridDBTableView *View() const { return m_view; }
    TcxDBTreeList *ClassTree() const { return m_tree; }
    QLineEdit *SearchBox() const { return m_search; }
    TqzGridSorter *Sorter() const { return m_sorter.get(); }

    // The rows of the class (the action's class query) and of the classes
    // below it, at every depth.
    void ChooseClass(qint64 classId);
    // The classes below the class in the class table, at every depth.
    QList<qint64> SubClasses(qint64 classId);
    // The list read again as choosing its class shows it (the rows of the
    // classes below it too); the current row stays current.
    void Refresh();
    // The rows holding the search box's text.
    void Search();

    // IqzBaseInfoForm
    TcxGridDBTableView *GetBaseInfoGridView() override { return m_view; }
    qint64 GetNextRecordId() override;
    qint64 GetPrevRecordId() override;
    void FocusFirstNode() override;

    // IqzActionForm
    TqzActionHandler *GetActionObject() override;
    void SetActionObject(TqzActionHandler *action) override;
    void InitForm() override {}
    TdxLayoutItem *FindLayoutItem(QWidget *) override { return nullptr; }
    TdxBarManager *GetBarManager() override { return m_bars; }
    void SetBarManager(TdxBarManager *bars) override { m_bars = bars; }
    QWidget *GetImplObject() override { return this; }
    QWidget *GetFormControl(const QString &name) override;
    QObject *GetFormComponent(const QString &name) override;
    void CreateToolBar() override {}
    void InitToolBar() override {}
    void SetControlProperties() override {}
    bool CanExit() override { return true; }
    QAction *FindAction(const QString &name) override;
    void SetControlFocus(const QString &) override {}
    TcxGrid *GetExportGrid() override { return m_grid; }
    TcxLookAndFeelKind GetUIStyle() override { return lfUltraFlat; }

private:
    QAction *addCommand(const char *name, const char *caption, std::function<void()> run);
    qint64 moveFocus(int step);
    // Reads the class tree again without choosing a class; the list's class
    // column shows the classes' names.
    void refreshTree();
    // Adds the rows of the classes below the class to the list.
    void appendSubClassRows(qint64 classId);

    TListKind m_kind;
    TDADataTable m_list;
    TDADataTable m_classes;
    TDARemoteDataAdapter m_adapter;
    TDARemoteDataAdapter m_classAdapter;
    // The sort positions go through UpdateData, whatever saves the rows.
    TDARemoteDataAdapter m_sortAdapter;
    QToolBar *m_toolBar = nullptr;
    TcxDBTreeList *m_tree = nullptr;
    QLineEdit *m_search = nullptr;
    TcxGrid *m_grid = nullptr;
    TcxGridDBTableView *m_view = nullptr;
    std::unique_ptr<TqzGridSorter> m_sorter;
    TqzBaseInfoAction *m_action = nullptr;
    TdxBarManager *m_bars = nullptr;
    bool m_refreshingTree = false;
};

// One form class per list, as the actions register them.
class TfmGoodsList : public TfmBaseInfoList
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TfmGoodsList(QWidget *parent = nullptr) : TfmBaseInfoList(lkGoods, parent) {}
};

class TfmStoreHouseList : public TfmBaseInfoList
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TfmStoreHouseList(QWidget *parent = nullptr) : TfmBaseInfoList(lkStoreHouse, parent) {}
};

class TfmEmployeeList : public TfmBaseInfoList
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TfmEmployeeList(QWidget *parent = nullptr) : TfmBaseInfoList(lkEmployees, parent) {}
};

class TfmPartnerList : public TfmBaseInfoList
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TfmPartnerList(QWidget *parent = nullptr) : TfmBaseInfoList(lkPartner, parent) {}
};

// The VIP cards under their card classes, whose window is not this
// module's: the list has no "类别".
class TfmVipCardList : public TfmBaseInfoList
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TfmVipCardList(QWidget *parent = nullptr) : TfmBaseInfoList(lkVipCard, parent) {}
};
