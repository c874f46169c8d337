/*
 * Builds the edit window of one record from a table of fields per kind, and implements the editors
 * that create, check and save that record. The window's table is the state they share: user input
 * goes through fieldEdited or fieldChosen into the table, and the table's listener calls
 * showRecord to bring the widgets in line. The m_showing flag keeps that refresh from being taken
 * for input. The buttons' commands go through Run, so an editor refuses a save by throwing.
 * SetEditor has to come before any input, as it creates the input widgets.
 */
#include "qzBaseInfoEditForm.h"

#include "qzBaseInfoController.h"

#include "BaseInfoObjects/qzBaseInfoAction.h"
#include "qzClientIntf.h"
#include "qzClientUtils.h"
#include "qzFramework.h"

#include "DADataStreamer.h"
#include "qzExceptions.h"

#include "TRODynamicRequest.h"
#include "qzActionPermit.h"
#include "qzClientClasses.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace {

// The field name is the column, the key in m_edits and the end of the widget's object name:
// "CODE_" gives "edCODE_". Write it in upper case, because Edit() looks it up that way.
struct EditField
{
    const char *field;
    const char *caption;
};

// The initializer_list only refers to its elements; they live as long as the static table in
// definitionOf, which is why rows are handed out by pointer.
struct KindDefinition
{
    TqzBaseInfoType kind;
    const char *caption;
    qint64 actionId;
    std::initializer_list<EditField> fields;
};

// Gives nullptr for a kind without a row. The window then falls back on the logical name as its
// title and has no text boxes, and the action id becomes 0.
const KindDefinition *definitionOf(TqzBaseInfoType kind)
{
    static const KindDefinition definitions[] = {
        {bitGoods, "商品信息", qzBaseInfoIds::Goods,
         {{"CODE_", "商品编号"}, {"NAME_", "商品名称"}, {"PY_", "拼音码"}, {"SPECIAL", "规格型号"},
          {"UNIT", "单位"}, {"BARCODE", "条码"}, {"REMARK", "备注"}}},
        {bitStoreHouse, "仓库信息", qzBaseInfoIds::StoreHouse,
         {{"CODE_", "仓库编号"}, {"NAME_", "仓库名称"}, {"PY_", "拼音码"}, {"ADDRESS", "地址"},
          {"LINKMAN", "联系人"}, {"TELEPHONE", "电话"}, {"REMARK", "备注"}}},
        {bitEmployee, "职员信息", qzBaseInfoIds::Employees,
         {{"CODE_", "职员编号"}, {"NAME_", "职员姓名"}, {"PY_", "拼音码"}, {"DUTY", "职务"},
          {"MOBILPHONE", "手机"}, {"REMARK", "备注"}}},
        {bitPartner, "往来单位", qzBaseInfoIds::Partner,
         {{"CODE_", "单位编号"}, {"NAME_", "单位名称"}, {"PY_", "拼音码"}, {"LINKMAN", "联系人"},
          {"TELEPHONE1", "电话"}, {"ADDRESS", "地址"}, {"REMARK", "备注"}}},
        {bitVIPCard, "会员卡", qzBaseInfoIds::VipCard,
         {{"CODE_", "卡号"}, {"NAME_", "持卡人"}, {"PY_", "拼音码"}, {"SEX", "性别"}, {"TEL", "电话"},
          {"ADDR", "地址"}, {"REMARK", "备注"}}},
    };
    for (const KindDefinition &definition : definitions)
        if (definition.kind == kind)
            return &definition;
    return nullptr;
}

} // namespace

TfmListEdit::TfmListEdit(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmBaseInfoEdit"));
    m_locked = new QLabel(this);
    m_locked->setObjectName(QStringLiteral("lbLocked"));
    m_locked->setStyleSheet(QStringLiteral("color: #c00000"));
    m_locked->hide();
    // The listener can fire before SetEditor has run; showRecord then finds no boxes and tests the
    // editor and the card widgets for null.
    m_listener = m_table.AddDataListener([this] { showRecord(); });
}

