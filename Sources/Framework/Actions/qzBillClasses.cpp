/*
 * Gives a bill handler's helpers one route to the bill, its lines, its form and its configuration.
 * Each query goes through the handler at the time of the call, so a data object or form set later
 * is seen without further wiring. Missing data or configuration raises EqzError, while a missing
 * form yields nullptr, a default answer or no action. The goods helper also makes a streamer and,
 * where there is a bill service, an adapter on it.
 */
#include "qzBillClasses.h"

#include "qzBillActionBase.h"
#include "qzBillConfig.h"
#include "qzBillDataObject.h"
#include "qzBillIntf.h"

#include "qzFramework.h"

#include "qzExceptions.h"

#include "DADataStreamer.h"
#include "DADataTable.h"
#include "DARemoteDataAdapter.h"
#include "TRORemoteService.h"
#include "cxGrid.h"

TqzBillHelperObject::TqzBillHelperObject(TqzBillActionBase *actionHandler)
    : QObject(actionHandler), m_handler(actionHandler)
{
}

IqzBillDataObject *TqzBillHelperObject::GetBillDataObject() const
{
    if (!m_handler || !m_handler->BillDataObject)
        throw EqzError(QStringLiteral("单据没有数据对象！"));
    return m_handler->BillDataObject;
}

TDADataTable *TqzBillHelperObject::GetBillDataSet() const
{
    return GetBillDataObject()->GetBillDataSet();
}

TDADataTable *TqzBillHelperObject::GetDetailDataSet() const
{
    return GetBillDataObject()->GetDetailDataSet();
}

TqzBillConfiguration *TqzBillHelperObject::GetBillConfig() const
{
    if (!m_handler || !m_handler->BillConfig)
        throw EqzError(QStringLiteral("单据没有配置对象！"));
    return m_handler->BillConfig;
}

QString TqzBillHelperObject::GetBillTypeCode() const
{
    return GetBillConfig()->BillTypeCode;
}

// clang-format off
qint64 TqzBillHelperObject::GetBillId() const { return m_handler->BillId; }
QString TqzBillHelperObject::GetBillCode() const { return m_handler->BillCode; }
TqzBillStatus TqzBillHelperObject::GetBillStatus() const { return m_handler->BillStatus; }
IqzBillActionHandler *TqzBillHelperObject::GetBillIntf() const { return qobject_cast<IqzBillActionHandler *>(m_handler); }
IqzBillForm *TqzBillHelperObject::GetFormIntf() const { return m_handler->GetFormIntf(); }
QWidget *TqzBillHelperObject::GetActionForm() const { return m_handler->GetActionForm(); }
// clang-format on

QWidget *TqzBillHelperObject::GetBillDetailGrid() const
{
    IqzBillForm *form = GetFormIntf();
    return form ? form->GetFormControl(QStringLiteral("BillDetailGrid")) : nullptr;
}

TcxGridDBTableView *TqzBillHelperObject::GetDetailView() const
{
    IqzBillForm *form = GetFormIntf();
    return form ? form->GetDetailView() : nullptr;
}

// The field's value is passed on as it is; TqzBillDataObject::GetBillValue instead turns a null
// text or number into an empty string or 0.
QVariant TqzBillHelperObject::GetBillValue(const QString &fieldName) const
{
    return GetBillDataSet()->FieldByName(fieldName).Value();
}

QVariant TqzBillHelperObject::GetDetailValue(const QString &fieldName) const
{
    return GetDetailDataSet()->FieldByName(fieldName).Value();
}

void TqzBillHelperObject::SetBillValue(const QString &fieldName, const QVariant &value) const
{
    GetBillDataSet()->FieldByName(fieldName).SetValue(value);
}

void TqzBillHelperObject::SetDetailValue(const QString &fieldName, const QVariant &value) const
{
    GetDetailDataSet()->FieldByName(fieldName).SetValue(value);
}

bool TqzBillHelperObject::BillValueIsNull(const QString &fieldName) const
{
    return GetBillDataSet()->FieldByName(fieldName).IsNull();
}

bool TqzBillHelperObject::DetailValueIsNull(const QString &fieldName) const
{
    return GetDetailDataSet()->FieldByName(fieldName).IsNull();
}

QVariant TqzBillHelperObject::GetFieldValue(const QString &fieldName, const QVariant &defaultValue) const
{
    const TDAField &field = GetDetailDataSet()->FieldByName(fieldName);
    return field.IsNull() ? defaultValue : field.Value();
}

void TqzBillHelperObject::RestoreFieldValue(const QString &fieldName) const
{
    // Writing the old value back is itself a field change, so the table must be in edit or insert
    // state. Other fields of the line keep their edits.
    TDAField &field = GetDetailDataSet()->FieldByName(fieldName);
    field.SetValue(field.OldValue());
}

bool TqzBillHelperObject::IsFieldVisible(const QString &fieldName) const
{
    IqzBillForm *form = GetFormIntf();
    if (!form)
        return true;
    // With a form, a field that has no column counts as hidden; the default of true is for the
    // case without a form.
    TcxGridDBColumn *column = form->GetGridColumn(fieldName);
    return column && column->Visible();
}

void TqzBillHelperObject::FocusField(const QString &fieldName) const
{
    IqzBillForm *form = GetFormIntf();
    if (!form)
        return;
    // The grid takes the keyboard focus first, even if the field turns out to have no column.
    FocusGrid();
    if (TcxGridDBColumn *column = form->GetGridColumn(fieldName))
        column->GridView()->SetFocusedColumn(column);
}

void TqzBillHelperObject::FocusGrid() const
{
    IqzBillForm *form = GetFormIntf();
    if (TcxGrid *grid = form ? form->GetBillGrid() : nullptr)
        grid->setFocus();
}

TqzBillGoodsHelper::TqzBillGoodsHelper(TqzBillActionBase *actionHandler) : TqzBillHelperObject(actionHandler)
{
    // During construction a virtual call stays in this class, so a derived class's CreateDBObjects
    // is not reached from here. The same holds for FreeDBObjects in the destructor.
    CreateDBObjects();
}

TqzBillGoodsHelper::~TqzBillGoodsHelper()
{
    FreeDBObjects();
}

void TqzBillGoodsHelper::CreateDBObjects()
{
    m_streamer = std::make_unique<TDADataStreamer>();
    // The service is asked for once. If there is none now, DataAdapter stays nullptr until
    // CreateDBObjects runs again, but the streamer exists either way.
    const auto service = Framework() ? Framework()->GetROBillService() : nullptr;
    if (service)
        m_adapter = std::make_unique<TDARemoteDataAdapter>(service);
}

void TqzBillGoodsHelper::FreeDBObjects()
{
    // Resetting an empty pointer does nothing, so the destructor can run this again after an
    // earlier call.
    m_adapter.reset();
    m_streamer.reset();
}
