// A client module whose actions the action controller runs: form actions
// with a form holding a grid, dialog actions, formless actions and bill
// actions, and a bill support that knows a few bills. What the actions see
// is written into properties of the application object, where the tests
// read it:
//   "qzLiveHandlers"    handlers of this module alive now
//   "qzInits"           OnInit calls
//   "qzBeforeExecutes"  BeforeExecute calls
//   "qzRunningInside"   whether the formless action was recorded as running
//                       while it executed
//   "qzOpenedBill"      the last bill id given to a bill action
//   "qzRetailParams"    the "BillId" the retail action was given
#include "Actions/qzBillActionBase.h"
#include "Actions/qzBillIntf.h"
#include "HYModuleExports.h"
#include "fuDialogActionForm.h"
#include "qzClientModuleController.h"
#include "qzExceptions.h"
#include "qzFormAction.h"
#include "qzParams.h"
#include "qzROMapping.h"

#include "DADataTable.h"
#include "cxEdit.h"
#include "cxGrid.h"

#include <QtGui/QCloseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace {

// Gives the action controller a plug-in to drive: twelve action classes with the ids 9101 to 9112,
// the forms they open and a bill support with fixed answers. TRunModuleController lists the
// classes, and each class's RegisterSelf enters its id, name and form class in ActionRepository().
// Results leave the library as dynamic properties of qApp, so the application object must exist
// before a handler is made. count() adds to such a property, where an unset one reads as 0;
// nothing here resets them.
void count(const char *name, int delta = 1)
{
    qApp->setProperty(name, qApp->property(name).toInt() + delta);
}

// Counts the module's handlers and their OnInit calls.
template <class Base>
class Counted : public Base
{
public:
    // The constructor adds one and the destructor takes it away, so the property falls back to its
    // earlier value only when each handler made since has been destroyed.
    Counted() { count("qzLiveHandlers"); }
    ~Counted() override { count("qzLiveHandlers", -1); }
    // Only counts: Base::OnInit is not called from here.
    void OnInit() override { count("qzInits"); }
    // Static, so there is no virtual dispatch: the call is bound at compile time through the class
    // it is named on, before any handler object is needed.
    static void BeforeExecute() { count("qzBeforeExecutes"); }
};

