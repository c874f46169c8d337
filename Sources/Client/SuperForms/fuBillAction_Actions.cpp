// The bill form's actions: when each may run (UpdateActions) and what it
// does. Almost all of them forward to the bill action handler; the form
// asks the user where the bill's state demands it.
#include "fuBillAction.h"

#include "fuSequenceFastInput.h"

#include "Actions/qzBillAction.h"
#include "Actions/qzBillConfig.h"
#include "Actions/qzBillDataObject.h"
#include "Actions/qzBillGoodsList.h"
#include "Actions/qzBillSequenceSupport.h"
#include "qzROMapping.h"
#include "Printers/qzBarCodePrinter.h"
#include "Printers/qzPrinter.h"
#include "qzActionController.h"
#include "qzActionPermit.h"
#include "qzClientClasses.h"
#include "qzClientUtils.h"
#include "qzFramework.h"
#include "qzGridUtils.h"
#include "qzLogin.h"
#include "qzParams.h"
#include "qzServiceProxy.h"

#include "qzExceptions.h"

#include "cxEdit.h"
#include "cxGrid.h"
#include "dxLayoutControl.h"

#include <QtGui/QAction>
#include <QtCore/QScopeGuard>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolButton>

namespace {

// The wait cursor while an action that waits runs.
struct Waiting
{
    // Being tied to the object's life, the wait ends on every way out of the scope, including the
    // EqzAbort that need() throws when there is no handler. It has to be a named local: a
    // temporary would end the wait in the same statement.
    Waiting() { TqzClientUtils::BeginWait(); }
    ~Waiting() { TqzClientUtils::EndWait(); }
};

} // namespace

