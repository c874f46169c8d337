/*
 * Edits one fault record through controls bound to the fields of cdsBaseInfoEdit. The constructor
 * builds the controls and a small in-memory table of repair types, BeforeShowRecord attaches the
 * fault class list, and CheckInput stops with an exception when a required entry is absent.
 */
#include "fuRepairFaultEdit.h"

#include "fuDBControls.h"

#include "Selectors/qzSelectorInterfaces.h"
#include "qzClientUtils.h"
#include "qzEditStyleController.h"
#include "qzFramework.h"

#include "qzExceptions.h"

#include "cxDBEditBinding.h"
#include "cxEdit.h"
#include "cxPageControl.h"
#include "dxLayoutControl.h"

#include <QtWidgets/QTabBar>

TfmRepairFaultEdit::TfmRepairFaultEdit(QWidget *parent) : TfmBaseInfoEdit(parent)
{
    setWindowTitle(QStringLiteral("维修故障编辑"));
    // The fields sit in a single group, so the page tabs are hidden.
    pcBaseInfoEdit->tabBar()->hide();
    TdxLayoutGroup *group = AddFieldGroup(QStringLiteral("lcBaseInfoGroup1"), QStringLiteral("故障信息"));
    TDADataTable *record = &cdsBaseInfoEdit;
    edFullName = NewDBTextEdit(group, QStringLiteral("edFullName"), record, QStringLiteral("NAME_"));
    edPYCode = NewDBTextEdit(group, QStringLiteral("edPYCode"), record, QStringLiteral("PY_"));
    edCode = NewDBTextEdit(group, QStringLiteral("edCode"), record, QStringLiteral("CODE_"));
    edRepairFaultClass = new TqzDBLookupComboBox(group, record, QStringLiteral("repairfaultclassId"));
    edRepairFaultClass->setObjectName(QStringLiteral("edRepairFaultClass"));
    edRepairFaultClass->KeyField = QStringLiteral("Id_");
    edRepairFaultClass->ListField = QStringLiteral("Name_");
    edErrorDesc = new TqzDBMemo(group, record, QStringLiteral("errordesc"));
    edErrorDesc->setObjectName(QStringLiteral("edErrorDesc"));
    edSuggest = new TqzDBMemo(group, record, QStringLiteral("suggest"));
    edSuggest->setObjectName(QStringLiteral("edSuggest"));
    m_repairTypes.AddField(TDAFieldDef(QStringLiteral("ID_"), TDADataType::Integer));
    m_repairTypes.AddField(TDAFieldDef(QStringLiteral("NAME_"), TDADataType::String, 20));
    // The position in this list is the code kept in "repairtype": 自修 gets 0, 送修 1, 上门维修 2 and 整机更换
    // 3. Inserting or reordering entries would change what already stored codes mean, so a new
    // type belongs at the end.
    int code = 0;
    for (const char *type : {"自修", "送修", "上门维修", "整机更换"})
        m_repairTypes.AddLoadedRow({code++, QString::fromUtf8(type)});
    m_repairTypes.Open();
    cxDBImageComboBox1 = new TqzDBLookupComboBox(group, record, QStringLiteral("repairtype"));
    cxDBImageComboBox1->setObjectName(QStringLiteral("cxDBImageComboBox1"));
    cxDBImageComboBox1->SetListSource(&m_repairTypeSource);
    edFee = new TcxSpinEdit(group);
    edFee->setObjectName(QStringLiteral("edFee"));
    // Unlike the look-ups and memos, the spin edit takes no record or field in its constructor, so
    // a separate binding ties it to "fee".
    new TcxDBEditBinding(edFee, record, QStringLiteral("fee"));
    // The captions with an asterisk are the three entries that CheckInput demands; keep the two in
    // step.
    group->AddItem(QStringLiteral("lcFullName"), QStringLiteral("故障全称*"), edFullName);
    group->AddItem(QStringLiteral("lcPYCode"), QStringLiteral("拼 音 码*"), edPYCode);
    group->AddItem(QStringLiteral("lcCode"), QStringLiteral("故障编码"), edCode);
    group->AddItem(QStringLiteral("lcRepairFaultClass"), QStringLiteral("故障类别*"), edRepairFaultClass);
    group->AddItem(QStringLiteral("lcErrorDesc"), QStringLiteral("故障描述"), edErrorDesc);
    group->AddItem(QStringLiteral("lcSuggest"), QStringLiteral("处理建议"), edSuggest);
    group->AddItem(QStringLiteral("lcRepairType"), QStringLiteral("维修方式"), cxDBImageComboBox1);
    group->AddItem(QStringLiteral("lcFee"), QStringLiteral("预计费用"), edFee);
}

TfmRepairFaultEdit::~TfmRepairFaultEdit() = default;

// Checks name, pinyin code and class in that order and stops at the first one that fails, so the
// user sees one tip at a time. Refusal is by exception and not by returning false: code after a
// call of refuse runs only if the entry was accepted. Text of blanks alone counts as empty.
bool TfmRepairFaultEdit::CheckInput()
{
    TfmBaseInfoEdit::CheckInput();
    auto refuse = [](const QString &tip, QWidget *focus) {
        TqzClientUtils::ShowTip(tip);
        focus->setFocus();
        // EqzAbort comes after the tip and the focus change, since nothing below the throw would
        // run.
        throw EqzAbort();
    };
    if (edFullName->Text().trimmed().isEmpty())
        refuse(QStringLiteral("请输入维修故障全称!"), edFullName);
    if (edPYCode->Text().trimmed().isEmpty())
        refuse(QStringLiteral("请输入拼音码!"), edPYCode);
    TDAField *classId = cdsBaseInfoEdit.FindField(QStringLiteral("RepairFaultClassId"));
    // Both the stored id and the shown text are needed: a record with an id but a blank combo box
    // is refused as well.
    if (!classId || classId->IsNull() || edRepairFaultClass->currentText().trimmed().isEmpty())
        refuse(QStringLiteral("请选择维修故障类别!"), edRepairFaultClass);
    return true;
}

void TfmRepairFaultEdit::BeforeShowRecord()
{
    TfmBaseInfoEdit::BeforeShowRecord();
    // The class list is fetched here, before the record is shown, and not in the constructor.
    // Without a look-up interface the combo box keeps the source it had.
    if (IqzBaseInfoLookupEx *lookups = Framework()->GetLookupInterface())
        edRepairFaultClass->SetListSource(lookups->GetSourceByName(QStringLiteral("ds_REPAIRFAULTCLASS")));
    EditStyleController()->SetControlEditingStyle(edFee, QStringLiteral("StyleMoney"));
}