TfmListEdit::~TfmListEdit()
{
    // The listener captures this window, so it is removed before the members it uses are
    // destroyed.
    m_table.RemoveDataListener(m_listener);
}

// Meant to run once per window, since it creates the widgets and installs the layout. The editor's
// kind must already be set, and for a card its Action too, because the class choices are read from
// there.
void TfmListEdit::SetEditor(TqzBaseInfoEditor *editor)
{
    m_editor = editor;
    const KindDefinition *definition = definitionOf(editor->BaseInfoType);
    setWindowTitle(definition ? QString::fromUtf8(definition->caption) : editor->LogicalName);

    auto *form = new QFormLayout();
    if (definition) {
        for (const EditField &field : definition->fields) {
            const QString name = QString::fromLatin1(field.field);
            auto *edit = new QLineEdit(this);
            edit->setObjectName(QStringLiteral("ed") + name);
            // textEdited reports typing only, not setText, so refreshing a box does not come back
            // here as an edit. The name is captured by value because it ends with the loop pass.
            connect(edit, &QLineEdit::textEdited, this,
                    [this, name](const QString &text) { fieldEdited(name, text); });
            form->addRow(QString::fromUtf8(field.caption), edit);
            m_edits[name] = edit;
        }
    }
    // Must follow the loop: the card's extra rows are inserted at fixed positions among the rows
    // made there.
    if (editor->BaseInfoType == bitVIPCard)
        addCardFields(*form);
    auto *commands = new QHBoxLayout();
    const auto button = [&](const char *name, const char *caption, std::function<void()> run) {
        auto *made = new QPushButton(QString::fromUtf8(caption), this);
        made->setObjectName(QLatin1String(name));
        // Keeps Enter in a text box from pressing one of these commands.
        made->setAutoDefault(false);
        connect(made, &QPushButton::clicked, this, [this, run = std::move(run)] { Run(run); });
        commands->addWidget(made);
    };
    button("btnNew", "新增", [this] { m_editor->NewRecord(); });
    button("btnPrev", "上一条", [this] { m_editor->PrevRecord(); });
    button("btnNext", "下一条", [this] { m_editor->NextRecord(); });
    button("btnCopy", "复制", [this] { m_editor->CopyRecord(); });
    button("btnPaste", "粘贴", [this] {
        // A record that is only being browsed is put into edit state first. An edit or insert
        // under way is left as it is, and an empty table has no row to edit.
        if (m_table.State() == TDADatasetState::Browse && !m_table.IsEmpty())
            m_table.Edit();
        m_editor->PasteRecord();
    });
    button("btnSave", "保存", [this] { m_editor->Save(); });
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    // A read-only record closes without a save. Otherwise the window closes only if Save did not
    // throw; after a failure it stays open with the input intact.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (m_table.ReadOnly() || Run([this] { m_editor->Save(); }))
            accept();
    });
    // The result of Run is ignored on purpose of closing: even when Cancel throws, the message is
    // shown and the window still closes.
    connect(buttons, &QDialogButtonBox::rejected, this, [this] {
        Run([this] { m_editor->Cancel(); });
        reject();
    });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_locked);
    layout->addLayout(form);
    layout->addLayout(commands);
    layout->addWidget(buttons);
}

QLineEdit *TfmListEdit::Edit(const QString &fieldName) const
{
    const auto found = m_edits.find(fieldName.toUpper());
    return found == m_edits.end() ? nullptr : found->second;
}

// An EqzAbort ends the command silently, and other standard exceptions are shown as a tip. Both
// give false, which callers use to keep the window open.
bool TfmListEdit::Run(const std::function<void()> &command)
{
    try {
        command();
        return true;
    } catch (const EqzAbort &) {
    } catch (const std::exception &e) {
        TqzClientUtils::ShowTip(TqzClientUtils::GetErrorMessage(QString::fromUtf8(e.what())));
    }
    return false;
}

bool TfmListEdit::CheckFormInput()
{
    // A name of blanks only counts as empty. A table without a NAME_ field passes, as there is
    // nothing to check.
    TDAField *name = m_table.FindField(QStringLiteral("NAME_"));
    if (name && name->AsString().trimmed().isEmpty()) {
        TqzClientUtils::ShowTip(QStringLiteral("名称不能为空！"));
        if (QLineEdit *edit = Edit(QStringLiteral("NAME_")))
            edit->setFocus();
        return false;
    }
    return true;
}