// Creates the actions and ties each to its step; their enabled states are not set here but in
// UpdateActions. The grid's popup menu and the header's layout items must exist before this runs,
// because the print count link and the fee buttons are attached only if their item or group is
// found by name.
void TqzBillActionForm::buildActions()
{
    // Looks the handler up at the moment an action runs, not while the actions are built.
    // m_handler is a QPointer, so it also reads as null once the handler has been destroyed.
    auto handler = [this] { return m_handler.data(); };
    // Gives the steps below a handler they can use without testing it. With none, the EqzAbort
    // ends the step before it has done anything.
    auto need = [handler] {
        TqzBillActionHandler *h = handler();
        if (!h)
            throw EqzAbort();
        return h;
    };
    actNewBill = NewAction(QStringLiteral("actNewBill"), QStringLiteral("新单"), QKeySequence(Qt::CTRL | Qt::Key_N),
                           [this, need] {
                               Waiting wait;
                               need()->NewBill();
                               if (QWidget *first = GetFirstFocusControl())
                                   first->setFocus();
                           });
    // Shared by F2 and F3. Focus returns to the first header control only if that control can take
    // it and does not hold it already, so a hidden or disabled control is left alone.
    auto browse = [this, need](bool next) {
        Waiting wait;
        if (next)
            need()->NextBill();
        else
            need()->PrevBill();
        QWidget *first = GetFirstFocusControl();
        if (first && first->isVisible() && first->isEnabled() && !first->hasFocus())
            first->setFocus();
    };
    actPrevBill = NewAction(QStringLiteral("actPrevBill"), QStringLiteral("上一单"), QKeySequence(Qt::Key_F2),
                            [browse] { browse(false); });
    actNextBill = NewAction(QStringLiteral("actNextBill"), QStringLiteral("下一单"), QKeySequence(Qt::Key_F3),
                            [browse] { browse(true); });
    actSave = NewAction(QStringLiteral("actSave"), QStringLiteral("保存"), QKeySequence(Qt::CTRL | Qt::Key_S),
                        [this] { save(); });
    actAudit = NewAction(QStringLiteral("actAudit"), QStringLiteral("审核"), QKeySequence(Qt::CTRL | Qt::Key_A),
                         [this] { audit(); });
    actRedWord = NewAction(QStringLiteral("actRedWord"), QStringLiteral("红冲"), {}, [need] {
        // The question comes before the wait begins, so the user does not answer it under a wait
        // cursor. The discard, refresh and audit steps keep the same order.
        if (!TqzClientUtils::AskWithCancel(QStringLiteral("确定要红字反冲此单据吗？")))
            return;
        Waiting wait;
        need()->RedWordBill();
    });
    actDiscard = NewAction(QStringLiteral("actDiscard"), QStringLiteral("作废"), QKeySequence(Qt::CTRL | Qt::Key_D),
                           [this, need] {
                               if (!TqzClientUtils::AskWithCancel(
                                       QStringLiteral("是否要作废此单？作废后将会被永久删除！")))
                                   return;
                               TqzBillActionHandler *h = need();
                               {
                                   // Discarding is bracketed like a fill of the bill's data, with
                                   // m_fieldChanging set meanwhile. The inner braces matter: they
                                   // make the guard run before the status is tested below, so the
                                   // new bill starts with the flag cleared and AfterFillBillData
                                   // done. If DiscardBill throws, the guard still runs and no new
                                   // bill is started.
                                   BeforeFillBillData();
                                   m_fieldChanging = true;
                                   const auto restore = qScopeGuard([this] {
                                       m_fieldChanging = false;
                                       AfterFillBillData();
                                   });
                                   h->DiscardBill();
                               }
                               // The discarded bill is gone on the server: the
                               // form goes on with a new one instead of an
                               // empty page that can do nothing.
                               if (h->BillStatus == bsDiscarded) {
                                   UpdateActions();
                                   Run(actNewBill);
                               }
                           });
    actRefresh = NewAction(QStringLiteral("actRefresh"), QStringLiteral("刷新"), {}, [this, need] {
        // An unchanged bill is refreshed without a question, since modified() is tested first; the
        // dialog appears only when there is something to lose.
        if (modified() && !TqzClientUtils::AskWithCancel(
                              QStringLiteral("当前单据内容已经改变，刷新将丢失已经修改的数据，是否继续？")))
            return;
        Waiting wait;
        need()->Refresh();
    });
    actPrint = NewAction(QStringLiteral("actPrint"), QStringLiteral("打印"), QKeySequence(Qt::CTRL | Qt::Key_P), [need] {
        TqzBillActionHandler *h = need();
        // UpdateActions sets no state for actPrint, so the permit is tested when the action runs.
        // The bar code print below does the same, while the two preview actions are disabled there
        // instead.
        if (!h->HasPermit(ptPrint)) {
            TqzClientUtils::ShowTip(QStringLiteral("您没有打印的权限！"));
            return;
        }
        h->Print();
    });
    actPreview = NewAction(QStringLiteral("actPreview"), QStringLiteral("打印预览"), QKeySequence(Qt::CTRL | Qt::Key_W),
                           [need] { need()->PrintPreview(); });
    // The style dialog of the bill's printer: the styles to choose the one
    // to print with, and where styles are added, designed and removed.
    actDesign = NewAction(QStringLiteral("actDesign"), QStringLiteral("打印样式"), {}, [need] {
        if (TqzBillPrinter *printer = need()->GetBillPrinter())
            printer->SelectStyle();
    });
    actPrintHistory = NewAction(QStringLiteral("actPrintHistory"), QStringLiteral("打印历史"), {},
                                [need] { need()->ShowPrintHistory(); });
    if (TdxLayoutItem *count = LayoutItem(QStringLiteral("lcBillPrintCount")))
        connect(count, &TdxLayoutItem::CaptionClicked, this, [this] { ExecuteAction(actPrintHistory); });
    SetOnExecute(actBarCodePrint, [need] {
        TqzBillActionHandler *h = need();
        if (!h->HasPermit(ptPrint)) {
            TqzClientUtils::ShowTip(QStringLiteral("您没有打印的权限！"));
            return;
        }
        h->GetBarCodePrinter()->Print();
    });
    SetOnExecute(actBarCodePrintView, [need] { need()->GetBarCodePrinter()->PrintPreview(); });
    SetOnExecute(actBarCodePrintStyle, [need] { need()->GetBarCodePrinter()->Design(); });
    actNewRecord = NewAction(QStringLiteral("actNewRecord"), QStringLiteral("增加明细[&A]"), {}, [this] { newRecord(); });
    actDeleteRecord =
        NewAction(QStringLiteral("actDeleteRecord"), QStringLiteral("删除明细[&D]"),
                  QKeySequence(Qt::CTRL | Qt::Key_Delete), [this] { deleteRecord(); });
    GridPopupMenu->addAction(actNewRecord);
    GridPopupMenu->addAction(actDeleteRecord);
    // Reference bills come with the bill module's reference-bill dialog.
    auto refBill = [this, need](bool prices) {
        // Takes lines over from another bill: with prices false it asks for the RefBillTypeCode
        // type, with true for RefPriceBillTypeCode. Focus moves to the header first, so no grid
        // cell or other field is still being edited when the handler brings in the data.
        TqzBillActionHandler *h = need();
        if (QWidget *first = GetFirstFocusControl())
            first->setFocus();
        TqzBillConfiguration *config = h->BillConfig;
        if (!h->RefBill(prices ? config->RefPriceBillTypeCode : config->RefBillTypeCode))
            return;
        // Reached only when a bill was really taken; a false answer from RefBill leaves the due
        // date as it was.
        if (config->UseHopeDate)
            SetHopeDateFromPartner();
    };
    actRefBill = NewAction(QStringLiteral("actRefBill"), QStringLiteral("调单"), {}, [refBill] { refBill(false); });
    actRefPriceBill =
        NewAction(QStringLiteral("actRefPriceBill"), QStringLiteral("调用报价单"), {}, [refBill] { refBill(true); });
    actCredenceView = NewAction(QStringLiteral("actCredenceView"), QStringLiteral("查看凭证"), {},
                                [need] { need()->CredenceView(); });
    actSequenceView = NewAction(QStringLiteral("actSequenceView"), QStringLiteral("查看序列号"),
                                QKeySequence(Qt::Key_F12), [this, need] {
                                    TqzBillActionHandler *h = need();
                                    // CurGoodsInfo speaks for the current line. A missing goods
                                    // list, a line without goods and goods without serial numbers
                                    // all end in the same tip.
                                    TqzGoodsInfo *goods = h->GoodsList ? h->GoodsList->CurGoodsInfo() : nullptr;
                                    if (!goods || !goods->IsSequence()) {
                                        TqzClientUtils::ShowTip(QStringLiteral("非序列号管理商品不能查看序列号!"));
                                        return;
                                    }
                                    // A line whose BaseGoodsId is null opens no dialog. A table
                                    // that lacks the field altogether is not held back by this
                                    // test.
                                    const TDAField *base = cdsBillDetail.FindField(QStringLiteral("BaseGoodsId"));
                                    TqzBillSequenceProcessor *serials = h->SequenceProcessor();
                                    if (!serials || (base && base->IsNull()))
                                        return;
                                    // The line's serial numbers in the entry dialog,
                                    // read-only once the bill is posted.
                                    serials->OnQtyDblClick(nullptr);
                                });
    actSequenceFastInput =
        NewAction(QStringLiteral("actSequenceFastInput"), QStringLiteral("序列号快速录入"), QKeySequence(Qt::Key_F11),
                  [this] { TfmSequenceFastInput::Execute(this); });
    actExportBill = NewAction(QStringLiteral("actExportBill"), QStringLiteral("导出单据"));
    actImportBill = NewAction(QStringLiteral("actImportBill"), QStringLiteral("导入单据"));
    actShowAssignDetail = NewAction(QStringLiteral("actShowAssignDetail"), QStringLiteral("结算明细"), {}, [this, need] {
        TqzBillActionHandler *h = need();
        TqzParams params;
        // Read once and used for both p3 and p4, so the two dates cannot differ even around
        // midnight.
        const QDate today = QDate::currentDate();
        params.AddParam(QStringLiteral("p1"), h->BillId);
        params.AddParam(QStringLiteral("p2"), h->BillCode);
        params.AddParam(QStringLiteral("p3"), today);
        params.AddParam(QStringLiteral("p4"), today);
        params.AddParam(QStringLiteral("p5"), cdsBill.FieldByName(QStringLiteral("TotalMoney")).Value());
        params.AddParam(QStringLiteral("p6"), 6);
        ActionController()->ExecuteWithParams(QStringLiteral("单据结算明细查询"), params);
    });
    actRefreshCostPrice = NewAction(QStringLiteral("actRefreshCostPrice"), QStringLiteral("刷新成本"), {},
                                    [need] { need()->RefreshGoodsCostPrice(true); });
    actGoToBill = NewAction(QStringLiteral("actGoToBill"), QStringLiteral("费用单"), {}, [this] { goToFeeBill(); });
    ActAutoAssignOtherFee = NewAction(QStringLiteral("ActAutoAssignOtherFee"), QStringLiteral("自动分摊"), {},
                                      [this] { autoAssignOtherFee(); });
    actAttachment = NewAction(QStringLiteral("actAttachment"), QStringLiteral("上传附件"), {},
                              [need] { need()->AttachFile(); });
    actCopy = NewAction(QStringLiteral("actCopy"), QStringLiteral("复制"), {}, [this] { copyBill(); });
    actHistoryPrice = NewAction(QStringLiteral("actHistoryPrice"), QStringLiteral("历史价格[&H]"), {},
                                [need] { need()->ShowHistoryPrice(); });
    GridPopupMenu->addAction(actHistoryPrice);
    // Leaving through actExit marks the form as exiting first.
    SetOnExecute(actExit, [this] {
        m_exiting = true;
        if (TqzActionHandler *action = GetActionObject())
            ActionController()->CloseAction(action->Properties(), true);
    });
    // The fee group's buttons.
    if (TdxLayoutGroup *fee = LayoutGroup(QStringLiteral("BillOtherFeeGroup"))) {
        auto button = [this, fee](const char *name, QAction *action) {
            auto *run = new QToolButton(this);
            run->setObjectName(QString::fromLatin1(name));
            // As the button's default action it supplies the text, the enabled state and the
            // click, so UpdateActions governs the button without knowing of it.
            run->setDefaultAction(action);
            addItem(fee, name, QString(), run)->SetCaptionVisible(false);
        };
        button("AutoAssignItem", ActAutoAssignOtherFee);
        button("GoToBillItem", actGoToBill);
        // The item can be looked up here only because the call above has just added it. It starts
        // hidden, whereas the assign button stays visible.
        LayoutItem(QStringLiteral("GoToBillItem"))->setVisible(false);
    }
}

