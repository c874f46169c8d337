/*
 * Builds the system settings dialog from tables that pair an editor's name and caption with a
 * pointer to a member of the client's configuration object. The constructor turns these tables
 * into check boxes, spin boxes and line edits and keeps each editor beside the address of the
 * setting it edits. Showing copies from those addresses into the editors, and saving copies back
 * and then sends the configuration to the server. The default tax rate has its own editor and is
 * handled outside the tables. Execute reloads the configuration before it builds the dialog,
 * because the constructor already fills the editors from it.
 */
#include "fuSystemConfig.h"

#include "qzClientClasses.h"
#include "qzClientUtils.h"

#include "dxLayoutControl.h"

#include <QtGui/QAction>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpinBox>

namespace {

// One yes/no setting. The pointer to member names the field without needing an object, so the
// tables can be constant and the constructor binds them to the live configuration.
struct Switch
{
    // Becomes the editor's object name after the prefix "ck"; CheckBox() finds the box by it, so
    // renaming an entry changes what callers must ask for.
    const char *name;
    const char *caption;
    bool TqzClientConfig::*setting;
};

// The switches by topic.
const Switch kStockSwitches[] = {
    {"CanNegtiveStock", "允许负库存", &TqzClientConfig::CanNegtiveStock},
    {"TipWhenNegativeStock", "出现负库存时提示", &TqzClientConfig::TipWhenNegativeStock},
    {"TipWhenBelowCostPrice", "低于成本价销售时提示", &TqzClientConfig::TipWhenBelowCostPrice},
    {"TipWhenOverCredit", "超出往来单位信用额度时提示", &TqzClientConfig::TipWhenOverCredit},
    {"CanSaleWithZeroCost", "允许销售零成本商品", &TqzClientConfig::CanSaleWithZeroCost},
    {"CanSaleOverDateGoods", "允许销售过期商品", &TqzClientConfig::CanSaleOverDateGoods},
    {"StorehouseControl", "用户只能使用授权的仓库", &TqzClientConfig::StorehouseControl},
};
const Switch kBillSwitches[] = {
    {"DisplayStock", "开单时显示库存", &TqzClientConfig::DisplayStock},
    {"DisplayPartnerFinancial", "开单时显示往来单位账款", &TqzClientConfig::DisplayPartnerFinancial},
    {"CanMultiInfo", "同一单据中允许重复录入同一商品", &TqzClientConfig::CanMultiInfo},
    {"BarCodeFirst", "按条码优先录入商品", &TqzClientConfig::BarCodeFirst},
    {"NewRowAfterFillGoods", "录入商品后自动增加新行", &TqzClientConfig::NewRowAfterFillGoods},
    {"NewBillAfterSave", "保存后开新单", &TqzClientConfig::NewBillAfterSave},
    {"NewBillAfterPost", "审核后开新单", &TqzClientConfig::NewBillAfterPost},
    {"NewBillNumberAfterPost", "审核时才生成单据编号", &TqzClientConfig::NewBillNumberAfterPost},
    {"CanPriceTrack", "跟踪往来单位的价格", &TqzClientConfig::CanPriceTrack},
    {"CanDiscountTrack", "跟踪往来单位的折扣", &TqzClientConfig::CanDiscountTrack},
    {"ShowDetailForAssign", "结算时显示单据明细", &TqzClientConfig::ShowDetailForAssign},
};
const Switch kBaseInfoSwitches[] = {
    {"CanSameName", "允许名称重复", &TqzClientConfig::CanSameName},
    {"CanSameCode", "允许编号重复", &TqzClientConfig::CanSameCode},
    {"CanSameBarCode", "允许条码重复", &TqzClientConfig::CanSameBarCode},
    {"WarnOnStart", "登录后显示系统报警", &TqzClientConfig::WarnOnStart},
};

// One whole-number setting; minimum and maximum are both allowed values and become the range of
// the spin box.
struct Number
{
    const char *name;
    const char *caption;
    int TqzClientConfig::*setting;
    int minimum;
    int maximum;
};

const Number kNumbers[] = {
    {"PromotionPricePriority", "促销价优先级", &TqzClientConfig::PromotionPricePriority, 1, 3},
    {"TracePricePriority", "跟踪价优先级", &TqzClientConfig::TracePricePriority, 1, 3},
    {"PrePricePriority", "预设价优先级", &TqzClientConfig::PrePricePriority, 1, 3},
    {"VIPBirthPromptBeforeDays", "会员生日提前提醒天数", &TqzClientConfig::VIPBirthPromptBeforeDays, 0, 365},
};

// One text setting, saved without the blanks around it.
struct Text
{
    const char *name;
    const char *caption;
    QString TqzClientConfig::*setting;
};

const Text kTexts[] = {
    {"PriceFormat", "单价格式", &TqzClientConfig::PriceFormat},
    {"QtyFormat", "数量格式", &TqzClientConfig::QtyFormat},
    {"MoneyFormat", "金额格式", &TqzClientConfig::MoneyFormat},
    {"DefaultGoodsUnit", "商品默认单位", &TqzClientConfig::DefaultGoodsUnit},
};

} // namespace

