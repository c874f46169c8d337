/*
 * Lets the user pick a known fault and writes it into the table given by SetTargetTable, which
 * must be set before OK can do anything. The first show loads the class tree and then the faults
 * of the current class; a class click and a search both refill the same cdsRepairFault through
 * loadFaults. Each load selects the first row, so OK has a choice at once. User actions that read
 * or write data run inside runSafely, which turns exceptions into tips.
 */
#include "fuRepairFaultSelect.h"

#include "qzRepairTypes.h"

#include "Actions/qzGridColumnController.h"
#include "BaseInfoObjects/qzBaseInfoEdit.h"
#include "qzActionPermit.h"
#include "qzClientIntf.h"
#include "qzClientUtils.h"
#include "qzDisabledControls.h"
#include "qzEditStyleController.h"
#include "qzFramework.h"

#include "qzExceptions.h"
#include "qzProgressBar.h"

#include "cxEdit.h"
#include "cxGrid.h"
#include "cxTreeList.h"
#include "dxLayoutControl.h"

#include <QtGui/QAction>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSplitter>

namespace {

// Sent as AQueryFields with each search, separated by semicolons. All five are also columns of the
// grid, so a hit can be seen in its row.
const char kQueryFields[] = "CODE_;NAME_;PY_;ErrorDesc;Suggest";

} // namespace