bool TqzBillActionForm::isNewBill() const
{
    return m_handler && m_handler->NewBillPending;
}

bool TqzBillActionForm::modified() const
{
    // Answers false without a handler or a data object, so callers such as the refresh step need
    // no test of their own before asking.
    return m_handler && m_handler->BillDataObject && m_handler->Modified();
}

// A bill of another user is the user's to change only with the permit to
// modify other users' bills. Without a logged-in user nobody may change
// it: the check is the client's convenience and must not open the bill up.
bool TqzBillActionForm::CanModifyBill()
{
    TqzClientConfig *config = ClientConfig();
    if (!config || !TqzLoginObject::IsLoggedIn())
        return false;
    // With no bill loaded there is no maker to protect, so the answer is yes. The same holds below
    // for a bill without a maker and for the user's own; only a bill with another user's id
    // reaches the permit.
    if (!cdsBill.Active() || cdsBill.IsEmpty())
        return true;
    const TDAField *maker = cdsBill.FindField(QStringLiteral("BillMaker_Id"));
    if (!maker || maker->IsNull() || maker->AsLargeInt() == config->UserId)
        return true;
    TqzUserPermit *user = UserPermit();
    return user && user->GetModifyOtherBill();
}

// Works out every state afresh from the handler's status, the tables and the permits, and
// remembers nothing between calls. It can therefore be called at any time, as save() and the
// discard step do before they start a new bill. Without a handler or configuration the actions
// keep the state they had.
void TqzBillActionForm::UpdateActions()
{
    TqzBillActionHandler *h = m_handler;
    if (!h || !h->BillConfig)
        return;
    const TqzBillStatus status = h->BillStatus;
    const bool normal = status == bsNormal;
    const bool billOpen = cdsBill.Active();
    const bool hasLines = cdsBillDetail.Active() && !cdsBillDetail.IsEmpty();
    const bool canModify = CanModifyBill();
    const bool isModified = modified();
    const bool detailEditing = cdsBillDetail.State() == TDADatasetState::Edit ||
                               cdsBillDetail.State() == TDADatasetState::Insert;
    // A bill header left in edit state by a new bill, with nothing typed
    // into it since, has nothing to save.
    const bool billEditing =
        (cdsBill.State() == TDADatasetState::Edit || cdsBill.State() == TDADatasetState::Insert) &&
        cdsBill.Modified();
    // Blocks saving only for bill types that require lines; a type that does not may be saved with
    // its header alone.
    const bool linesMissing = !hasLines && h->BillConfig->DetailRequired;
    // Any one of three things makes a bill worth saving: a change the handler reports while the
    // status is normal, a line in edit or insert state, or a header typed into. An untouched new
    // bill has its header in edit state but not modified, so on that account Save stays off.
    const bool save = h->HasPermits({ptEdit, ptNew, ptDelete}) && canModify &&
                      ((isModified && normal) || detailEditing || billEditing) && !linesMissing;
    actSave->setEnabled(save);
    // Posting needs a bill that is stored exactly as shown. For example, a line merely in edit
    // state leaves isModified false but makes save true, and that alone turns auditing off. A new
    // bill is kept out by isNewBill() even when nothing in it has changed.
    actAudit->setEnabled(h->HasPermit(ptAudit) && canModify && !isModified && normal && !isNewBill() &&
                         cdsBillDetail.State() != TDADatasetState::Insert && !save);
    actRedWord->setEnabled(h->HasPermit(ptRed) && canModify && status == bsAudited);
    actDiscard->setEnabled(h->HasPermit(ptDelete) && canModify && normal && billOpen && !isNewBill());
    actNewBill->setEnabled(h->HasPermit(ptNew));
    actPreview->setEnabled(h->HasPermit(ptPrintPreview));
    actBarCodePrintView->setEnabled(h->HasPermit(ptPrintPreview));
    actNewRecord->setEnabled(!cdsBillDetail.ReadOnly());
    actDeleteRecord->setEnabled(hasLines && !cdsBillDetail.ReadOnly());
    const bool refBill = h->HasPermits({ptEdit, ptNew, ptDelete}) && canModify && billOpen && normal;
    // A bill type that takes no bill of a kind offers no way to take one.
    actRefBill->setEnabled(refBill && !h->BillConfig->RefBillTypeCode.isEmpty());
    actRefPriceBill->setEnabled(refBill && !h->BillConfig->RefPriceBillTypeCode.isEmpty());
    actCredenceView->setEnabled((status == bsAudited || status == bsRedWord) && h->HasPermit(ptViewCredence));
    actSequenceView->setEnabled(hasLines);
    // The InOut value is that of the current line, so fast input can switch on and off as the user
    // moves through the grid. A value of 1 disables it; a missing field or a null does not.
    const TDAField *inOut = hasLines ? cdsBillDetail.FindField(QStringLiteral("InOut")) : nullptr;
    actSequenceFastInput->setEnabled(hasLines && !cdsBillDetail.ReadOnly() && normal &&
                                     !(inOut && !inOut->IsNull() && inOut->AsInteger() == 1));
    const bool bothRows = billOpen && !cdsBill.IsEmpty() && hasLines;
    actQuickExport->setEnabled(bothRows && h->HasPermit(ptExcel));
    actExportBill->setEnabled(bothRows && h->HasPermit(ptExport));
    actImportBill->setEnabled(normal && h->HasPermit(ptExport));
    actShowAssignDetail->setEnabled(status == bsAudited || status == bsRedWord);
    actRefreshCostPrice->setEnabled(normal && hasLines);
    ActAutoAssignOtherFee->setEnabled(normal);
    actAttachment->setEnabled(h->HasPermit(ptAttachment));
    // The type is read only when the header has a row. Without one the forbidden-type test is
    // skipped and the other conditions decide.
    const TDAField *typeId = billOpen && !cdsBill.IsEmpty() ? cdsBill.FindField(QStringLiteral("BillType_Id")) : nullptr;
    // The copy is made on the server from the bill's id, so it is offered only while nothing waits
    // to be saved; otherwise the draft would lack what the user sees here.
    actCopy->setEnabled(!save && h->HasPermit(ptNew) && status != bsDiscarded && hasLines &&
                        !(typeId && IsCopyForbidden(typeId->AsLargeInt())));
    actHistoryPrice->setEnabled(hasLines);
    // The bill date may be changed only by users who may back-date bills.
    TqzUserPermit *user = UserPermit();
    // Without permit information the date is read-only. The state is set on both the properties
    // and the inner edit so that the two agree.
    edBillDate->Properties()->ReadOnly = !(user && user->GetCanResupplyBill());
    edBillDate->InnerEdit()->setReadOnly(edBillDate->Properties()->ReadOnly);
    // The periodic state of the exit action's update.
    LayoutItem(QStringLiteral("DiscRateItem"))
        ->setVisible(GetGridColumnByName(QStringLiteral("cvBillDetailDiscRate"))->Visible() &&
                     h->BillConfig->HasBillDiscount);
    updateBatchColumns();
}

