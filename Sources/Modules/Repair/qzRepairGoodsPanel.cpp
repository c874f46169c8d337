/*
 * Builds and fills the two pages that show the goods under repair and their repair history. Load
 * reads one row from the database into cdsGoodsRepairInfo, and the edits, Value and the printed
 * data all draw on that row. The history needs the serial number shown on the goods page, so Load
 * has to run before RefreshHistory.
 */
#include "qzRepairGoodsPanel.h"

#include "qzRepairHistory.h"
#include "qzRepairWarranty.h"

#include "Printers/qzPrinter.h"
#include "qzClientDBUtils.h"
#include "qzSpinEdit.h"

#include "cxEdit.h"

#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>

namespace {

// The estimated fee takes the money style: a spin edit.
TcxCustomEdit *readOnlyEdit(QWidget *parent, const char *name)
{
    // The choice goes by the object name, so renaming edTmpFee in the field table would turn it
    // into a plain edit.
    auto *edit = qstrcmp(name, "edTmpFee") == 0 ? new TqzSpinEdit(parent) : new TcxCustomEdit(parent);
    edit->setObjectName(QLatin1String(name));
    // Both the wrapper's property and the inner line edit are set, so that neither lets the user
    // type.
    edit->Properties()->ReadOnly = true;
    edit->InnerEdit()->setReadOnly(true);
    return edit;
}

} // namespace

TqzRepairGoodsPanel::TqzRepairGoodsPanel(QWidget *form, QLayout *layout) : QObject(form)
{
    splRepairGoodsInfo = new QFrame(form);
    splRepairGoodsInfo->setObjectName(QStringLiteral("splRepairGoodsInfo"));
    splRepairGoodsInfo->setFrameShape(QFrame::HLine);
    layout->addWidget(splRepairGoodsInfo);
    pgRepairGoodsInfo = new QTabWidget(form);
    pgRepairGoodsInfo->setObjectName(QStringLiteral("pgRepairGoodsInfo"));
    // Made without a parent, because addTab hands the page over to the tab widget, which then owns
    // it.
    auto *goods = new QWidget();
    goods->setObjectName(QStringLiteral("tsRepairGoods"));
    auto *grid = new QGridLayout(goods);
    // Each entry pairs the address of a member with its object name and caption, and the loop
    // stores the new edit through that address. The position in this list also decides the place
    // in the grid.
    const std::tuple<TcxCustomEdit **, const char *, const char *> fields[] = {
        {&edGoodsName, "edGoodsName", "商品名称"}, {&edUnit, "edUnit", "单  位"},
        {&edBuyDate, "edBuyDate", "购买日期"},     {&edWarranty, "edWarranty", "保修期(天)"},
        {&edSequenceCode, "edSequenceCode", "序列号"}, {&edWarrantType, "edWarrantType", "保修类型"},
        {&edTmpFee, "edTmpFee", "预估费用"},       {&edErrorDesc, "edErrorDesc", "故障描述"},
        {&edSuggest, "edSuggest", "建议处理方式"},
    };
    int at = 0;
    for (const auto &[edit, name, caption] : fields) {
        *edit = readOnlyEdit(goods, name);
        // The first seven fields stand four to a row, each with a label column and an edit column;
        // the rest get a row of their own. Entry 5 lands in row 1 with its label in column 2 and
        // its edit in column 3. Entry 7 lands in row 2, its edit spanning columns 1 to 7.
        const int row = at < 7 ? at / 4 : 2 + (at - 7);
        const int col = at < 7 ? (at % 4) * 2 : 0;
        grid->addWidget(new QLabel(QString::fromUtf8(caption), goods), row, col);
        grid->addWidget(*edit, row, col + 1, 1, at < 7 ? 1 : 7);
        ++at;
    }
    pgRepairGoodsInfo->addTab(goods, QStringLiteral("待修商品信息"));
    auto *historyPage = new QWidget();
    historyPage->setObjectName(QStringLiteral("tsHistory"));
    auto *box = new QVBoxLayout(historyPage);
    box->setContentsMargins(0, 0, 0, 0);
    History = new TqzRepairHistory(historyPage);
    box->addWidget(History);
    // Added second, so its index is 1, the number RefreshHistory tests for.
    pgRepairGoodsInfo->addTab(historyPage, QStringLiteral("历史维修记录"));
    layout->addWidget(pgRepairGoodsInfo);
}

QVariant TqzRepairGoodsPanel::Value(const char *field)
{
    // A closed or empty table gives Null, so Load can fill the edits without checking each field.
    const TDAField *f = cdsGoodsRepairInfo.Active() && !cdsGoodsRepairInfo.IsEmpty()
                            ? cdsGoodsRepairInfo.FindField(QLatin1String(field))
                            : nullptr;
    return f ? f->Value() : QVariant();
}

QVariant TqzRepairGoodsPanel::Load(qint64 billId)
{
    // The row of the bill shown before is dropped before the new one is read.
    cdsGoodsRepairInfo.Close();
    OpenBySelect(cdsGoodsRepairInfo, QStringLiteral("select * from P_GETREPAIRINGOODSINFO(%1)").arg(billId));
    const bool found = !cdsGoodsRepairInfo.IsEmpty();
    edGoodsName->SetEditValue(Value("GoodsName"));
    edUnit->SetEditValue(Value("Unit"));
    const QVariant bought = Value("BuyDate");
    // Only the date is shown, in ISO form (yyyy-MM-dd) without the time; a Null date leaves the
    // edit empty.
    edBuyDate->SetEditValue(bought.isNull() ? QVariant() : QVariant(bought.toDateTime().date().toString(Qt::ISODate)));
    edWarranty->SetEditValue(Value("WARRANTY"));
    edSequenceCode->SetEditValue(Value("SequenceCode"));
    // Without a row the text is empty and not the wording for a Null type. The repair bill
    // compares this text with "保内" when saving, so a change of wording matters there too.
    edWarrantType->SetEditValue(found ? WarrantTypeText(Value("WarrantType")) : QString());
    edTmpFee->SetEditValue(Value("TmpFee"));
    edErrorDesc->SetEditValue(Value("ErrorDesc"));
    edSuggest->SetEditValue(Value("Suggest"));
    return Value("GoodsId");
}

void TqzRepairGoodsPanel::RefreshHistory(const QVariant &partnerId, const QVariant &goodsId)
{
    // The history is read only while its page is in front, which spares a query for a page nobody
    // sees. With another page in front or a Null partner it keeps what it showed before.
    if (pgRepairGoodsInfo->currentIndex() != 1 || partnerId.isNull())
        return;
    History->Refresh(partnerId, goodsId, edSequenceCode->EditValue().toString());
}

void TqzRepairGoodsPanel::SetShown(bool shown)
{
    // The rule and the pages go together, so that no stray line is left when the panel is hidden.
    pgRepairGoodsInfo->setVisible(shown);
    splRepairGoodsInfo->setVisible(shown);
}

void TqzRepairGoodsPanel::RegisterPrintData(TqzPrinter &printer)
{
    // Each entry maps a field of the row to its printed caption. The printer is given the address
    // of the panel's own table, not a list of values.
    printer.RegisterPluginPrintDataObject(
        &cdsGoodsRepairInfo,
        {QStringLiteral("GoodsName=商品名称"), QStringLiteral("Unit=单位"), QStringLiteral("BuyDate=购买日期"),
         QStringLiteral("WARRANTY=保修期"), QStringLiteral("WarrantType=保修类型"), QStringLiteral("SequenceCode=序列号"),
         QStringLiteral("ErrorDesc=故障描述")},
        QStringLiteral("待修商品信息"));
}
