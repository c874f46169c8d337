/*
 * Shows the print log rows of one bill in a grid that cannot be edited. The constructor only lays
 * out the columns and the counting footer; LoadPrintHistory then fetches the rows through the
 * framework service, decodes the packet into the form's own table and binds the grid to it. It can
 * be called again for another bill, as it closes the table first.
 */
#include "fuPrintHistory.h"

#include "qzFramework.h"
#include "qzFrameworkIntf.h"

#include "DADataStreamer.h"
#include "DADataTable.h"
#include "cxGrid.h"
#include "dxLayoutControl.h"

#include <QtCore/QScopeGuard>
#include <QtWidgets/QPushButton>

TfmPrintHistory::TfmPrintHistory(QObject *actionObject, QWidget *parent)
    : TqzDialogActionForm(actionObject, parent), m_history(std::make_unique<TDADataTable>(QStringLiteral("PRINTLOG")))
{
    setObjectName(QStringLiteral("fmPrintHistory"));
    setWindowTitle(QStringLiteral("打印历史"));
    btnOk->setVisible(false);
    tvHistory = new TcxGridDBTableView(this);
    tvHistory->setObjectName(QStringLiteral("tvHistory"));
    tvHistory->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const struct
    {
        const char *caption;
        const char *field;
    } columns[] = {{"打印时间", "PRINTTIME"}, {"打印人", "OPERATORNAME"}, {"IP地址", "IP"},
                   {"打印机", "PRINTERNAME"}, {"单据编号", "BILLCODE"},   {"单据状态", "BILLSTATUS"},
                   {"单据经手人", "BILLOPERATORNAME"}};
    for (const auto &c : columns)
        tvHistory->CreateColumn(QString::fromLatin1(c.field), QString::fromUtf8(c.caption));
    TcxGridDBColumn *first = tvHistory->Column(0);
    first->FooterKind = TcxSummaryKind::Count;
    first->FooterFormat = QStringLiteral("总共打印0次");
    tvHistory->SetShowFooter(true);
    lcMainBodyGroup->AddControl(tvHistory);
    resize(760, 420);
}

TfmPrintHistory::~TfmPrintHistory()
{
    // The table is a member and is destroyed before the base class deletes the child widgets, so
    // the grid must let go of it here.
    tvHistory->SetDataTable(nullptr);
}

void TfmPrintHistory::LoadPrintHistory(qint64 billId)
{
    m_history->DisableControls();
    // The guard enables the controls again on each way out, also when the fetch or the decoding
    // throws.
    auto enable = qScopeGuard([this] { m_history->EnableControls(); });
    const QVariant packet = Framework()->GetFrameworkService()->GetDataSet(
        QStringLiteral("select * from printlog where bill_id=%1").arg(billId));
    TDADataStreamer reader;
    reader.Initialize(packet.toByteArray());
    const QStringList names = reader.DatasetNames();
    m_history->Close();
    // A packet that names no dataset leaves the table closed.
    if (!names.isEmpty())
        reader.ReadDataset(names.first(), *m_history);
    tvHistory->SetDataTable(m_history.get());
}