// A form with a grid of two goods: a name, a quantity summed in the footer
// in the format 0.00, and a hidden summed amount; a label with a tag. Its
// close is refused while the property "RefuseClose" is set.
class TfmRunTest : public QWidget, public IqzActionForm
{
    Q_OBJECT
    Q_INTERFACES(IqzBaseForm IqzActionForm)
public:
    // Q_INVOKABLE lets the form be created from its staticMetaObject alone, which is what the
    // RegisterSelf methods hand over. Without it QMetaObject::newInstance finds no constructor.
    Q_INVOKABLE explicit TfmRunTest(QWidget *parent = nullptr) : QWidget(parent)
    {
        // The order of the fields is the order of the values in each AddLoadedRow below.
        m_table.SetFieldDefs({TDAFieldDef(QStringLiteral("NAME_"), TDADataType::String, 40),
                              TDAFieldDef(QStringLiteral("QTY"), TDADataType::Float),
                              TDAFieldDef(QStringLiteral("AMOUNT"), TDADataType::Float)});
        m_table.Open();
        // The quantities sum to 12.5 - 2.0 = 10.5, which the format 0.00 shows as 10.50.
        m_table.AddLoadedRow({QStringLiteral("铅笔"), 12.5, 3.0});
        // The comma belongs to the name: comma-separated text has to quote this value to keep it
        // one field.
        m_table.AddLoadedRow({QStringLiteral("Eraser, soft"), -2.0, 4.0});
        grid = new TcxGrid(this);
        // The object name is the key for GetFormControl and GetFormComponent, which search the
        // children by it.
        grid->setObjectName(QStringLiteral("cxGrid"));
        TcxGridDBTableView *view = grid->CreateView();
        view->SetDataTable(&m_table);
        view->CreateColumn(QStringLiteral("NAME_"), QStringLiteral("名称"));
        TcxGridDBColumn *qty = view->CreateColumn(QStringLiteral("QTY"), QStringLiteral("数量"));
        auto *format = new TcxSpinEditProperties(qty);
        format->DisplayFormat = QStringLiteral("0.00");
        qty->SetProperties(format);
        qty->FooterKind = TcxSummaryKind::Sum;
        TcxGridDBColumn *amount = view->CreateColumn(QStringLiteral("AMOUNT"), QStringLiteral("金额"));
        auto *amountFormat = new TcxSpinEditProperties(amount);
        amountFormat->DisplayFormat = QStringLiteral("#,##0.00");
        amount->SetProperties(amountFormat);
        amount->FooterKind = TcxSummaryKind::Sum;
        // The footer has a format apart from the cells: the amounts 3.0 and 4.0 sum to 7.0 under
        // 0.0, while a cell under #,##0.00 reads 3.00.
        amount->FooterFormat = QStringLiteral("0.0");
        amount->SetVisible(false);
        tagged = new TcxGrid(this);
        tagged->setObjectName(QStringLiteral("cxTagged"));
        // The tag 7 goes on this second grid, which gets no view and no data here; the QLabel
        // below has no tag.
        cxSetTag(tagged, 7);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(QStringLiteral("测试"), this));
        layout->addWidget(grid);
        layout->addWidget(tagged);
    }

    TqzActionHandler *GetActionObject() override { return m_action; }
    // The form keeps the pointer as handed over and does not delete the action.
    void SetActionObject(TqzActionHandler *action) override { m_action = action; }
    void InitForm() override {}
    TdxLayoutItem *FindLayoutItem(QWidget *) override { return nullptr; }
    TdxBarManager *GetBarManager() override { return m_bars; }
    void SetBarManager(TdxBarManager *bars) override { m_bars = bars; }
    QWidget *GetImplObject() override { return this; }
    // Searches all levels of children and gives the first match, or null when no widget has that
    // name.
    QWidget *GetFormControl(const QString &name) override { return findChild<QWidget *>(name); }
    QObject *GetFormComponent(const QString &name) override { return findChild<QObject *>(name); }
    void CreateToolBar() override {}
    void InitToolBar() override {}
    void SetControlProperties() override {}
    // Answers true even while RefuseClose is set; the refusal happens in closeEvent alone.
    bool CanExit() override { return true; }
    QAction *FindAction(const QString &name) override { return findChild<QAction *>(name); }
    void SetControlFocus(const QString &) override {}
    // Offers the first grid unless the dynamic property NoExportGrid is set on the form; an unset
    // property reads as false. The tagged grid is not offered.
    TcxGrid *GetExportGrid() override { return property("NoExportGrid").toBool() ? nullptr : grid; }
    TcxLookAndFeelKind GetUIStyle() override { return lfFlat; }

    TcxGrid *grid;
    TcxGrid *tagged;

protected:
    // An ignored event makes QWidget::close() return false and leaves the form open. The property
    // is read at each attempt, so clearing it lets the next close through.
    void closeEvent(QCloseEvent *event) override
    {
        if (property("RefuseClose").toBool())
            event->ignore();
        else
            QWidget::closeEvent(event);
    }

private:
    TDADataTable m_table;
    TqzActionHandler *m_action = nullptr;
    TdxBarManager *m_bars = nullptr;
};

// The audit command of a bill form counts its runs.
class TfmRunBill : public TfmRunTest
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TfmRunBill(QWidget *parent = nullptr) : TfmRunTest(parent)
    {
        auto *audit = new QAction(this);
        // FindAction looks the command up by this object name, so a renamed action would no longer
        // be found.
        audit->setObjectName(QStringLiteral("ActAudit"));
        connect(audit, &QAction::triggered, this, [] { count("qzAudits"); });
    }
};

