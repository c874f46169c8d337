#include "qzBaseInfoEditForm.h"

#include "qzBaseInfoController.h"

#include "BaseInfoObjects/qzBaseInfoAction.h"
#include "qzClientIntf.h"
#include "qzClientUtils.h"
#include "qzFramework.h"

#include "DADataStreamer.h"
#include "qzExceptions.h"

#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace {

struct EditField
{
    const char *field;
    const char *caption;
};

struct KindDefinition
{
    TqzBaseInfoType kind;
    const char *caption;
    qint64 actionId;
    std::initializer_list<EditField> fields;
};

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
    m_listener = m_table.AddDataListener([this] { showRecord(); });
}

TfmListEdit::~TfmListEdit()
{
    m_table.RemoveDataListener(m_listener);
}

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
            connect(edit, &QLineEdit::textEdited, this,
                    [this, name](const QString &text) { fieldEdited(name, text); });
            form->addRow(QString::fromUtf8(field.caption), edit);
            m_edits[name] = edit;
        }
    }
    auto *commands = new QHBoxLayout();
    const auto button = [&](const char *name, const char *caption, std::function<void()> run) {
        auto *made = new QPushButton(QString::fromUtf8(caption), this);
        made->setObjectName(QLatin1String(name));
        made->setAutoDefault(false);
        connect(made, &QPushButton::clicked, this, [this, run = std::move(run)] { Run(run); });
        commands->addWidget(made);
    };
    button("btnNew", "新增", [this] { m_editor->NewRecord(); });
    button("btnPrev", "上一条", [this] { m_editor->PrevRecord(); });
    button("btnNext", "下一条", [this] { m_editor->NextRecord(); });
    button("btnCopy", "复制", [this] { m_editor->CopyRecord(); });
    button("btnPaste", "粘贴", [this] {
        if (m_table.State() == TDADatasetState::Browse && !m_table.IsEmpty())
            m_table.Edit();
        m_editor->PasteRecord();
    });
    button("btnSave", "保存", [this] { m_editor->Save(); });
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (m_table.ReadOnly() || Run([this] { m_editor->Save(); }))
            accept();
    });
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
                const QString code = text.trimmed().isEmpty() ? QString() : TqzClientUtils::GetPYCode(text);
                pinyin->SetValue(code);
                if (QLineEdit *edit = Edit(QStringLiteral("PY_")))
                    edit->setText(code);
            }
    });
}

void TfmListEdit::showRecord()
{
    if (m_showing)
        return;
    m_showing = true;
    const bool readOnly = m_table.ReadOnly();
    for (const auto &[name, edit] : m_edits) {
        const bool editing =
            m_table.State() == TDADatasetState::Edit || m_table.State() == TDADatasetState::Insert;
        TDAField *field = m_table.Active() && (!m_table.IsEmpty() || editing) ? m_table.FindField(name) : nullptr;
        const QString text = field ? field->AsString() : QString();
        if (edit->text() != text)
            edit->setText(text);
        edit->setReadOnly(readOnly || !field);
    }
    for (const char *name : {"btnSave", "btnPaste"})
        if (auto *button = findChild<QPushButton *>(QLatin1String(name)))
            button->setEnabled(!readOnly);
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
    TqzBaseInfoEditor::DoNewRecord();
    // A new goods is its own base goods, in units of one.
    if (BaseInfoType == bitGoods) {
        DataTable->FieldByName(QStringLiteral("BASEGOODSID")).SetValue(CurrentId);
        DataTable->FieldByName(QStringLiteral("RATE")).SetValue(1);
    }
    if (!Action || ClassId < 0 || Action->Config.ClassIdFieldName.isEmpty())
        return;
    if (TDAField *classField = DataTable->FindField(Action->Config.ClassIdFieldName))
        classField->SetValue(ClassId);
}

void TqzListEditor::DoSave()
{
    TqzBaseInfoEditor::DoSave();
    if (!DataTable->HasDelta())
        return;
    QByteArray stream;
    TDADataStreamer streamer;
    streamer.Initialize(stream, TDAStreamerInitialization::WriteAccess);
    streamer.WriteDelta(DataTable->GetDelta());
    streamer.Finalize();
    Framework()->GetBaseInfoInterface()->SaveBaseInfo(LogicalName, stream);
    DataTable->MergeDelta();
    IsNewRecord = false;
}

void TqzPartnerEditor::AfterLoadRecord()
{
    TqzListEditor::AfterLoadRecord();
    Validator->Values.clear();
    if (IsNewRecord)
        return;
    TDARemoteDataAdapter adapter(Framework()->GetROBaseInfoService());
    adapter.GetDataCall().SetMethodName(QStringLiteral("GetValidateBaseInfo"));
    adapter.GetDataCall().ParamByName(u"ATableName").SetValue(m_financial.LogicalName());
    adapter.GetDataCall().ParamByName(u"AObjectId").SetValue(CurrentId);
    adapter.Fill({&m_financial}, true);
    if (m_financial.IsEmpty())
        return;
    m_financial.First();
    Validator->RegisterValidateFields(m_financial.LogicalName(), {QStringLiteral("RECIEVE"), QStringLiteral("PAY")},
                                      &m_financial);
}