void TqzBillActionForm::PostPendingEdit()
{
    // If the focus is in an editor of this view, it moves to the view itself before the post, so
    // the cell being typed in is left first. Focus elsewhere, say in a header field, is not
    // disturbed.
    if (QWidget *editor = QApplication::focusWidget(); editor && cxGridViewOf(editor) == cvBillDetail)
        cvBillDetail->setFocus();
    if (cdsBillDetail.State() == TDADatasetState::Edit || cdsBillDetail.State() == TDADatasetState::Insert)
        cdsBillDetail.Post();
}

void TqzBillActionForm::save()
{
    TqzBillActionHandler *h = m_handler;
    if (!h)
        return;
    Waiting wait;
    PostPendingEdit();
    h->SaveBill();
    // The two repair types stay open after saving even when the user's setting asks for a new
    // bill. An exception from SaveBill skips this part, so the unsaved bill stays on screen.
    if (ClientConfig()->NewBillAfterSave && !h->IsBillType(QStringLiteral("DoRepair")) &&
        !h->IsBillType(QStringLiteral("RepairOver"))) {
        // Brings the states up to date with the saved bill before the next action is executed.
        UpdateActions();
        ExecuteAction(actNewBill);
    }
}

void TqzBillActionForm::audit()
{
    TqzBillActionHandler *h = m_handler;
    if (!h)
        return;
    // While bills are audited in a batch the question is left out, so the run does not stop at
    // each bill.
    if (!ActionController()->GetIsBatchAuditing() &&
        !TqzClientUtils::AskWithCancel(QStringLiteral("单据审核后不能再编辑，是否继续！")))
        return;
    Waiting wait;
    h->PostBill();
}