TfmRepairFaultSelect::TfmRepairFaultSelect(QWidget *parent) : TqzDialogActionForm(nullptr, parent)
{
    setWindowTitle(QStringLiteral("维修故障选择"));
    resize(760, 480);
    auto *prompt = new QLabel(QStringLiteral("请在下面输入框中输入查询条件，按回车键执行查询："));
    prompt->setObjectName(QStringLiteral("lblPrompt"));
    lcMainHeader->AddControl(prompt);
    TdxLayoutGroup *search = lcMainHeader->AddGroup(QStringLiteral("lcSearch"), Qt::Horizontal);
    edInput = new QLineEdit();
    edInput->setObjectName(QStringLiteral("edInput"));
    search->AddItem(QStringLiteral("lcInput"), QStringLiteral("关键字(&K)："), edInput);
    actQuery = NewAction("actQuery", QStringLiteral("查找[&Q]"));
    btnQuery = NewActionButton(actQuery);
    search->AddControl(btnQuery);

    auto *splitter = new QSplitter();
    splitter->setObjectName(QStringLiteral("spSelect"));
    tlRepairFaultClass = new TcxDBTreeList(splitter);
    tlRepairFaultClass->setObjectName(QStringLiteral("tlRepairFaultClass"));
    tlRepairFaultClass->DataSet = &cdsClasses;
    tlRepairFaultClass->KeyField = QStringLiteral("id_");
    tlRepairFaultClass->ParentField = QStringLiteral("parentid");
    tlRepairFaultClass->ListField = QStringLiteral("NAME_");
    tlRepairFaultClass->Columns = {{QStringLiteral("NAME_"), QStringLiteral("类别"), nullptr}};
    tlRepairFaultClass->OnGetNodeImageIndex = [this](const QVariant &key, int &index) {
        // Index 12 goes to the current or an expanded node, 11 to the others and to a key without
        // a node.
        QTreeWidgetItem *node = tlRepairFaultClass->NodeByKey(key);
        index = node && (node == tlRepairFaultClass->currentItem() || node->isExpanded()) ? 12 : 11;
    };
    cgSelect = new TcxGrid(splitter);
    cgSelect->setObjectName(QStringLiteral("cgSelect"));
    cvRepairFault = cgSelect->CreateView();
    cvRepairFault->setObjectName(QStringLiteral("cvRepairFault"));
    cvRepairFault->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cvRepairFault->SetDataTable(&cdsRepairFault);
    auto column = [this](const char *name, const char *field, const QString &caption) {
        TcxGridDBColumn *made = cvRepairFault->CreateColumn(QLatin1String(field), caption);
        made->setObjectName(QLatin1String(name));
        return made;
    };
    column("cvRepairFaultCODE_", "CODE_", QStringLiteral("故障编码"));
    TcxGridDBColumn *name = column("cvRepairFaultNAME_", "NAME_", QStringLiteral("故障名称"));
    column("cvRepairFaultPY_", "PY_", QStringLiteral("拼音码"))->Tag = 1;
    column("cvRepairFaultErrorDesc", "ErrorDesc", QStringLiteral("故障描述"));
    column("cvRepairFaultSuggest", "Suggest", QStringLiteral("处理建议"));
    // The view is passed as parent because the column is created only in the statement that uses
    // these properties.
    auto *types = new TcxImageComboBoxProperties(cvRepairFault);
    FillRepairTypes(types);
    column("cvRepairFaultRepairType", "RepairType", QStringLiteral("维修方式建议"))->SetProperties(types);
    TcxGridDBColumn *fee = column("cvRepairFaultFee", "Fee", QStringLiteral("预计维修费用"));
    fee->SetProperties(new TcxSpinEditProperties(fee));
    cvRepairFault->SetShowFooter(true);
    name->FooterKind = TcxSummaryKind::Count;
    name->FooterFormat = QStringLiteral("总共0条记录");
    splitter->setStretchFactor(1, 1);
    lcMainBodyGroup->AddControl(splitter);

    actGridCustomize = NewAction("actGridCustomize", QStringLiteral("列配置"));
    btnGridCustomize = NewActionButton(actGridCustomize);
    actEditBaseInfo = NewAction("actEditBaseInfo", QStringLiteral("进入编辑[&N]"));
    btnEdit = NewActionButton(actEditBaseInfo);
    btnEdit->setObjectName(QStringLiteral("btnEdit"));
    lcMainFootGroup->AddControl(btnGridCustomize, Qt::AlignLeft);
    lcMainFootGroup->AddControl(btnEdit, Qt::AlignLeft);

    // loadFaults calls m_columns without a null check, so the controller has to exist before the
    // first load in showEvent.
    m_columns = std::make_unique<TqzGridColumnController>(this, cvRepairFault, QString());
    ClassDataAdapter.SetRemoteService(Framework()->GetROService(QStringLiteral("qzBaseInfoService")));
    RepairFaultDataAdapter.SetRemoteService(Framework()->GetROBaseInfoService());

    // OK copies the choice first; a double click or Enter in the grid is OK.
    disconnect(actOk, &QAction::triggered, this, nullptr);
    // The disconnect above drops whatever actOk was connected to on this form. The dialog is
    // therefore accepted only from actOkExecute, and stays open when that returns early or throws.
    connect(actOk, &QAction::triggered, this, [this] { runSafely([this] { actOkExecute(); }); });
    connect(actQuery, &QAction::triggered, this, [this] { runSafely([this] { actQueryExecute(); }); });
    connect(actEditBaseInfo, &QAction::triggered, this, [this] { runSafely([this] { actEditBaseInfoExecute(); }); });
    connect(actGridCustomize, &QAction::triggered, this, [this] { m_columns->Execute(); });
    connect(edInput, &QLineEdit::returnPressed, actQuery, &QAction::trigger);
    // itemClicked is raised by the mouse and not by setCurrentItem, which is why showEvent calls
    // the click method itself.
    connect(tlRepairFaultClass, &QTreeWidget::itemClicked, this,
            [this] { runSafely([this] { tlRepairFaultClassClick(); }); });
    // Triggering the action instead of calling actOkExecute keeps the runSafely wrapper around the
    // copy.
    cvRepairFault->OnCellDblClick = [this](TcxGridDBTableView *) { actOk->trigger(); };
    cvRepairFault->OnKeyDown = [this](QObject *, int &key) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The key is cleared through the reference before the dialog may close, so the caller
            // no longer sees an Enter press.
            key = 0;
            actOk->trigger();
        }
    };
}

// The tables are members and die before the child widgets, which the QWidget destructor deletes.
// The grid and the tree must let go of them first.
TfmRepairFaultSelect::~TfmRepairFaultSelect()
{
    cvRepairFault->SetDataTable(nullptr);
    tlRepairFaultClass->DataSet = nullptr;
}