// A dialog that is also an IqzBaseForm, so it can be asked for its action through the same
// interface as the other forms.
class TfmRunDialog : public TqzDialogActionForm, public IqzBaseForm
{
    Q_OBJECT
    Q_INTERFACES(IqzBaseForm)
public:
    // Takes just a parent, like the other forms, so it can be created from its meta-object; the
    // action comes later through SetActionObject.
    Q_INVOKABLE explicit TfmRunDialog(QWidget *parent = nullptr) : TqzDialogActionForm(nullptr, parent) {}
    TqzActionHandler *GetActionObject() override { return m_action; }
    void SetActionObject(TqzActionHandler *action) override
    {
        // Kept here for GetActionObject and then passed on, because the dialog base needs the
        // action as well.
        m_action = action;
        TqzDialogActionForm::SetActionObject(action);
    }
    void InitForm() override {}
    TdxLayoutItem *FindLayoutItem(QWidget *) override { return nullptr; }

private:
    TqzActionHandler *m_action = nullptr;
};

class TFormRunAction : public Counted<TqzFormAction>
{
    Q_OBJECT
public:
    static void RegisterSelf(const TqzActionClass &cls)
    {
        // The id and the name identify the action; the meta-object names the form class to create.
        // Actions without a form pass null there.
        ActionRepository()->RegisterAction(9101, QStringLiteral("测试.表单"), cls, &TfmRunTest::staticMetaObject,
                                           atSystem);
    }
};

// Shares its form class with TFormRunAction, so forms of the two are told apart by their action
// and not by their class.
class TSecondFormRunAction : public Counted<TqzFormAction>
{
    Q_OBJECT
public:
    static void RegisterSelf(const TqzActionClass &cls)
    {
        ActionRepository()->RegisterAction(9102, QStringLiteral("测试.表单二"), cls, &TfmRunTest::staticMetaObject,
                                           atSystem);
    }
};

class TThirdFormRunAction : public Counted<TqzFormAction>
{
    Q_OBJECT
public:
    static void RegisterSelf(const TqzActionClass &cls)
    {
        ActionRepository()->RegisterAction(9103, QStringLiteral("测试.表单三"), cls, &TfmRunTest::staticMetaObject,
                                           atSystem);
    }
};

class TDialogRunAction : public Counted<TqzDialogFormAction>
{
    Q_OBJECT
public:
    static void RegisterSelf(const TqzActionClass &cls)
    {
        ActionRepository()->RegisterAction(9104, QStringLiteral("测试.对话框"), cls, &TfmRunDialog::staticMetaObject,
                                           atSystem);
    }
};

// Fails in a set-up hook of the dialog instead of in Execute, so the error arises on another path
// than that of TFailingRunAction.
class TFailingDialogRunAction : public Counted<TqzDialogFormAction>
{
    Q_OBJECT
public:
    static void RegisterSelf(const TqzActionClass &cls)
    {
        ActionRepository()->RegisterAction(9105, QStringLiteral("测试.出错对话框"), cls,
                                           &TfmRunDialog::staticMetaObject, atSystem);
    }
    void InitControlsEditingStyle() override { throw EqzError(QStringLiteral("对话框出错了")); }
};

class TFormlessRunAction : public Counted<TqzNonFormAction>
{
    Q_OBJECT
public:
    static void RegisterSelf(const TqzActionClass &cls)
    {
        ActionRepository()->RegisterAction(9106, QStringLiteral("测试.无窗体"), cls, nullptr, atSystem);
    }
    // Records the state from inside the run, since it may be different once the handler is gone.
    bool Execute() override
    {
        qApp->setProperty("qzRunningInside", Properties()->GetIsRunning());
        // Copied now because the counter drops when this handler is destroyed. It is at least 1
        // here, as this handler counted itself in its constructor.
        qApp->setProperty("qzLiveInside", qApp->property("qzLiveHandlers"));
        const TDAParam *kind = Params().Find(QStringLiteral("Kind"));
        // Without a Kind the value is an invalid QVariant. Setting that removes a dynamic
        // property, so a value left by an earlier run is cleared too.
        qApp->setProperty("qzParamInside", kind ? kind->Value() : QVariant());
        return TqzNonFormAction::Execute();
    }
};

// Declines to start, or ends silently, or fails, as its name says.
class TDecliningRunAction : public Counted<TqzFormAction>
{
    Q_OBJECT
public:
    static void RegisterSelf(const TqzActionClass &cls)
    {
        ActionRepository()->RegisterAction(9107, QStringLiteral("测试.拒绝"), cls, &TfmRunTest::staticMetaObject,
                                           atSystem);
    }
    bool Execute() override
    {
        // The base does its full work first and its result is dropped, so the caller gets false
        // after the start and not in place of it.
        TqzFormAction::Execute();
        return false;
    }
};