void TfmListEdit::fieldEdited(const QString &fieldName, const QString &text)
{
    // An empty table normally takes no input, but one in insert or edit state does, so that a
    // record being entered can be typed into. Input during a refresh is ignored.
    const bool editing = m_table.State() == TDADatasetState::Edit || m_table.State() == TDADatasetState::Insert;
    if (m_showing || m_table.ReadOnly() || !m_table.Active() || (m_table.IsEmpty() && !editing))
        return;
    TDAField *field = m_table.FindField(fieldName);
    if (!field)
        return;
    Run([&] {
        if (m_table.State() == TDADatasetState::Browse)
            m_table.Edit();
        field->SetValue(text);
        // The name brings its pinyin initials, the search code.
        if (fieldName == QLatin1String("NAME_"))
            if (TDAField *pinyin = m_table.FindField(QStringLiteral("PY_"))) {
                // Each edit of the name replaces the code, including one typed by hand, and a
                // blank name clears it. The field is set directly because setText on the box does
                // not emit textEdited.
                const QString code = text.trimmed().isEmpty() ? QString() : TqzClientUtils::GetPYCode(text);
                pinyin->SetValue(code);
                if (QLineEdit *edit = Edit(QStringLiteral("PY_")))
                    edit->setText(code);
            }
    });
}

// A card's class, among the classes of the list, and the day it is valid
// up to.
void TfmListEdit::addCardFields(QFormLayout &form)
{
    m_cardClass = new QComboBox(this);
    m_cardClass->setObjectName(QStringLiteral("edVIPCARDCLASS_ID"));
    // Without an action or an open class table the choice stays empty. Each entry shows the class
    // name and carries its ID_, the value stored in the card.
    if (TDADataTable *classes = m_editor->Action ? m_editor->Action->ClassTable : nullptr; classes && classes->Active())
        for (int row = 0; row < classes->RecordCount(); ++row) {
            const QList<QVariant> &values = classes->RowValues(row);
            m_cardClass->addItem(values.value(classes->Fields().IndexOf(QStringLiteral("NAME_"))).toString(),
                                 values.value(classes->Fields().IndexOf(QStringLiteral("ID_"))));
        }
    // activated fires only when the user picks an entry, so setCurrentIndex in showCardFields
    // writes nothing back.
    connect(m_cardClass, &QComboBox::activated, this, [this](int index) {
        fieldChosen(QStringLiteral("VIPCARDCLASS_ID"), m_cardClass->itemData(index));
    });
    // Rows count from 0: the number is row 0 and the holder row 1, so the class lands at 2, the
    // date at 3, and PY_ moves down to 4.
    form.insertRow(2, QStringLiteral("会员卡类型"), m_cardClass);
    m_validity = new QDateEdit(this);
    m_validity->setObjectName(QStringLiteral("edVALIDITYDATE"));
    m_validity->setCalendarPopup(true);
    m_validity->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // Unlike activated, dateChanged also fires when the program sets the date. Only the m_showing
    // test in fieldChosen keeps a refresh from editing the record.
    connect(m_validity, &QDateEdit::dateChanged, this, [this](const QDate &day) {
        fieldChosen(QStringLiteral("VALIDITYDATE"), day.startOfDay());
    });
    form.insertRow(3, QStringLiteral("有效日期"), m_validity);
}

// Follows the same conditions as fieldEdited. The field is expected to exist: showCardFields
// disables the widget of a field the table lacks.
void TfmListEdit::fieldChosen(const QString &fieldName, const QVariant &value)
{
    const bool editing = m_table.State() == TDADatasetState::Edit || m_table.State() == TDADatasetState::Insert;
    if (m_showing || m_table.ReadOnly() || !m_table.Active() || (m_table.IsEmpty() && !editing))
        return;
    Run([&] {
        if (m_table.State() == TDADatasetState::Browse)
            m_table.Edit();
        m_table.FieldByName(fieldName).SetValue(value);
    });
}