void TqzBillActionForm::newRecord()
{
    TqzBillActionHandler *h = m_handler;
    if (!h)
        return;
    bool anyVisible = false;
    for (int i = 0; i < cvBillDetail->ColumnCount(); ++i)
        anyVisible = anyVisible || cvBillDetail->Column(i)->Visible();
    // With all columns hidden there would be no cell to type into, and the user would get a line
    // that cannot be seen.
    if (!anyVisible) {
        TqzClientUtils::ShowTip(QStringLiteral("没有可见的数据列，不能增加数据！"));
        return;
    }
    if (!CanModifyBill())
        return;
    Framework()->CheckConnection();
    if (!h->HasPermits({ptNew, ptEdit}))
        return;
    // The view may have no table at this point. It is bound before the append so that the new line
    // appears in the grid and can take the focus below.
    if (!cvBillDetail->DataTable())
        cvBillDetail->SetDataTable(&cdsBillDetail);
    cdsBillDetail.Append();
    TqzGridUtils::FocusFirstColumn(cvBillDetail);
    TqzGridUtils::SelectGridFocusedRecord(cvBillDetail);
}

void TqzBillActionForm::deleteRecord()
{
    TqzBillActionHandler *h = m_handler;
    if (!h)
        return;
    h->DeleteCurrentRecord();
    // The handler asked (a no stopped here) and took the line's serial
    // numbers; the line goes unless the bill is not the user's to change.
    if (!cdsBillDetail.Active() || cdsBillDetail.IsEmpty() || !h->HasPermit(ptEdit) || !CanModifyBill())
        return;
    cdsBillDetail.Delete();
    // Should the table be left in edit or insert state after the delete, that record is posted
    // before the rows are refreshed.
    if (cdsBillDetail.State() != TDADatasetState::Browse && cdsBillDetail.Active())
        cdsBillDetail.Post();
    cvBillDetail->RefreshRows();
    // Deleting the last line starts an empty one, so the grid stays ready for input. newRecord()
    // makes its own checks and may decline, in which case the grid stays empty.
    if (cdsBillDetail.IsEmpty())
        newRecord();
    TqzGridUtils::SelectGridFocusedRecord(cvBillDetail);
}

