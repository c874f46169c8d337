#pragma once
// The read-only list of one kind of base information in a tab: the goods,
// the store houses, the employees or the partners, in a grid that follows
// its table. The partner, store-house and employee lists are the system
// module's lookup tables, which the base-information notices refresh; the
// goods are read by the form itself and read again when a notice says the
// goods changed.

#include "qzFormIntf.h"

#include "DADataTable.h"

#include <QtWidgets/QWidget>

#include <memory>

class TcxGrid;
class TcxGridDBTableView;

class TfmBaseInfoList : public QWidget, public IqzActionForm
{
    Q_OBJECT
    Q_INTERFACES(IqzBaseForm IqzActionForm)
public:
    enum TListKind { lkGoods, lkStoreHouse, lkEmployees, lkPartner };

    // Raises what reading the list raises (the goods), or
    // "基本信息列表没有载入：<table>" when the system module has no such list.
    TfmBaseInfoList(TListKind kind, QWidget *parent);
    ~TfmBaseInfoList() override;

    TListKind Kind() const { return m_kind; }
    // The table the grid shows.
    TDADataTable *Table() const { return m_table; }
    TcxGridDBTableView *View() const { return m_view; }
    // Reads the goods anew (nothing for the other lists, whose tables the
    // system module refreshes).
    void RefreshGoods();

    // IqzActionForm
    TqzActionHandler *GetActionObject() override { return m_action; }
    void SetActionObject(TqzActionHandler *action) override { m_action = action; }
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
    class GoodsListener;

    TListKind m_kind;
    TDADataTable *m_table = nullptr;
    std::unique_ptr<TDADataTable> m_goods;
    std::unique_ptr<GoodsListener> m_listener;
    TcxGrid *m_grid = nullptr;
    TcxGridDBTableView *m_view = nullptr;
    TqzActionHandler *m_action = nullptr;
    TdxBarManager *m_bars = nullptr;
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
