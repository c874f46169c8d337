/*
 * Builds a dialog whose task pages share one window, with the mode leaving a single page visible.
 * The constructor creates the controls of all pages whatever the mode, then loads stored settings
 * or the visit history and sets defaults. While the dialog is open, updateControls derives enabled
 * and visible states from the check boxes, the inner tab and the history table. OK runs through
 * ok, which checks the fields, has BuildControls turn them into a record and closes only after the
 * server call has returned. Deleting a visit takes its own path, from the history table straight
 * to the server.
 */
#include "fuRepairControl.h"

#include "Actions/qzGridColumnController.h"
#include "qzActionPermit.h"
#include "qzClientClock.h"
#include "qzClientUtils.h"
#include "qzFramework.h"
#include "qzServiceProxy.h"
#include "ybKeyValueEdit.h"

#include "qzExceptions.h"

#include "DADataStreamer.h"
#include "DARemoteDataAdapter.h"
#include "cxEdit.h"
#include "cxGrid.h"
#include "dxLayoutControl.h"

#include <QtGui/QAction>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>

namespace {

// The position of a text is the number exchanged with the server: 紧急 is sent as 2 and selected
// again from a stored 2. Reordering or inserting entries would change what saved records mean, and
// loadControlInfo bounds the index at 2, the last entry.
const QStringList kEmergencies = {QStringLiteral("一般"), QStringLiteral("缓慢"), QStringLiteral("紧急")};
// This list serves both the visit page's combo and the history grid, which shows a stored 1 as
// 短信回访, so its order must stay fixed. The same holds for the satisfaction texts below.
const QStringList kFeedBackTypes = {QStringLiteral("电话回访"), QStringLiteral("短信回访"), QStringLiteral("上门回访"),
                                    QStringLiteral("邮件回访")};
const QStringList kSatisfactions = {QStringLiteral("非常满意"), QStringLiteral("比较满意"), QStringLiteral("不满意"),
                                    QStringLiteral("很不满意")};

// Returns the widget with its own type, so that creating, naming and assigning it to a member fit
// in one expression.
template <class T>
T *named(T *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QComboBox *choice(const char *name, const QStringList &items)
{
    auto *combo = named(new QComboBox(), name);
    combo->addItems(items);
    return combo;
}

// Half-day steps with one decimal allow entries such as 1.5 days; the range rules out negative
// spans.
QDoubleSpinBox *days(const char *name)
{
    auto *spin = named(new QDoubleSpinBox(), name);
    spin->setRange(0, 9999);
    spin->setDecimals(1);
    spin->setSingleStep(0.5);
    return spin;
}

// Pairs each text with its index, so two texts give items with the values 0 and 1, the same
// numbers BuildControls takes from the combo index.
QList<TcxImageComboBoxItem> itemsOf(const QStringList &texts)
{
    QList<TcxImageComboBoxItem> items;
    for (int i = 0; i < texts.size(); ++i)
        items.append({i, texts.at(i)});
    return items;
}

// Gives the start of the day in local time. An invalid date has no such start, so ok checks the
// dates it needs before BuildControls runs.
RODateTime dayOf(const QDate &date)
{
    return RODateTime::fromDateTime(date.startOfDay());
}

} // namespace

// Mode 2 needs at least one task id, because the visit history is read for the first id in the
// list. The pages are built first, the signals connected next and the data loaded last, so loading
// works on complete controls.
TfmRepairControl::TfmRepairControl(const QString &caption, const QStringList &taskIds, int mode, QWidget *parent)
    : TqzDialogActionForm(nullptr, parent), m_taskIds(taskIds), m_mode(mode)
{
    setObjectName(QStringLiteral("fmRepairControl"));
    resize(640, 460);
    lbGoodsName = named(new QLabel(caption), "lbGoodsName");
    lcMainHeader->AddItem(QStringLiteral("lcGoodsName"), QStringLiteral("维修任务："), lbGoodsName);
    pcControl = named(new QTabWidget(), "pcControl");
    lcMainBodyGroup->AddControl(pcControl);

    // 派工
    tsDispatch = named(new QWidget(), "tsDispatch");
    auto *dispatch = new QFormLayout(tsDispatch);
    ckByBill = named(new QCheckBox(QStringLiteral("以单据为准")), "ckByBill");
    edRepairMan = named(new TybBaseInfoEdit(), "edRepairMan");
    edRepairMan->Properties()->SelectType = stUser;
    auto *repairMan = new QHBoxLayout();
    repairMan->addWidget(edRepairMan, 1);
    repairMan->addWidget(ckByBill);
    dispatch->addRow(QStringLiteral("维修人"), repairMan);
    ckKeepEmergency = named(new QCheckBox(QStringLiteral("保持原单设定")), "ckKeepEmergency");
    // No signal is connected yet, so this has no effect on the combo; the updateControls call that
    // ends the constructor disables it.
    ckKeepEmergency->setChecked(true);
    edEmergency = choice("edEmergency", kEmergencies);
    auto *emergency = new QHBoxLayout();
    emergency->addWidget(edEmergency, 1);
    emergency->addWidget(ckKeepEmergency);
    dispatch->addRow(QStringLiteral("紧急度"), emergency);
    ckCompleteLimit = named(new QCheckBox(QStringLiteral("完工时限不超过")), "ckCompleteLimit");
    edLimitDays = days("edLimitDays");
    edLimitDays->setValue(2);
    dispatch->addRow(ckCompleteLimit, edLimitDays);
    edPreDays = days("edPreDays");
    dispatch->addRow(QStringLiteral("提前预警天数"), edPreDays);
    edRepairStartDate = named(new TcxDateEdit(), "edRepairStartDate");
    dispatch->addRow(QStringLiteral("派工日期"), edRepairStartDate);
    mmDispatchNote = named(new QLabel(), "mmDispatchNote");
    mmDispatchNote->setWordWrap(true);
    mmDispatchNote->setFrameShape(QFrame::StyledPanel);
    mmDispatchNote->setText(QStringLiteral(
        "说明：\n1. 修改维修人：不勾选“以单据为准”时，所选维修任务的维修人改为上面选择的维修人。\n"
        "2. 修改紧急度：不勾选“保持原单设定”时，所选维修任务的紧急度改为上面选择的紧急度。\n"
        "3. 完工时限：勾选“完工时限不超过”时，从派工日期到维修单审核的天数不能超过时限天数，"
        "到期前按提前预警天数报警。"));
    dispatch->addRow(mmDispatchNote);
    pcControl->addTab(tsDispatch, QStringLiteral("派工"));

    // 维修终止/重启
    tsStop = named(new QWidget(), "tsStop");
    auto *stop = new QFormLayout(tsStop);
    // Index 0 restarts and index 1 stops; loadControlInfo and BuildControls both rely on this
    // order.
    edStoped = choice("edStoped", {QStringLiteral("重新开启"), QStringLiteral("终止维修")});
    stop->addRow(QStringLiteral("操作"), edStoped);
    edStopWhy = named(new QPlainTextEdit(), "edStopWhy");
    stop->addRow(QStringLiteral("终止原因"), edStopWhy);
    pcControl->addTab(tsStop, QStringLiteral("维修终止/重启"));

    // 客户回访
    tsFeedBack = named(new QWidget(), "tsFeedBack");
    auto *feedBackPage = new QVBoxLayout(tsFeedBack);
    pcFeedBack = named(new QTabWidget(), "pcFeedBack");
    feedBackPage->addWidget(pcFeedBack);
    tsThisFeedBack = named(new QWidget(), "tsThisFeedBack");
    auto *visit = new QFormLayout(tsThisFeedBack);
    lbPartnerName = named(new QLabel(), "lbPartnerName");
    lbLinkMan = named(new QLabel(), "lbLinkMan");
    lbLinkTel = named(new QLabel(), "lbLinkTel");
    lbLinkAddr = named(new QLabel(), "lbLinkAddr");
    visit->addRow(QStringLiteral("客户名称"), lbPartnerName);
    auto *customer = new QHBoxLayout();
    // The first pair is spelled out to fix the element type for the braced ones after it. The
    // captions are plain UTF-8 literals and need the explicit conversion.
    for (auto [caption, label] : {std::pair{"联系人", lbLinkMan}, {"电话", lbLinkTel}, {"地址", lbLinkAddr}}) {
        customer->addWidget(new QLabel(QString::fromUtf8(caption)));
        customer->addWidget(label, 1);
    }
    visit->addRow(QStringLiteral("客户联系"), customer);
    edFBLinkMan = named(new TcxCustomEdit(), "edFBLinkMan");
    edFBLinkTel = named(new TcxCustomEdit(), "edFBLinkTel");
    edFBLinkAddr = named(new TcxCustomEdit(), "edFBLinkAddr");
    edFBLinkEmail = named(new TcxCustomEdit(), "edFBLinkEmail");
    visit->addRow(QStringLiteral("被访人姓名"), edFBLinkMan);
    visit->addRow(QStringLiteral("电话"), edFBLinkTel);
    visit->addRow(QStringLiteral("地址"), edFBLinkAddr);
    visit->addRow(QStringLiteral("邮箱"), edFBLinkEmail);
    edFBDate = named(new TcxDateEdit(), "edFBDate");
    visit->addRow(QStringLiteral("回访日期"), edFBDate);
    edFBOperator = named(new TybBaseInfoEdit(), "edFBOperator");
    edFBOperator->Properties()->SelectType = stUser;
    visit->addRow(QStringLiteral("回访员"), edFBOperator);
    edFBType = choice("edFBType", kFeedBackTypes);
    visit->addRow(QStringLiteral("回访方式"), edFBType);
    edSatisfaction = choice("edSatisfaction", kSatisfactions);
    visit->addRow(QStringLiteral("客户满意度"), edSatisfaction);
    edFeedBack = named(new QPlainTextEdit(), "edFeedBack");
    visit->addRow(QStringLiteral("客户反馈"), edFeedBack);
    pcFeedBack->addTab(tsThisFeedBack, QStringLiteral("本次回访"));

    tsFeedBackHistory = named(new QWidget(), "tsFeedBackHistory");
    auto *history = new QVBoxLayout(tsFeedBackHistory);
    gdFeedBack = named(new TcxGrid(), "gdFeedBack");
    cvFeedBack = named(gdFeedBack->CreateView(), "cvFeedBack");
    cvFeedBack->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cvFeedBack->setSelectionBehavior(QAbstractItemView::SelectRows);
    cvFeedBack->SetShowFooter(true);
    cdsFeedBack.SetLogicalName(QStringLiteral("P_GETFEEDBACKHISTORY"));
    cvFeedBack->SetDataTable(&cdsFeedBack);
    for (auto [field, caption] : {std::pair{"FBDate", "回访日期"}, {"FBOperatorName", "回访员"}, {"FBType", "回访方式"},
                                  {"LinkMan", "被访人姓名"}, {"LinkTel", "电话"}, {"LINKADDR", "地址"},
                                  {"LinkEmail", "邮箱"}, {"SATISFACTION", "客户满意度"}, {"FeedBack", "客户反馈"}})
        cvFeedBack->CreateColumn(QLatin1String(field), QString::fromUtf8(caption));
    // The result is used unchecked, so FBDate must remain among the fields the loop above creates.
    TcxGridDBColumn *date = cvFeedBack->GetColumnByFieldName(QStringLiteral("FBDate"));
    date->SetProperties(new TcxDateEditProperties(date));
    date->FooterKind = TcxSummaryKind::Count;
    date->FooterFormat = QStringLiteral("共计0次回访");
    // The rows carry numbers in these two fields; the item lists let the grid show the matching
    // texts.
    for (auto [field, texts] : {std::pair{"FBType", &kFeedBackTypes}, {"SATISFACTION", &kSatisfactions}}) {
        auto *properties = new TcxImageComboBoxProperties(cvFeedBack);
        properties->Items = itemsOf(*texts);
        cvFeedBack->GetColumnByFieldName(QLatin1String(field))->SetProperties(properties);
    }
    history->addWidget(gdFeedBack, 1);
    actDeleteFeedBack = NewAction("actDeleteFeedBack", QStringLiteral("删除回访记录"));
    actGridCustomize = NewAction("actGridCustomize", QStringLiteral("列配置"));
    auto *historyButtons = new QHBoxLayout();
    historyButtons->addWidget(NewActionButton(actDeleteFeedBack));
    historyButtons->addWidget(NewActionButton(actGridCustomize));
    historyButtons->addStretch(1);
    history->addLayout(historyButtons);
    pcFeedBack->addTab(tsFeedBackHistory, QStringLiteral("回访历史"));
    pcControl->addTab(tsFeedBack, QStringLiteral("客户回访"));

    m_columns = std::make_unique<TqzGridColumnController>(this, cvFeedBack, QString());

    connect(ckByBill, &QCheckBox::toggled, this, [this] { updateControls(); });
    connect(ckKeepEmergency, &QCheckBox::toggled, this, [this] { updateControls(); });
    connect(ckCompleteLimit, &QCheckBox::toggled, this, [this] { updateControls(); });
    // Connected after both inner pages were added, so building the tabs does not trigger it. Each
    // switch needs a refresh because OK is hidden on the history page.
    connect(pcFeedBack, &QTabWidget::currentChanged, this, [this] {
        updateControls();
        if (pcFeedBack->currentWidget() == tsThisFeedBack)
            edFeedBack->setFocus();
    });
    // Drops the connections the action already has to this object, so that ok alone decides when
    // the dialog closes. It has to precede the connect below, which it would otherwise undo as
    // well.
    disconnect(actOk, &QAction::triggered, this, nullptr);
    connect(actOk, &QAction::triggered, this, [this] { ok(); });
    connect(actDeleteFeedBack, &QAction::triggered, this, [this] { deleteFeedBack(); });
    connect(actGridCustomize, &QAction::triggered, this, [this] { m_columns->Execute(); });

    // Stored settings preset the fields for a single task only; with several tasks the fields keep
    // their defaults.
    if (m_taskIds.size() == 1)
        loadControlInfo();
    const QDate today = qzClientToday();
    // The array follows the mode numbers, so mode 1 leaves just the stop page visible.
    QWidget *pages[] = {tsDispatch, tsStop, tsFeedBack};
    for (int i = 0; i < 3; ++i)
        pcControl->setTabVisible(pcControl->indexOf(pages[i]), i == m_mode);
    // Runs after loadControlInfo, so a stored dispatch date wins and today fills in only for a
    // missing one. ok refuses an empty date even while the limit is unchecked and the field
    // disabled, so the default is needed.
    if (m_mode == 0 && !edRepairStartDate->Date().isValid())
        edRepairStartDate->SetDate(today);
    if (m_mode == 2) {
        loadFeedBackHistory();
        edFBDate->SetDate(today);
        // Without a user id above 0 the field is cleared; ok then asks for a visitor before it
        // sends anything.
        edFBOperator->SetEditValue(PermitController() && PermitController()->UserId() > 0
                                       ? QVariant(PermitController()->UserId())
                                       : QVariant());
    }
    pcControl->setCurrentIndex(qBound(0, m_mode, 2));
    pcFeedBack->setCurrentWidget(tsThisFeedBack);
    setWindowTitle(QStringLiteral("维修管理--") + pcControl->tabText(pcControl->currentIndex()));
    updateControls();
}

TfmRepairControl::~TfmRepairControl()
{
    // The view is a child widget and outlives the table, since members are destroyed before the
    // QWidget base deletes its children. Detaching it keeps the view from holding a table that is
    // gone.
    cvFeedBack->SetDataTable(nullptr);
}

// The tildes mark both ends of an id, so a search for ~1~ does not match inside ~12~. An empty
// list gives an empty string.
QString TfmRepairControl::IdList(const QStringList &taskIds)
{
    QStringList wrapped;
    for (const QString &id : taskIds)
        wrapped << u'~' + id + u'~';
    return wrapped.join(u';');
}

// The dispatch fields are preset only when a completion limit is stored
// ("0" in the marker), the stop fields only when a stop is ("1").
void TfmRepairControl::loadControlInfo()
{
    const std::unique_ptr<RepairControls> info =
        ServiceProxy().GetQueryService()->LoadRepairControlInfo(m_taskIds.first().toLongLong());
    if (!info)
        return;
    // In the reply this field carries the marker, while in the request BuildControls puts the task
    // ids into it.
    const QString marker = info->REPAIRINDETIALIDLISTS;
    if (m_mode == 0 && marker.contains(u'0')) {
        if (info->REPAIRMANID > 0)
            edRepairMan->SetEditValue(QVariant::fromValue<qlonglong>(info->REPAIRMANID));
        // Keeps the index within the three entries: 5 becomes 2 and -1 becomes 0.
        edEmergency->setCurrentIndex(qBound(0, int(info->EMERGENCY), 2));
        ckCompleteLimit->setChecked(info->COMPLETELIMIT == 1);
        // Without a stored limit the defaults remain: two limit days, zero warning days and the
        // start date the constructor sets to today.
        if (info->COMPLETELIMIT == 1) {
            edLimitDays->setValue(info->LIMITDAYS);
            edPreDays->setValue(info->PREDAYS);
            edRepairStartDate->SetDate(info->RepairStartDate.toDateTime().date());
        }
    }
    if (m_mode == 1 && marker.contains(u'1')) {
        edStoped->setCurrentIndex(info->STOPED == 1 ? 1 : 0);
        edStopWhy->setPlainText(info->STOPWHY);
    }
}

void TfmRepairControl::loadFeedBackHistory()
{
    const ROBinary rows = ServiceProxy().GetQueryService()->GetFeedBackHistory(m_taskIds.first().toLongLong());
    TDADataStreamer reader;
    reader.Initialize(rows.Bytes());
    cdsFeedBack.Close();
    // Only the first dataset of the reply is read. If there is none, the table stays closed and
    // updateControls disables deletion.
    const QStringList names = reader.DatasetNames();
    if (!names.isEmpty())
        reader.ReadDataset(names.first(), cdsFeedBack);
    // Set again after the read, so the table has this name whatever the reader did to it.
    cdsFeedBack.SetLogicalName(QStringLiteral("P_GETFEEDBACKHISTORY"));
    updateControls();
}

// The labels keep showing the task's own customer, while the edits start from the same values and
// may be changed for this visit. BuildControls sends the edits, not the labels.
void TfmRepairControl::SetCustomer(const QString &partner, const QString &linkMan, const QString &linkTel,
                                   const QString &linkAddr)
{
    lbPartnerName->setText(partner);
    lbLinkMan->setText(linkMan);
    lbLinkTel->setText(linkTel);
    lbLinkAddr->setText(linkAddr);
    edFBLinkMan->SetEditValue(linkMan);
    edFBLinkTel->SetEditValue(linkTel);
    edFBLinkAddr->SetEditValue(linkAddr);
}

void TfmRepairControl::InitForm()
{
    AddDataEditControls({edRepairStartDate, edFBDate});
}

void TfmRepairControl::showEvent(QShowEvent *event)
{
    // The base class goes first, so the focus chosen below is the one that lasts. Mode 0 leaves
    // the focus as it is.
    TqzDialogActionForm::showEvent(event);
    if (m_mode == 2)
        edFeedBack->setFocus();
    else if (m_mode == 1)
        edStopWhy->setFocus();
}

// Works from the current state alone, so it can be called at any time and in any mode. Disabling a
// field does not clear it: BuildControls still sends its value, next to the flag that tells
// whether the setting applies.
void TfmRepairControl::updateControls()
{
    edRepairMan->setEnabled(!ckByBill->isChecked());
    edEmergency->setEnabled(!ckKeepEmergency->isChecked());
    for (QWidget *w : std::initializer_list<QWidget *>{edLimitDays, edPreDays, edRepairStartDate})
        w->setEnabled(ckCompleteLimit->isChecked());
    const bool okShown = m_mode != 2 || pcFeedBack->currentWidget() == tsThisFeedBack;
    actOk->setVisible(okShown);
    btnOk->setVisible(okShown);
    actDeleteFeedBack->setEnabled(cdsFeedBack.Active() && !cdsFeedBack.IsEmpty());
}

bool TfmRepairControl::refuse(const QString &tip, QWidget *control)
{
    TqzClientUtils::ShowTip(tip);
    // A disabled widget cannot take the focus, as with the dispatch date while the limit is
    // unchecked; the tip then stands alone.
    if (control->isEnabled())
        control->setFocus();
    return false;
}

// Fills only the fields of the current mode and checks nothing itself; the caller owns the record.
std::unique_ptr<RepairControls> TfmRepairControl::BuildControls() const
{
    auto controls = std::make_unique<RepairControls>();
    controls->REPAIRINDETIALIDLISTS = IdList(m_taskIds);
    controls->CONTROLTYPE = m_mode;
    switch (m_mode) {
    case 0:
        // The flag is the inverse of the check box: ticking 以单据为准 sends 0, and the repair man is
        // left unmodified.
        controls->MODIFYREPAIRMAN = ckByBill->isChecked() ? 0 : 1;
        controls->REPAIRMANID = edRepairMan->EditValue().toLongLong();
        controls->MODIFYEMERGENCY = ckKeepEmergency->isChecked() ? 0 : 1;
        // A combo without a selection has index -1, which is sent as 0, the first entry.
        controls->EMERGENCY = qMax(0, edEmergency->currentIndex());
        controls->COMPLETELIMIT = ckCompleteLimit->isChecked() ? 1 : 0;
        controls->LIMITDAYS = edLimitDays->value();
        controls->PREDAYS = edPreDays->value();
        controls->RepairStartDate = dayOf(edRepairStartDate->Date());
        break;
    case 1:
        controls->STOPED = edStoped->currentIndex() == 1 ? 1 : 0;
        // A reason is sent only with a stop; on a restart, text left in the field is ignored.
        if (controls->STOPED == 1)
            controls->STOPWHY = edStopWhy->toPlainText();
        break;
    case 2:
        controls->LINKMAN = edFBLinkMan->Text();
        controls->LINKTEL = edFBLinkTel->Text();
        controls->LINKADDR = edFBLinkAddr->Text();
        controls->LINKEMAIL = edFBLinkEmail->Text();
        controls->FBDATE = dayOf(edFBDate->Date());
        controls->FBOPERATORID = edFBOperator->EditValue().toLongLong();
        controls->FBType = qMax(0, edFBType->currentIndex());
        controls->SATISFACTION = qMax(0, edSatisfaction->currentIndex());
        controls->FEEDBACK = edFeedBack->toPlainText();
        break;
    }
    return controls;
}

// Stops at the first failed check, so one tip is shown at a time. Mode 1 has no checks, and a stop
// without a reason is accepted.
void TfmRepairControl::ok()
{
    if (m_mode == 0) {
        if (!ckByBill->isChecked() && edRepairMan->EditValue().toLongLong() <= 0)
            return void(refuse(QStringLiteral("请选择维修人"), edRepairMan));
        // Equal values pass: with a limit of 2 days, 2 warning days are accepted and 2.5 are
        // refused.
        if (ckCompleteLimit->isChecked() && edPreDays->value() > edLimitDays->value())
            return void(refuse(QStringLiteral("提前预警天数不能超过时限天数"), edPreDays));
        if (!edRepairStartDate->Date().isValid())
            return void(refuse(QStringLiteral("派工日期不能为空！"), edRepairStartDate));
    } else if (m_mode == 2) {
        if (edFBOperator->EditValue().toLongLong() <= 0)
            return void(refuse(QStringLiteral("请选择回访员"), edFBOperator));
        if (!edFBDate->Date().isValid())
            return void(refuse(QStringLiteral("回访日期不能为空！"), edFBDate));
    }
    try {
        const std::unique_ptr<RepairControls> controls = BuildControls();
        if (Framework())
            Framework()->CheckConnection();
        ServiceProxy().GetQueryService()->ApplyRepairControls(controls.get());
    } catch (const EqzAbort &) {
        // An abort ends the attempt without a message, and the dialog stays open with its entries.
        return;
    } catch (const std::exception &failure) {
        TqzClientUtils::ShowTip(QStringLiteral("发生错误：") + QString::fromUtf8(failure.what()));
        return;
    }
    done(QDialog::Accepted);
}

// Removes the row locally first and then sends that change to the server. The dialog stays open
// either way, and the button state is refreshed at the end.
void TfmRepairControl::deleteFeedBack()
{
    if (!cdsFeedBack.Active() || cdsFeedBack.IsEmpty())
        return;
    if (!TqzClientUtils::AskWithCancel(QStringLiteral("确定要删除当前回访记录吗？")))
        return;
    const int row = cvFeedBack->FocusedRowIndex();
    // Delete acts on the table's current record, so the table is first moved to the focused row.
    // Record numbers start at 1: record index 0 becomes record 1.
    if (row >= 0)
        cdsFeedBack.SetRecNo(cvFeedBack->RecordIndex(row) + 1);
    try {
        cdsFeedBack.Delete();
        TDARemoteDataAdapter adapter(Framework()->GetROQueryService());
        adapter.ApplyUpdates({&cdsFeedBack});
    } catch (const EqzAbort &) {
    } catch (const std::exception &failure) {
        // Takes back the local deletion the server did not accept, so the grid does not hide a
        // visit that still exists.
        cdsFeedBack.CancelUpdates();
        TqzClientUtils::ShowTip(TqzClientUtils::GetErrorMessage(QString::fromUtf8(failure.what())));
    }
    updateControls();
}