// Runs a step started by a signal, since exceptions must not escape into Qt's event loop. EqzAbort
// is a silent stop and its handler has to stay ahead of the general one; other standard exceptions
// are shown as a tip. The rest of a failed step is skipped.
void TfmRepairFaultSelect::runSafely(const std::function<void()> &step)
{
    try {
        step();
    } catch (const EqzAbort &) {
    } catch (const std::exception &failure) {
        TqzClientUtils::ShowTip(TqzClientUtils::GetErrorMessage(QString::fromUtf8(failure.what())));
    }
}

// The classes are read once, the first class's faults shown.
void TfmRepairFaultSelect::showEvent(QShowEvent *event)
{
    TqzDialogActionForm::showEvent(event);
    if (m_shown)
        return;
    // Set before loading, so a load that fails is not tried again when the dialog is shown once
    // more.
    m_shown = true;
    runSafely([this] {
        {
            // Tree signals are held back while the nodes are rebuilt; the block ends before a node
            // is chosen below.
            const QSignalBlocker quiet(tlRepairFaultClass);
            TqzDisabledControls off(&cdsClasses);
            ClassDataAdapter.GetDataCall().SetMethodName(QStringLiteral("GetData"));
            ClassDataAdapter.Fill({&cdsClasses}, true);
            tlRepairFaultClass->Refresh();
        }
        // The fault table is filled at this point only if someone loaded it before the dialog was
        // shown. Otherwise the cursor goes to the search box.
        if (cdsRepairFault.Active() && !cdsRepairFault.IsEmpty())
            focusFirstRow();
        else
            edInput->setFocus();
        btnEdit->setEnabled(PermitController()->CanDoAction(QStringLiteral("维修故障")));
        EditStyleController()->SetColumnEditingStyle(cvRepairFault->GetColumnByFieldName(QStringLiteral("Fee")),
                                                     QStringLiteral("StyleMoney"));
        // A current node is kept, and only without one is the first top node taken. With an empty
        // tree there is no focused key, and the call below returns without loading.
        if (!tlRepairFaultClass->currentItem() && tlRepairFaultClass->topLevelItemCount() > 0)
            tlRepairFaultClass->setCurrentItem(tlRepairFaultClass->topLevelItem(0));
        tlRepairFaultClassClick();
    });
}

// Runs the fill with the table's controls disabled and refreshes the column alignment after they
// are enabled again. If the fill throws, the guard is still released and the alignment is skipped.
void TfmRepairFaultSelect::loadFaults(const std::function<void()> &fill)
{
    {
        TqzDisabledControls off(&cdsRepairFault);
        fill();
    }
    m_columns->RefreshAlignment();
}

void TfmRepairFaultSelect::focusFirstRow()
{
    if (cvRepairFault->RecordCount() == 0)
        return;
    cvRepairFault->SetFocusedRowIndex(0);
    // The old selection is dropped first because actOkExecute takes the first selected row, which
    // has to be the focused one.
    cvRepairFault->ClearSelection();
    cvRepairFault->SelectRow(0, false);
}

void TfmRepairFaultSelect::tlRepairFaultClassClick()
{
    // Without a focused class the present list is left alone.
    const QVariant key = tlRepairFaultClass->FocusedKey();
    if (key.isNull())
        return;
    TqzClientUtils::BeginWait();
    try {
        loadFaults([&] {
            // This is the request object the search uses too, so the method name and parameters
            // are set anew for each read.
            TRODynamicRequest &call = RepairFaultDataAdapter.GetDataCall();
            call.SetMethodName(QStringLiteral("GetBaseInfoByClassId"));
            call.ParamByName(u"ALogicalName").SetValue(QStringLiteral("RepairFault"));
            call.ParamByName(u"AClassId").SetValue(key.toLongLong());
            RepairFaultDataAdapter.Fill({&cdsRepairFault}, true);
        });
    } catch (...) {
        TqzClientUtils::EndWait();
        throw;
    }
    TqzClientUtils::EndWait();
    focusFirstRow();
}

