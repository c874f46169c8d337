/*
 * Builds the fault grid over the inherited cdsMain and refills it when a class is clicked. The
 * constructor makes the columns and their display properties; InitListLookups later gives the
 * class column its look-up source, and InitForm adds the money style. ClassTreeClick writes the
 * class id into the base info action, then reads that class's faults through DataAdapter. A
 * refresh repeats the search or goes to the base form, depending on the current page.
 */
#include "fuRepairFault.h"

#include "qzRepairTypes.h"

#include "Actions/qzGridColumnController.h"
#include "qzClientUtils.h"
#include "qzDisabledControls.h"
#include "qzEditStyleController.h"
#include "qzFramework.h"
#include "Selectors/qzSelectorInterfaces.h"

#include "DADataSource.h"
#include "cxEdit.h"
#include "cxGrid.h"
#include "cxMemo.h"
#include "cxPageControl.h"
#include "cxTreeList.h"

#include <QtGui/QAction>

namespace {

// A key column shown as the name of its row in a look-up table.
class TLookupProperties : public TcxCustomEditProperties
{
public:
    using TcxCustomEditProperties::TcxCustomEditProperties;
    TDADataSource *ListSource = nullptr;
    QString KeyField;
    QString ListField;
    // Scans the look-up table from its first row and returns the name from the first row whose key
    // matches. Rows are read by index, so the table's current record plays no part. Keys are
    // compared as text, so an integer 7 matches a key held as "7": with rows (3, A) and (7, B),
    // row 0 fails and row 1 gives B. A null value, a closed table, an absent field or no match
    // gives an empty text.
    QString DisplayText(const QVariant &value) const override
    {
        TDADataTable *table = ListSource ? ListSource->DataTable() : nullptr;
        TDAField *key = table && table->Active() ? table->FindField(KeyField) : nullptr;
        TDAField *text = table && table->Active() ? table->FindField(ListField) : nullptr;
        if (!key || !text || value.isNull())
            return {};
        for (int i = 0; i < table->RecordCount(); ++i) {
            const QList<QVariant> &row = table->RowValues(i);
            if (row.value(key->Index()).toString() == value.toString())
                return row.value(text->Index()).toString();
        }
        return {};
    }
};

// Sets the key and name fields only and leaves ListSource null, so the column reads blank until a
// source is assigned.
TLookupProperties *lookupOf(TcxGridDBColumn *column, const char *keyField, const char *listField)
{
    auto *properties = new TLookupProperties(column);
    properties->KeyField = QLatin1String(keyField);
    properties->ListField = QLatin1String(listField);
    column->SetProperties(properties);
    return properties;
}

} // namespace

TfmRepairFault::TfmRepairFault(QWidget *parent) : TfmBaseInfoForm(parent)
{
    gdRepairFault = new TcxGrid(ClientPanel);
    gdRepairFault->setObjectName(QStringLiteral("gdRepairFault"));
    cvRepairFault = gdRepairFault->CreateView();
    cvRepairFault->setObjectName(QStringLiteral("cvRepairFault"));
    cvRepairFault->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cvRepairFault->SetMultiSelect(true);
    cvRepairFault->SetDataTable(&cdsMain);
    auto column = [this](const char *name, const char *field, const QString &caption) {
        TcxGridDBColumn *made = cvRepairFault->CreateColumn(QLatin1String(field), caption);
        made->setObjectName(QLatin1String(name));
        return made;
    };
    cvRepairFaultId = column("cvRepairFaultId", "Id_", QString());
    cvRepairFaultId->SetVisible(false);
    cvRepairFaultFULLNAME = column("cvRepairFaultFULLNAME", "NAME_", QStringLiteral("故障全称"));
    cvRepairFaultCODE_ = column("cvRepairFaultCODE_", "CODE_", QStringLiteral("故障编码"));
    cvRepairFaultPYCODE = column("cvRepairFaultPYCODE", "PY_", QStringLiteral("拼音码"));
    RepairFaultColumn1 = column("RepairFaultColumn1", "SHOP_ID", QStringLiteral("所属门店"));
    RepairFaultColumn1->SetVisible(false);
    lookupOf(RepairFaultColumn1, "ID_", "NAME_");
    cvRepairFaultClassName = column("cvRepairFaultClassName", "REPAIRFAULTCLASSID", QStringLiteral("故障类别"));
    lookupOf(cvRepairFaultClassName, "Id_", "Name_");
    cvRepairFaultColumn1 = column("cvRepairFaultColumn1", "ERRORDESC", QStringLiteral("故障描述"));
    cvRepairFaultColumn1->SetProperties(new TcxMemoProperties(cvRepairFaultColumn1));
    cvRepairFaultColumn2 = column("cvRepairFaultColumn2", "SUGGEST", QStringLiteral("处理建议"));
    cvRepairFaultColumn2->SetProperties(new TcxMemoProperties(cvRepairFaultColumn2));
    cvRepairFaultColumn3 = column("cvRepairFaultColumn3", "REPAIRTYPE", QStringLiteral("维修方式建议"));
    auto *types = new TcxImageComboBoxProperties(cvRepairFaultColumn3);
    FillRepairTypes(types);
    cvRepairFaultColumn3->SetProperties(types);
    cvRepairFaultFee = column("cvRepairFaultFee", "FEE", QStringLiteral("预计维修费用"));
    cvRepairFaultFee->SetProperties(new TcxSpinEditProperties(cvRepairFaultFee));
    cvRepairFault->SetShowFooter(true);
    cvRepairFaultFULLNAME->FooterKind = TcxSummaryKind::Count;
    cvRepairFaultFULLNAME->FooterFormat = QStringLiteral("合计：0个故障");
    SetClientWidget(gdRepairFault);
}