// The server copies the bill under its locks; the draft opens here.
void TqzBillActionForm::copyBill()
{
    TqzBillActionHandler *h = m_handler;
    if (!h)
        return;
    // The id of the copy is fixed before the call, so the client already knows which bill to open
    // when the server is done.
    const qint64 destId = Framework()->GetId();
    const qint64 typeId = cdsBill.FieldByName(QStringLiteral("BillType_Id")).AsLargeInt();
    try {
        // NewBillNumberAfterPost is passed negated, just as goToFeeBill() does; a change to its
        // meaning has to reach both calls.
        ServiceProxy().GetBillService()->CopyBillToDraft(destId, h->BillId, !ClientConfig()->NewBillNumberAfterPost,
                                                         typeId);
    } catch (const EqzAbort &) {
        // An abort goes on to the caller without a failure tip. This handler stands first so that
        // the broader one below cannot take it.
        throw;
    } catch (const std::exception &failure) {
        TqzClientUtils::ShowTip(QStringLiteral("单据复制失败：") + QString::fromUtf8(failure.what()));
        return;
    }
    TqzClientUtils::ShowTip(QStringLiteral("单据复制成功!"));
    h->OpenBill(destId, true);
}

void TqzBillActionForm::goToFeeBill()
{
    TqzBillActionHandler *h = m_handler;
    if (!h)
        return;
    // Only bsAudited will do: a bill that has since been reversed to bsRedWord gets the tip too.
    if (h->BillStatus != bsAudited) {
        TqzClientUtils::ShowTip(QStringLiteral("请先审核单据！"));
        return;
    }
    qint64 feeBillId = 0;
    try {
        feeBillId = ServiceProxy().GetBillService()->BuildCommonFeeBill(h->BillId,
                                                                       !ClientConfig()->NewBillNumberAfterPost);
    } catch (const EqzAbort &) {
        throw;
    } catch (const std::exception &failure) {
        TqzClientUtils::ShowTip(QString::fromUtf8(failure.what()));
        return;
    }
    // Reached only when the server returned an id; both failure paths leave earlier, so the
    // initial 0 is never opened.
    ActionController()->OpenBill(feeBillId);
}