class TAbortingRunAction : public Counted<TqzNonFormAction>
{
    Q_OBJECT
public:
    static void RegisterSelf(const TqzActionClass &cls)
    {
        ActionRepository()->RegisterAction(9108, QStringLiteral("测试.中止"), cls, nullptr, atSystem);
    }
    // Abort() leaves by an exception, which is why no value is returned.
    bool Execute() override { Abort(); }
};

class TFailingRunAction : public Counted<TqzNonFormAction>
{
    Q_OBJECT
public:
    static void RegisterSelf(const TqzActionClass &cls)
    {
        ActionRepository()->RegisterAction(9109, QStringLiteral("测试.失败"), cls, nullptr, atSystem);
    }
    // Leaves Execute by an exception with a message; no result reaches the caller.
    bool Execute() override { throw EqzError(QStringLiteral("磁盘已满")); }
};

// Shared by the two bill actions. It has no RegisterSelf, so it is not an action of its own.
class TBillRunActionBase : public Counted<TqzBillActionBase>
{
public:
    // Only notes the id; no bill is loaded and the flag is ignored.
    void OpenBill(qint64 billId, bool) override { qApp->setProperty("qzOpenedBill", billId); }
    bool Execute() override
    {
        // Read before the base runs, so the property holds the value as it stood on entry.
        qApp->setProperty("qzAutoNewBill", AutoNewBill);
        return TqzBillActionBase::Execute();
    }
};

class TSaleRunAction : public TBillRunActionBase
{
    Q_OBJECT
public:
    static void RegisterSelf(const TqzActionClass &cls)
    {
        // The descriptor is filled in only when registration gives one back. The code matches that
        // of bills 1 and 2 in TRunBillSupport.
        if (TqzActionDescriptor *d = ActionRepository()->RegisterAction(
                9110, QStringLiteral("测试.销售单"), cls, &TfmRunBill::staticMetaObject, atSaleBill))
            d->BillTypeCode = QStringLiteral("TestSale");
    }
};

class TStockRunAction : public TBillRunActionBase
{
    Q_OBJECT
public:
    static void RegisterSelf(const TqzActionClass &cls)
    {
        // The code matches bill 3 of TRunBillSupport, so that bill and bills 1 and 2 belong to
        // different actions.
        if (TqzActionDescriptor *d = ActionRepository()->RegisterAction(
                9111, QStringLiteral("测试.期初库存"), cls, &TfmRunBill::staticMetaObject, atSaleBill))
            d->BillTypeCode = QStringLiteral("IniGoodsStock");
    }
};

// Not a bill action: it has no OpenBill and its descriptor gets no BillTypeCode. The bill id
// reaches it as a parameter.
class TRetailRunAction : public Counted<TqzFormAction>
{
    Q_OBJECT
public:
    static void RegisterSelf(const TqzActionClass &cls)
    {
        ActionRepository()->RegisterAction(9112, QStringLiteral("零售单"), cls, &TfmRunTest::staticMetaObject,
                                           atSaleBill);
    }
    bool ExecuteWithParams(const TqzParams &params) override
    {
        // Callers must put BillId among the parameters. It is recorded before the base runs, so it
        // stays readable if the base throws.
        qApp->setProperty("qzRetailParams", params.Find(QStringLiteral("BillId"))->Value());
        return TqzFormAction::ExecuteWithParams(params);
    }
};