void TfmListEdit::showCardFields(bool readOnly)
{
    // The card widgets exist only for VIP cards; for other kinds there is nothing to show.
    if (!m_cardClass)
        return;
    const bool editing = m_table.State() == TDADatasetState::Edit || m_table.State() == TDADatasetState::Insert;
    const bool shown = m_table.Active() && (!m_table.IsEmpty() || editing);
    const TDAField *cardClass = shown ? m_table.FindField(QStringLiteral("VIPCARDCLASS_ID")) : nullptr;
    // Index -1 leaves the choice blank, both for a card without a class and for a class that is
    // not among the entries.
    m_cardClass->setCurrentIndex(cardClass && !cardClass->IsNull() ? m_cardClass->findData(cardClass->Value()) : -1);
    // The class is the card's price at the till: a card that was issued
    // changes it under the permit of 价格管理, as the server holds it.
    const TqzPermitController *permits = PermitController();
    // With no permit controller an issued card's class stays locked, while a new record may still
    // choose one.
    const bool mayReprice = m_editor && (m_editor->IsNewRecord ||
                                         (permits && permits->GetActionPermit(qzBaseInfoIds::PriceManagement)
                                                         ->HasPermit(ptEdit)));
    m_cardClass->setEnabled(!readOnly && cardClass && mayReprice);
    const TDAField *validity = shown ? m_table.FindField(QStringLiteral("VALIDITYDATE")) : nullptr;
    // A date box cannot be blank, so a missing date shows as today. This is display only, since
    // m_showing is set and the record keeps its null.
    m_validity->setDate(validity && !validity->IsNull() ? validity->AsDateTime().date() : QDate::currentDate());
    m_validity->setEnabled(!readOnly && validity);
}

void TfmListEdit::showRecord()
{
    // Stops a refresh from starting another one when the table or a widget signals a change
    // meanwhile.
    if (m_showing)
        return;
    m_showing = true;
    const bool readOnly = m_table.ReadOnly();
    for (const auto &[name, edit] : m_edits) {
        const bool editing =
            m_table.State() == TDADatasetState::Edit || m_table.State() == TDADatasetState::Insert;
        TDAField *field = m_table.Active() && (!m_table.IsEmpty() || editing) ? m_table.FindField(name) : nullptr;
        const QString text = field ? field->AsString() : QString();
        // Text that already matches is left alone, because setText moves the cursor to the end and
        // would disturb typing in the middle of a word.
        if (edit->text() != text)
            edit->setText(text);
        edit->setReadOnly(readOnly || !field);
    }
    showCardFields(readOnly);
    // Only the commands that change this record are switched off; moving on, copying and starting
    // a new record stay available.
    for (const char *name : {"btnSave", "btnPaste"})
        if (auto *button = findChild<QPushButton *>(QLatin1String(name)))
            button->setEnabled(!readOnly);
    // The notice depends on the holder's name, not on the read-only state, so a record that is
    // read-only for another reason shows none.
    const QString holder = m_editor ? m_editor->LockedUser : QString();
    m_locked->setVisible(!holder.isEmpty());
    m_locked->setText(QStringLiteral("“%1”正在编辑此记录，当前只能查看。").arg(holder));
    m_showing = false;
}

// --- editors ----------------------------------------------------------------------------

qint64 TqzListEditor::GetBaseInfoActionId()
{
    const KindDefinition *definition = definitionOf(BaseInfoType);
    return definition ? definition->actionId : 0;
}

void TqzListEditor::DoNewRecord()
{
    // The base goes first because the lines below write into the new record and use its CurrentId.
    // With CurrentId 500, a goods gets BASEGOODSID 500 and RATE 1.
    TqzBaseInfoEditor::DoNewRecord();
    // A new goods is its own base goods, in units of one.
    if (BaseInfoType == bitGoods) {
        DataTable->FieldByName(QStringLiteral("BASEGOODSID")).SetValue(CurrentId);
        DataTable->FieldByName(QStringLiteral("RATE")).SetValue(1);
    }
    // A negative ClassId means no class to take over, while 0 is written like any other id. The
    // column comes from the list's configuration, for example GOODSCLASS_ID for goods.
    if (!Action || ClassId < 0 || Action->Config.ClassIdFieldName.isEmpty())
        return;
    if (TDAField *classField = DataTable->FindField(Action->Config.ClassIdFieldName))
        classField->SetValue(ClassId);
}