TfmRepairFault::~TfmRepairFault()
{
    // Qt deletes child widgets in the QWidget destructor, after the form's data members are gone.
    // Detaching here keeps the view from pointing at a destroyed cdsMain.
    cvRepairFault->SetDataTable(nullptr);
}

void TfmRepairFault::InitForm()
{
    TfmBaseInfoForm::InitForm();
    EditStyleController()->SetColumnEditingStyle(cvRepairFaultFee, QStringLiteral("StyleMoney"));
}

void TfmRepairFault::InitListLookups()
{
    // The cast relies on the constructor having given this column its properties through lookupOf;
    // with another properties class there it would be undefined behaviour. Without a look-up
    // interface the source stays null and the class names stay blank.
    if (IqzBaseInfoLookupEx *lookups = Framework()->GetLookupInterface())
        static_cast<TLookupProperties *>(cvRepairFaultClassName->Properties())->ListSource =
            lookups->GetSourceByName(QStringLiteral("ds_REPAIRFAULTCLASS"));
}

void TfmRepairFault::aiRefreshExecute()
{
    // On page index 1 the list holds a search result, so the search action is run again instead of
    // the base refresh.
    if (pcIndexMode->currentIndex() == 1)
        actQueryAny->trigger();
    else
        TfmBaseInfoForm::aiRefreshExecute();
}

void TfmRepairFault::ClassTreeClick()
{
    TqzBaseInfoAction *action = BaseInfoAction();
    // Without an action, a current node or a pressed node there is nothing to load, and the list
    // stays as it is.
    QTreeWidgetItem *node = ClassTree->currentItem();
    if (!action || !node || !PressedNode())
        return;
    TqzClientUtils::BeginWait();
    try {
        const qint64 id = node->data(0, Qt::UserRole).toLongLong();
        // The action is told the class before the read, so its query state and the rows loaded
        // below refer to the same id.
        action->QueryKind = biqtClass;
        action->CurrentClassId = id;
        action->QueryClassId = id;
        if (cdsClassTree.Active())
            cdsClassTree.Locate(QStringLiteral("Id_"), {id});
        {
            // The inner block ends the guard's life before the column alignment is refreshed, and
            // also when Fill throws.
            TqzDisabledControls off(&cdsMain);
            TRODynamicRequest &call = DataAdapter.GetDataCall();
            call.SetMethodName(QStringLiteral("GetBaseInfoByClassId"));
            call.ParamByName(u"ALogicalName").SetValue(cdsMain.LogicalName());
            call.ParamByName(u"AClassId").SetValue(id);
            DataAdapter.Fill({&cdsMain}, true);
        }
        if (action->GridColumnController)
            action->GridColumnController->RefreshAlignment();
    } catch (...) {
        // BeginWait needs its EndWait on the failing path too; the exception then goes on to the
        // caller.
        TqzClientUtils::EndWait();
        throw;
    }
    TqzClientUtils::EndWait();
}

void TfmRepairFault::ClassTreeDragOver(QObject *source, QTreeWidgetItem *, bool &accept)
{
    // A null source or one of another type fails the second cast and is refused. The tree itself
    // is ruled out by the first test.
    accept = !qobject_cast<TcxDBTreeList *>(source) && qobject_cast<TcxGridDBTableView *>(source);
    if (accept)
        ClassTree->setFocus();
}