// The bills it knows: 1 and 3 made by 张三 (10101), 2 by the
// administrator; 4 a retail sale and 5 a retail return of 张三's; any
// other id is no bill.
class TRunBillSupport : public QObject, public IqzBillSupport
{
    Q_OBJECT
    Q_INTERFACES(IqzBillSupport)
public:
    // Looks the id up in a fixed table and gives the caller a new object to own. Id 3, for
    // example, yields IniGoodsStock, type 1001 and maker 10101. An unknown id yields an object
    // with its fields left at their defaults, not null, so callers must look at the contents.
    std::unique_ptr<TqzBillInfo> GetBillInfo(qint64 billId) override
    {
        struct Known {
            qint64 id;
            const char *code;
            qint64 typeId;
            qint64 maker;
        };
        static const Known known[] = {{1, "TestSale", 1101, 10101},  {2, "TestSale", 1101, 0},
                                      {3, "IniGoodsStock", 1001, 10101}, {4, "RetailBill", 1670, 10101},
                                      {5, "RetailReturn", 1671, 10101}};
        auto info = std::make_unique<TqzBillInfo>();
        for (const Known &bill : known) {
            if (bill.id == billId) {
                info->BillId = bill.id;
                info->BillTypeCode = QString::fromLatin1(bill.code);
                info->BillTypeId = bill.typeId;
                info->BillMakerId = bill.maker;
            }
        }
        return info;
    }

    // The rest is not asked for by the controller.
    TDARemoteDataAdapter *GetBillDataAdapter() override { return nullptr; }
    TDARemoteDataAdapter *GetBillAttachmentAdapter() override { return nullptr; }
    TDADataStreamer *GetBillDataStreamer() override { return nullptr; }
    TDADataTable *GetBillDataset(const QString &) override { return nullptr; }
    bool HintForNegativeStock(qint64, QObject *, bool) override { return false; }
    bool HintForLowCostPrice(qint64, QObject *) override { return false; }
    void ShowCredenceView(qint64) override {}
    bool BillCostInput(TqzActionHandler *) override { return false; }
    // Gives -1 for any bill, which is no id in the table above.
    qint64 NextBillId(qint64, const QString &) override { return -1; }
    qint64 PrevBillId(qint64, const QString &) override { return -1; }
    bool RefBill(const QString &, TqzRefBillObject *) override { return false; }
    std::unique_ptr<TqzAuditedError> PreparePostBill(qint64, bool, const QString &, bool, bool, bool, bool) override
    {
        return nullptr;
    }
    void PostBill(const TqzBillPostInfo &) override {}
    QString SaveBillData(qint64, const QByteArray &, bool) override { return {}; }
    bool IsPostingBill() override { return false; }
    void SaveDiscardedBillData(qint64, const QByteArray &) override {}
    std::vector<std::unique_ptr<TqzGoodsInfo>> GetBillGoodsInfo(qint64) override { return {}; }
    std::unique_ptr<TqzMultiUnitInfo> GetMultiInfo(qint64, double) override { return nullptr; }
    void AttachmentControl(int, qint64, int) override {}
    TDADataTable *BillDataSets(const QString &) override { return nullptr; }
};

class TRunModuleController : public TqzClientModuleController
{
    Q_OBJECT
public:
    TRunModuleController() : TqzClientModuleController(QStringLiteral("TestRun.Library")) {}
    TqzModuleType GetModuleType() override { return mtSystem; }
    void RegisterModuleActions() override
    {
        TqzClientModuleController::RegisterModuleActions();
        // A class missing from this list is not registered by this module, even if it has a
        // RegisterSelf.
        RegisterActions({&ActionClassOf<TFormRunAction>(), &ActionClassOf<TSecondFormRunAction>(),
                         &ActionClassOf<TThirdFormRunAction>(), &ActionClassOf<TDialogRunAction>(),
                         &ActionClassOf<TFailingDialogRunAction>(), &ActionClassOf<TFormlessRunAction>(),
                         &ActionClassOf<TDecliningRunAction>(), &ActionClassOf<TAbortingRunAction>(),
                         &ActionClassOf<TFailingRunAction>(), &ActionClassOf<TSaleRunAction>(),
                         &ActionClassOf<TStockRunAction>(), &ActionClassOf<TRetailRunAction>()});
    }
    // Points to a member, so it is valid only as long as the controller lives and must not be
    // deleted by the caller. Q_INTERFACES on the class lets qobject_cast find IqzBillSupport from
    // the plain QObject.
    QObject *MainObject() override { return &m_billSupport; }

private:
    TRunBillSupport m_billSupport;
};

} // namespace

// Stands outside the unnamed namespace, whose names have internal linkage and could not be
// exported.
HY_MODULE_EXPORTS(TRunModuleController)

#include "RunModule.moc"
