/*
 * Closes a shop's accounting period up to a chosen day, or reopens the closing that is still in
 * force. The history read by Refresh is the shared state: lastClosing works out from it which
 * closing counts as the latest, and Refresh uses that to propose the next end date and name and to
 * enable reopening. balance and unBalance ask the user, call the server inside RunShownCall and,
 * once it succeeds, set m_changed and refresh. The close button turns m_changed into the dialog
 * result that Execute returns.
 */
#include "fuMonthBalance.h"

#include "qzSystemActions.h"
#include "qzSystemCalls.h"

#include "qzActionPermit.h"
#include "qzClientClasses.h"
#include "qzClientUtils.h"
#include "qzFramework.h"

#include "qzLibrary_Intf.h"

#include "qzExceptions.h"

#include "DADataStreamer.h"
#include "DADataTable.h"
#include "TROBinMessage.h"
#include "cxEdit.h"
#include "cxGrid.h"

#include <QtWidgets/QDateEdit>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace {

// Builds a new message object and service for the call at hand; the dialog keeps neither between
// calls.
std::shared_ptr<IqzSystemService> periodService()
{
    return CoqzSystemService::Create(std::make_shared<TROBinMessage>(), Framework()->GetChannel());
}

// With no permit controller the answer is no, so the buttons stay disabled rather than the check
// failing.
bool mayRunPeriodFunction(qint64 actionId)
{
    const TqzPermitController *permits = PermitController();
    return permits && permits->GetActionPermit(actionId)->HasPermit(ptDo);
}

} // namespace