// The freight total over the lines by base quantity; the lines add up to
// it exactly. Lines whose base quantities sum to 0 cannot share it.
void TqzBillActionForm::autoAssignOtherFee()
{
    if (!cdsBillDetail.Active() || cdsBillDetail.IsEmpty() || !cdsBill.Active() || cdsBill.IsEmpty())
        return;
    // The line under edit is posted first, so the quantity just typed counts in the shares.
    PostPendingEdit();
    const double total = cdsBill.FieldByName(QStringLiteral("TotalMoney1")).AsFloat();
    QList<double> baseQtys;
    ForEachLine([&] {
        baseQtys.append(cdsBillDetail.FieldByName(QStringLiteral("Qty")).AsFloat() *
                        cdsBillDetail.FieldByName(QStringLiteral("GoodsRate")).AsFloat());
    });
    const QList<double> shares = AllocateFreight(baseQtys, total);
    if (shares.isEmpty()) {
        TqzClientUtils::ShowTip(QStringLiteral("明细的数量合计为0，不能分摊运费！"));
        return;
    }
    // Written as they are: the freight keeps its four decimals.
    m_fieldChanging = true;
    const auto restore = qScopeGuard([this] { m_fieldChanging = false; });
    int i = 0;
    // The second pass must meet the lines in the order of the first, since shares are matched to
    // lines by position alone. Nothing between the two passes may add, remove or reorder lines.
    ForEachLine([&] {
        cdsBillDetail.Edit();
        cdsBillDetail.FieldByName(QStringLiteral("TOTALMONEY3")).SetValue(shares.at(i++));
        cdsBillDetail.Post();
    });
}