TfmSystemConfig::TfmSystemConfig(QWidget *parent) : TqzDialogActionForm(nullptr, parent)
{
    setObjectName(QStringLiteral("fmSystemConfig"));
    setWindowTitle(QStringLiteral("系统配置"));
    resize(640, 560);
    TqzClientConfig *config = ClientConfig();
    // Builds one titled group from a table. The counter fills the grid two boxes to a row: i = 4
    // gives row 2, column 0, and i = 5 gives row 2, column 1.
    const auto switches = [&](const char *name, const char *caption, auto &list) {
        auto *box = new QGroupBox(QString::fromUtf8(caption), this);
        box->setObjectName(QLatin1String(name));
        auto *grid = new QGridLayout(box);
        int i = 0;
        for (const Switch &s : list) {
            auto *check = new QCheckBox(QString::fromUtf8(s.caption), box);
            check->setObjectName(QStringLiteral("ck") + QLatin1String(s.name));
            grid->addWidget(check, i / 2, i % 2);
            // Keeps the address of the live setting, not a copy, so the configuration object must
            // outlive the dialog.
            m_switches.emplace_back(check, &(config->*s.setting));
            ++i;
        }
        lcMainBodyGroup->AddControl(box);
    };
    switches("gbStock", "库存与价格", kStockSwitches);
    switches("gbBill", "单据", kBillSwitches);
    switches("gbBaseInfo", "基本信息与启动", kBaseInfoSwitches);

    auto *values = new QGroupBox(QStringLiteral("格式与缺省值"), this);
    values->setObjectName(QStringLiteral("gbValues"));
    auto *grid = new QGridLayout(values);
    int row = 0;
    // The tax rate is a fraction with two decimals, which the int and text tables cannot hold, so
    // it gets an editor and a member of its own.
    m_taxRate = new QDoubleSpinBox(values);
    m_taxRate->setObjectName(QStringLiteral("edDefaultTaxRate"));
    m_taxRate->setRange(0, 100);
    m_taxRate->setDecimals(2);
    grid->addWidget(new QLabel(QStringLiteral("默认税率(%)"), values), row, 0);
    grid->addWidget(m_taxRate, row++, 1);
    for (const Number &n : kNumbers) {
        auto *spin = new QSpinBox(values);
        spin->setObjectName(QStringLiteral("ed") + QLatin1String(n.name));
        spin->setRange(n.minimum, n.maximum);
        grid->addWidget(new QLabel(QString::fromUtf8(n.caption), values), row, 0);
        grid->addWidget(spin, row++, 1);
        m_numbers.emplace_back(spin, &(config->*n.setting));
    }
    // Back to the top row: the texts go into columns 2 and 3, beside the tax rate and the numbers
    // in columns 0 and 1.
    row = 0;
    for (const Text &t : kTexts) {
        auto *edit = new QLineEdit(values);
        edit->setObjectName(QStringLiteral("ed") + QLatin1String(t.name));
        edit->setMaxLength(100);
        grid->addWidget(new QLabel(QString::fromUtf8(t.caption), values), row, 2);
        grid->addWidget(edit, row++, 3);
        m_texts.emplace_back(edit, &(config->*t.setting));
    }
    lcMainBodyGroup->AddControl(values);
    lcMainBodyGroup->AddStretch();
    // Cuts what is already connected from this action to the dialog, so that "确定" runs
    // saveSettings alone and a refused save can leave the dialog open.
    disconnect(actOk, &QAction::triggered, this, nullptr);
    connect(actOk, &QAction::triggered, this, [this] { saveSettings(); });
    // Comes last, as it walks the editor lists filled above.
    showSettings();
}

// Takes the setting's name without the prefix, for example "CanSameName" for the box
// "ckCanSameName"; null when no box has that name.
QCheckBox *TfmSystemConfig::CheckBox(const QString &setting) const
{
    return findChild<QCheckBox *>(QStringLiteral("ck") + setting);
}

// The editors apply their own limits here: a reminder of 400 days is shown as 365, the top of its
// range, and a save would then store 365.
void TfmSystemConfig::showSettings()
{
    for (const auto &[check, value] : m_switches)
        check->setChecked(*value);
    for (const auto &[spin, value] : m_numbers)
        spin->setValue(*value);
    for (const auto &[edit, value] : m_texts)
        edit->setText(*value);
    m_taxRate->setValue(ClientConfig()->DefaultTaxRate);
}

// Writes the editors into the live configuration first, since SaveDBConfig takes no values and
// works from that object. A failed save therefore has to be followed by a reload.
void TfmSystemConfig::saveSettings()
{
    TqzClientConfig *config = ClientConfig();
    for (const auto &[check, value] : m_switches)
        *value = check->isChecked();
    for (const auto &[spin, value] : m_numbers)
        *value = spin->value();
    for (const auto &[edit, value] : m_texts)
        *value = edit->text().trimmed();
    config->DefaultTaxRate = m_taxRate->value();
    try {
        // Runs before the format setters: if it throws, they are skipped and the refused formats
        // are not applied.
        config->SaveDBConfig();
        // The formats reach the client's styles.
        config->SetPriceFormat(config->PriceFormat);
        config->SetQtyFormat(config->QtyFormat);
        config->SetMoneyFormat(config->MoneyFormat);
    } catch (const std::exception &e) {
        TqzClientUtils::ShowTip(TqzClientUtils::GetErrorMessage(QString::fromUtf8(e.what())));
        // The client works by what the server keeps.
        try {
            config->LoadDBConfig();
        } catch (const std::exception &) {
        }
        // Leaves without done(), so the dialog stays open; the editors are not refreshed and still
        // hold what the user entered, ready for another try.
        return;
    }
    TqzClientUtils::ShowTip(QStringLiteral("系统配置已保存。"));
    done(QDialog::Accepted);
}

// True only when the settings were saved. An exception from the reload is not caught here and
// reaches the caller before a dialog is built.
bool TfmSystemConfig::Execute(bool canSave, QWidget *parent)
{
    // The settings as the server keeps them now, not as this client read
    // them at its login.
    ClientConfig()->LoadDBConfig();
    TfmSystemConfig dialog(parent);
    // The action and the button are both disabled, so saving cannot be started through either.
    dialog.actOk->setEnabled(canSave);
    dialog.btnOk->setEnabled(canSave);
    return dialog.exec() == QDialog::Accepted;
}