// Refresh comes last because it writes into edEndDate, edName, btnUnBalance and the grid, which
// must exist by then.
TfmMonthBalance::TfmMonthBalance(QWidget *parent) : QDialog(parent), m_history(std::make_unique<TDADataTable>())
{
    setObjectName(QStringLiteral("fmMonthBalance"));
    setWindowTitle(QStringLiteral("月结存"));
    auto *layout = new QVBoxLayout(this);

    auto *grid = new TcxGrid(this);
    grid->setObjectName(QStringLiteral("grdHistory"));
    cvHistory = grid->CreateView();
    cvHistory->setObjectName(QStringLiteral("cvHistory"));
    cvHistory->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(grid, 1);

    auto *form = new QFormLayout();
    edName = new QLineEdit(this);
    edName->setObjectName(QStringLiteral("edName"));
    edName->setMaxLength(100);
    form->addRow(QStringLiteral("月结存名称"), edName);
    edEndDate = new QDateEdit(this);
    edEndDate->setObjectName(QStringLiteral("edEndDate"));
    edEndDate->setCalendarPopup(true);
    edEndDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    form->addRow(QStringLiteral("截止日期"), edEndDate);
    edRemark = new QLineEdit(this);
    edRemark->setObjectName(QStringLiteral("edRemark"));
    edRemark->setMaxLength(600);
    form->addRow(QStringLiteral("备注"), edRemark);
    layout->addLayout(form);

    auto *buttons = new QHBoxLayout();
    buttons->addStretch();
    btnBalance = new QPushButton(QStringLiteral("月结存[&M]"), this);
    btnBalance->setObjectName(QStringLiteral("btnBalance"));
    btnUnBalance = new QPushButton(QStringLiteral("反月结存[&U]"), this);
    btnUnBalance->setObjectName(QStringLiteral("btnUnBalance"));
    auto *close = new QPushButton(QStringLiteral("关闭[&C]"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    for (QPushButton *button : {btnBalance, btnUnBalance, close})
        buttons->addWidget(button);
    layout->addLayout(buttons);
    // This depends on the permit alone and is set once. btnUnBalance also depends on the history,
    // so Refresh sets it after each reading.
    btnBalance->setEnabled(mayRunPeriodFunction(qzSystemIds::MonthBalance));
    connect(btnBalance, &QPushButton::clicked, this, [this] { balance(); });
    connect(btnUnBalance, &QPushButton::clicked, this, [this] { unBalance(); });
    // Accepted tells the caller of Execute that at least one closing or reopening went through
    // while the dialog was open.
    connect(close, &QPushButton::clicked, this, [this] { done(m_changed ? Accepted : Rejected); });
    resize(720, 460);
    Refresh();
}

TfmMonthBalance::~TfmMonthBalance()
{
    // The view is a child widget and outlives m_history: members are destroyed before the QDialog
    // base deletes its children. Detaching it here keeps it from pointing at a deleted table.
    cvHistory->SetDataTable(nullptr);
}

// Replaces the history table as a whole, then derives the proposal and the state of btnUnBalance
// from the new rows.
void TfmMonthBalance::Refresh()
{
    // The view must let go of the old table before the next line destroys it.
    cvHistory->SetDataTable(nullptr);
    m_history = std::make_unique<TDADataTable>();
    const QByteArray rows = periodService()->GetMonthBalanceHistoryData(ClientConfig()->ShopId).Bytes();
    if (!rows.isEmpty()) {
        TDADataStreamer streamer;
        streamer.Initialize(rows);
        // The first dataset is taken whatever its name is; an answer without one leaves the new
        // table as it was made.
        if (const QStringList names = streamer.DatasetNames(); !names.isEmpty())
            streamer.ReadDataset(names.first(), *m_history);
        streamer.Finalize();
    }
    m_history->SetReadOnly(true);
    cvHistory->SetDataTable(m_history.get());
    // Columns are made while the view has none, so a later Refresh does not add them twice. A
    // field missing from the server's answer gets no column.
    if (cvHistory->ColumnCount() == 0)
        for (const auto &[field, title, width] :
             {std::tuple{"NAME_", "名称", 120}, std::tuple{"BALANCETYPE", "类型", 70},
              std::tuple{"BEGINDATE", "开始日期", 90}, std::tuple{"ENDDATE", "截止日期", 90},
              std::tuple{"CD_", "操作时间", 140}, std::tuple{"REMARK", "备注", 160}})
            if (m_history->FindField(QString::fromLatin1(field))) {
                TcxGridDBColumn *column = cvHistory->CreateColumn(QString::fromLatin1(field), QString::fromUtf8(title));
                column->SetWidth(width);
                if (qstrcmp(field, "BEGINDATE") == 0 || qstrcmp(field, "ENDDATE") == 0)
                    column->SetProperties(new TcxDateEditProperties());
            }
    // The next closing: the month after the last one closed, or this one.
    QDate next = QDate::currentDate();
    // Locate also moves the table to the closing found, and the next line reads ENDDATE from that
    // row.
    if (const qint64 last = lastClosing(); last > 0 && m_history->Locate(QStringLiteral("ID_"), {last}))
        next = m_history->FieldByName(QStringLiteral("ENDDATE")).AsDateTime().date().addDays(1);
    // The proposal runs to the end of the month that holds next. A last closing that ended on
    // 2024-01-31 gives next 2024-02-01, so the end becomes 2024-02-29 and the name 2024年2月.
    const QDate end(next.year(), next.month(), next.daysInMonth());
    edEndDate->setDate(end);
    edName->setText(QStringLiteral("%1年%2月").arg(end.year()).arg(end.month()));
    btnUnBalance->setEnabled(mayRunPeriodFunction(qzSystemIds::UnMonthBalance) && lastClosing() > 0);
}

// Goes through the rows twice and returns the ID_ of the closing with the latest end. Although
// const, it moves the table's current row, so a caller has to Locate again before reading fields.
qint64 TfmMonthBalance::lastClosing() const
{
    if (!m_history->Active())
        return 0;
    // The closings not reopened, the latest by its end.
    QSet<qint64> reopened;
    // A row with MOTION 1 is a reopening and names the closing it undid in UNBALANCEID. These are
    // collected first, since such a row may stand after the closing it cancels.
    for (m_history->First(); !m_history->Eof(); m_history->Next())
        if (m_history->FieldByName(QStringLiteral("MOTION")).AsInteger() == 1)
            reopened.insert(m_history->FieldByName(QStringLiteral("UNBALANCEID")).AsLargeInt());
    qint64 last = 0;
    QDate lastEnd;
    // With closing 1 ending 01-31, closing 2 ending 02-29 and a reopening whose UNBALANCEID is 2,
    // the result is 1. On equal ends the later row wins because of the >=.
    for (m_history->First(); !m_history->Eof(); m_history->Next()) {
        const qint64 id = m_history->FieldByName(QStringLiteral("ID_")).AsLargeInt();
        const QDate end = m_history->FieldByName(QStringLiteral("ENDDATE")).AsDateTime().date();
        if (m_history->FieldByName(QStringLiteral("MOTION")).AsInteger() == 0 && !reopened.contains(id) &&
            (!last || end >= lastEnd)) {
            last = id;
            lastEnd = end;
        }
    }
    return last;
}

// The name is checked before the question, and the server is called after the user agrees. A
// failed call returns with the name, date and remark left as typed.
void TfmMonthBalance::balance()
{
    const QString name = edName->text().trimmed();
    if (name.isEmpty()) {
        TqzClientUtils::ShowTip(QStringLiteral("请输入月结存名称！"));
        edName->setFocus();
        return;
    }
    const QDate end = edEndDate->date();
    if (!TqzClientUtils::AskWithCancel(QStringLiteral("确定要月结存到%1吗？月结存时不能有其它客户端登录本账套。")
                                           .arg(end.toString(QStringLiteral("yyyy年M月d日")))))
        return;
    if (!RunShownCall([&] {
            // The day goes out as its midnight, so 2024-02-29 is sent as 2024-02-29 00:00.
            periodService()->MonthBalance(name, RODateTime::fromDateTime(end.startOfDay()), edRemark->text(),
                                          ClientConfig()->ShopId);
        }))
        return;
    // Set before Refresh, so the closing already counts as a change if reading the history again
    // fails.
    m_changed = true;
    edRemark->clear();
    Refresh();
    TqzClientUtils::ShowTip(QStringLiteral("月结存成功！"));
}

// Works out the closing itself instead of using the row focused in the grid, so only the latest
// one can be reopened.
void TfmMonthBalance::unBalance()
{
    const qint64 last = lastClosing();
    if (last <= 0)
        return;
    // lastClosing leaves the table past its last row; this goes back to the closing whose name the
    // question shows.
    m_history->Locate(QStringLiteral("ID_"), {last});
    if (!TqzClientUtils::AskWithCancel(QStringLiteral("确定要反月结存“%1”吗？")
                                           .arg(m_history->FieldByName(QStringLiteral("NAME_")).AsString())))
        return;
    if (!RunShownCall([&] { periodService()->UnMonthBalance(last, ClientConfig()->ShopId); }))
        return;
    m_changed = true;
    Refresh();
    TqzClientUtils::ShowTip(QStringLiteral("反月结存成功！"));
}

bool TfmMonthBalance::Execute(QWidget *parent)
{
    TfmMonthBalance dialog(parent);
    return dialog.exec() == QDialog::Accepted;
}