// Visits every line with the grid's controls off; the current line stays.
void TqzBillActionForm::ForEachLine(const std::function<void()> &step)
{
    const TDABookmark here = cdsBillDetail.GetBookmark();
    cdsBillDetail.DisableControls();
    // Runs even if a step throws, so the grid is never left with its controls off. The position is
    // restored before the controls come back, which spares the grid the jump from the last line;
    // the bookmark is tested because a step might have removed its line.
    const auto restore = qScopeGuard([this, here] {
        if (cdsBillDetail.BookmarkValid(here))
            cdsBillDetail.GotoBookmark(here);
        cdsBillDetail.EnableControls();
    });
    for (cdsBillDetail.First(); !cdsBillDetail.Eof(); cdsBillDetail.Next())
        step();
}

QList<double> TqzBillActionForm::AllocateFreight(const QList<double> &baseQtys, double total)
{
    double weight = 0;
    for (double qty : baseQtys)
        weight += qty;
    // The tolerance catches sums that miss zero only by floating-point error, as well as lines
    // that cancel out, such as 5 and -5. A total of 0 is different: it gives a list of zeros, and
    // the caller then writes 0 to every line.
    if (baseQtys.isEmpty() || qAbs(weight) < 1e-12)
        return {};
    // Four decimals as the currency field keeps them: counted in
    // ten-thousandths so that the sum is exact.
    const qint64 whole = qRound64(total * 10000);
    qint64 assigned = 0;
    QList<double> shares;
    for (double qty : baseQtys) {
        // Base quantities 24 and 6 with a total of 10 give 100000 × 24 / 30 = 80000 and 20000,
        // that is 8 and 2.
        const qint64 share = qRound64(qty * double(whole) / weight);
        shares.append(double(share) / 10000);
        assigned += share;
    }
    // Quantities 1, 1, 1 with a total of 10 give 33333 each, 99999 together; the last line takes
    // the missing 1 and becomes 3.3334. With a total of 0.0001 all three round to 0 and the last
    // line carries the whole amount. The difference may also be negative, which lowers the last
    // share.
    shares.last() = double(qRound64(shares.last() * 10000) + whole - assigned) / 10000;
    return shares;
}