void TqzListEditor::DoSave()
{
    TqzBaseInfoEditor::DoSave();
    // With no changes nothing is sent, and IsNewRecord keeps its value.
    if (!DataTable->HasDelta())
        return;
    QByteArray stream;
    TDADataStreamer streamer;
    streamer.Initialize(stream, TDAStreamerInitialization::WriteAccess);
    streamer.WriteDelta(DataTable->GetDelta());
    streamer.Finalize();
    Framework()->GetBaseInfoInterface()->SaveBaseInfo(LogicalName, stream);
    // Merged only after the server call has returned. If that call throws, the changes stay
    // pending and the next save sends them again. From here on the record counts as issued, which
    // matters for the card's class permit.
    DataTable->MergeDelta();
    IsNewRecord = false;
}

// Adds the card's defaults to those of the list editor. addYears falls back to the last valid day,
// so a card issued on 29 February runs to 28 February.
void TqzVipCardEditor::DoNewRecord()
{
    TqzListEditor::DoNewRecord();
    // A card is valid for a year from its issue, at the session's shop.
    DataTable->FieldByName(QStringLiteral("VALIDITYDATE")).SetValue(QDate::currentDate().addYears(1).startOfDay());
    DataTable->FieldByName(QStringLiteral("SHOPID")).SetValue(ClientConfig()->ShopId);
}

// The local checks come before the server is asked, and the record is sent last, so a refusal at
// any step leaves it unsaved. The thrown text is what Run shows.
void TqzVipCardEditor::DoSave()
{
    const QString code = DataTable->FieldByName(QStringLiteral("CODE_")).AsString().trimmed();
    if (code.isEmpty())
        throw EqzError(QStringLiteral("请输入卡号！"));
    if (DataTable->FieldByName(QStringLiteral("VIPCARDCLASS_ID")).IsNull())
        throw EqzError(QStringLiteral("请选择会员卡类型！"));
    TRODynamicRequest unique(Framework()->GetROBaseInfoService());
    unique.SetMethodName(QStringLiteral("CheckVIPUniq"));
    unique.ParamByName(u"CardCode").SetValue(code);
    // The card's own id goes along so that the server can tell this card from another one with the
    // same number.
    unique.ParamByName(u"ASelfId").SetValue(CurrentId);
    unique.Execute();
    if (!unique.Result()->Value().toBool())
        throw EqzError(QStringLiteral("卡号“%1”已经存在！").arg(code));
    TqzListEditor::DoSave();
}

void TqzPartnerEditor::AfterLoadRecord()
{
    TqzListEditor::AfterLoadRecord();
    // Cleared before any return, because the editor moves between records and the previous
    // partner's figures must not be checked against this one. A new partner has no figures to
    // compare.
    Validator->Values.clear();
    if (IsNewRecord)
        return;
    TDARemoteDataAdapter adapter(Framework()->GetROBaseInfoService());
    adapter.GetDataCall().SetMethodName(QStringLiteral("GetValidateBaseInfo"));
    adapter.GetDataCall().ParamByName(u"ATableName").SetValue(m_financial.LogicalName());
    adapter.GetDataCall().ParamByName(u"AObjectId").SetValue(CurrentId);
    adapter.Fill({&m_financial}, true);
    // Without a row no fields are registered, so the save has no figures to compare for this
    // partner.
    if (m_financial.IsEmpty())
        return;
    m_financial.First();
    // The logical name asked for above is also the name the fields are registered under, so both
    // uses must keep the same spelling.
    Validator->RegisterValidateFields(m_financial.LogicalName(), {QStringLiteral("RECIEVE"), QStringLiteral("PAY")},
                                      &m_financial);
}
