/*
 * Abstract contracts through which actions drive their forms without knowing the form classes. An
 * action reaches them by qobject_cast from the widget it made, hands itself over with
 * SetActionObject and then calls the set-up steps in a fixed order.
 */
#pragma once
// The interfaces that action forms offer, and the export interface of form
// actions.

#include "cxLookAndFeels.h"

#include <QtCore/QObject>

class QAction;
class QWidget;
class TcxGrid;
class TcxGridDBTableView;
class TdxBarManager;
class TdxLayoutItem;
class TfrxReport;
class TqzActionHandler;

class IqzBaseForm
{
public:
    virtual ~IqzBaseForm() = default;
    virtual TqzActionHandler *GetActionObject() = 0;
    virtual void SetActionObject(TqzActionHandler *actionObject) = 0;
    // TqzDialogFormAction calls this after SetActionObject; TqzFormAction's own CreateActionForm
    // does not call it.
    virtual void InitForm() = 0;
    virtual TdxLayoutItem *FindLayoutItem(QWidget *control) = 0;
};
Q_DECLARE_INTERFACE(IqzBaseForm, "{BDB6A529-6804-41E6-A2D6-A927723C0DEF}")

// Required of every form that a form action opens in a tab.
class IqzActionForm : public IqzBaseForm
{
public:
    virtual TdxBarManager *GetBarManager() = 0;
    virtual void SetBarManager(TdxBarManager *barManager) = 0;
    virtual QWidget *GetImplObject() = 0;
    virtual QWidget *GetFormControl(const QString &controlName) = 0;
    virtual QObject *GetFormComponent(const QString &componentName) = 0;
    // TqzFormAction calls this after SetBarManager and just before InitToolBar.
    virtual void CreateToolBar() = 0;
    virtual void InitToolBar() = 0;
    virtual void SetControlProperties() = 0;
    // Asked last, once the form has accepted a close event; false refuses the exit.
    virtual bool CanExit() = 0;
    virtual QAction *FindAction(const QString &actionName) = 0;
    virtual void SetControlFocus(const QString &controlName) = 0;
    virtual TcxGrid *GetExportGrid() = 0;
    virtual TcxLookAndFeelKind GetUIStyle() = 0;
    // The same look-ups as GetFormControl and GetFormComponent.
    QWidget *FormControl(const QString &controlName) { return GetFormControl(controlName); }
    QObject *FormComponent(const QString &componentName) { return GetFormComponent(componentName); }
};
// qobject_cast matches what a class lists in Q_INTERFACES and does not follow C++ inheritance: a
// form must list IqzBaseForm too if it is to be found as one.
Q_DECLARE_INTERFACE(IqzActionForm, "{261E2CD0-FDB6-4FA3-A6E9-897588D862B3}")

class IqzQueryForm : public IqzActionForm
{
public:
    virtual void BindParams() = 0;
    virtual void InitReport(TfrxReport *report) = 0;
    virtual TcxGridDBTableView *GetQueryView() = 0;
    virtual void StartQuery() = 0;
    virtual void EndQuery() = 0;
    virtual bool GetIsQuerying() = 0;
};
Q_DECLARE_INTERFACE(IqzQueryForm, "{888CEEF6-A738-4F97-B57C-71B3D481824E}")

class IqzExportSupport
{
public:
    virtual ~IqzExportSupport() = default;
    virtual TcxGrid *GetExportGrid() = 0;
};
Q_DECLARE_INTERFACE(IqzExportSupport, "{C8266D06-3633-4258-A0A7-41C9B18A90EA}")