// The search text is bound by the server; no where text is sent.
void TfmRepairFaultSelect::actQueryExecute()
{
    // Works like the class click but with a progress bar, which is stopped on both paths. On
    // success the focus moves to the grid and its first row, so Enter in the search box runs the
    // query and a second Enter takes the first hit. On failure the focus stays where it was.
    TqzProgressBar *progress = TqzProgressBar::GetInstance(true);
    progress->StartWithTitle(QStringLiteral("正在从服务器上查找维修故障信息，请稍候..."));
    try {
        loadFaults([&] {
            TRODynamicRequest &call = RepairFaultDataAdapter.GetDataCall();
            call.SetMethodName(QStringLiteral("QueryAnyBaseInfo"));
            call.ParamByName(u"ALogicalName").SetValue(QStringLiteral("RepairFault"));
            call.ParamByName(u"AQueryFields").SetValue(QString::fromLatin1(kQueryFields));
            call.ParamByName(u"AQueryStr").SetValue(edInput->text());
            call.ParamByName(u"AWhereClause").SetValue(QString());
            RepairFaultDataAdapter.Fill({&cdsRepairFault}, true);
        });
    } catch (...) {
        progress->Stop();
        throw;
    }
    progress->Stop();
    cgSelect->setFocus();
    focusFirstRow();
}

void TfmRepairFaultSelect::actOkExecute()
{
    if (cvRepairFault->SelectedRowCount() == 0 || !m_target || m_target->ReadOnly() || !cdsRepairFault.Active()
        || cdsRepairFault.IsEmpty())
        return;
    const int row = cvRepairFault->SelectedRowIndex(0);
    // The view's row is mapped to its record, since the two can differ, and record numbers start
    // at 1. If view row 0 shows record index 4, the table is set to record 5.
    cdsRepairFault.SetRecNo(cvRepairFault->RecordIndex(row) + 1);
    // A line already being inserted or edited keeps its state; only a browsing table has to be
    // switched to editing before values are set.
    if (m_target->State() == TDADatasetState::Browse)
        m_target->Edit();
    for (const char *field : {"ErrorDesc", "Suggest", "RepairType"})
        m_target->FieldByName(QLatin1String(field)).SetValue(cdsRepairFault.FieldByName(QLatin1String(field)).Value());
    // The fee is copied apart from the loop because its field has another name in the target.
    m_target->FieldByName(QStringLiteral("TotalMoney2")).SetValue(cdsRepairFault.FieldByName(QStringLiteral("Fee")).Value());
    // Post comes before done, so an exception while posting leaves the dialog open with the tip
    // from runSafely.
    m_target->Post();
    done(QDialog::Accepted);
}

void TfmRepairFaultSelect::actEditBaseInfoExecute()
{
    // The id stays -1 when the list is closed or empty or no row has the focus, and is passed to
    // the editor like that.
    qint64 id = -1;
    if (cdsRepairFault.Active() && !cdsRepairFault.IsEmpty() && cvRepairFault->FocusedRowIndex() >= 0)
        id = cvRepairFault->Value(cvRepairFault->FocusedRowIndex(), cvRepairFault->GetColumnByFieldName(QStringLiteral("ID_")))
                 .toLongLong();
    const TqzBaseInfoEditorClass *cls = BaseInfoEditorFactory()->FindEditorClass(bitRepairFault);
    if (cls) {
        std::unique_ptr<TqzBaseInfoEditor> editor = cls->CreateFor(cdsRepairFault.LogicalName(), bitRepairFault);
        if (editor->Execute(id)) {
            // Held around the reload and the Locate, so the controls are not updated until the
            // edited record is current again. The reload goes by the class focused in the tree.
            TqzDisabledControls off(&cdsRepairFault);
            tlRepairFaultClassClick();
            m_columns->RefreshAlignment();
            if (editor->CurrentId >= 0)
                cdsRepairFault.Locate(QStringLiteral("ID_"), {editor->CurrentId});
        }
    }
    // Reached also when no editor class is found or the editor is cancelled, so the keyboard is
    // back in the grid and the focused row is selected for OK.
    cgSelect->setFocus();
    if (cvRepairFault->FocusedRowIndex() >= 0)
        cvRepairFault->SelectRow(cvRepairFault->FocusedRowIndex(), false);
}
