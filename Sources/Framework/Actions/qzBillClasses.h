#pragma once
// The base of a bill handler's helper objects (recalculation, goods list,
// validator, poster …): each is owned by the handler and reaches the bill,
// its tables, its form and its configuration through it.
//
// TqzBillGoodsHelper adds a data adapter and streamer of its own on the
// bill service, for the plug-in modules' helpers that read tables.

#include <QtCore/QObject>
#include <QtCore/QVariant>

#include "qzTypes.h"

#include <memory>

class IqzBillActionHandler;
class IqzBillDataObject;
class IqzBillForm;
class QWidget;
class TcxGridDBTableView;
class TDADataStreamer;
class TDADataTable;
class TDARemoteDataAdapter;
class TqzBillActionBase;
class TqzBillConfiguration;

class TqzBillHelperObject : public QObject
{
    Q_OBJECT
public:
    // The handler owns the helper.
    explicit TqzBillHelperObject(TqzBillActionBase *actionHandler);

    TqzBillActionBase *ActionHandler() const { return m_handler; }
    // The handler's data object; raises EqzError while there is none.
    IqzBillDataObject *GetBillDataObject() const;
    TDADataTable *GetBillDataSet() const;
    TDADataTable *GetDetailDataSet() const;
    // Raises EqzError while the handler has no configuration.
    TqzBillConfiguration *GetBillConfig() const;
    QString GetBillTypeCode() const;
    qint64 GetBillId() const;
    QString GetBillCode() const;
    TqzBillStatus GetBillStatus() const;
    // The handler as IqzBillActionHandler (nullptr when it is not one).
    IqzBillActionHandler *GetBillIntf() const;
    // The bill form (nullptr without one) and the handler's action form.
    IqzBillForm *GetFormIntf() const;
    QWidget *GetActionForm() const;
    QWidget *GetBillDetailGrid() const;
    TcxGridDBTableView *GetDetailView() const;

    QVariant GetBillValue(const QString &fieldName) const;
    QVariant GetDetailValue(const QString &fieldName) const;
    // The table must already be in edit or insert state.
    void SetBillValue(const QString &fieldName, const QVariant &value) const;
    void SetDetailValue(const QString &fieldName, const QVariant &value) const;
    bool BillValueIsNull(const QString &fieldName) const;
    bool DetailValueIsNull(const QString &fieldName) const;
    // The line field's value, or the default when it is null.
    QVariant GetFieldValue(const QString &fieldName, const QVariant &defaultValue) const;
    // The line field gets back its value from before the current edit.
    void RestoreFieldValue(const QString &fieldName) const;
    // Whether the line grid's column of the field is shown; without a bill
    // form every field counts as shown.
    bool IsFieldVisible(const QString &fieldName) const;
    // The line grid gets the focus, with the field's column focused.
    void FocusField(const QString &fieldName) const;
    void FocusGrid() const;

private:
    TqzBillActionBase *m_handler;
};

class TqzBillGoodsHelper : public TqzBillHelperObject
{
    Q_OBJECT
public:
    explicit TqzBillGoodsHelper(TqzBillActionBase *actionHandler);
    ~TqzBillGoodsHelper() override;

    // On the bill service; nullptr while the framework answers none.
    TDARemoteDataAdapter *DataAdapter() const { return m_adapter.get(); }
    TDADataStreamer *DataStreamer() const { return m_streamer.get(); }

protected:
    virtual void CreateDBObjects();
    virtual void FreeDBObjects();

private:
    std::unique_ptr<TDARemoteDataAdapter> m_adapter;
    std::unique_ptr<TDADataStreamer> m_streamer;
};
