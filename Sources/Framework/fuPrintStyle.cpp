/*
 * Lets the user manage a printer object's styles in a grid bound directly to that object's style
 * table, so the commands work on the table's current record. SetPrinterObject has to come before
 * the commands, which use the printer without testing it. Buttons and actions go through run,
 * which turns exceptions into messages and then refreshes what is enabled. The tick for this
 * computer's default lives only in the grid, keyed by the style's id, while the other flags are
 * fields of the table. OK checks both kinds of tick, hands the two chosen names to the printer and
 * closes the dialog.
 */
#include "fuPrintStyle.h"

#include "Printers/qzPrinter.h"
#include "qzClientClasses.h"
#include "qzClientUtils.h"
#include "qzFormAction.h"
#include "qzFramework.h"

#include "qzConsts.h"
#include "qzExceptions.h"
#include "qzUtils.h"

#include "DADataTable.h"
#include "DARemoteDataAdapter.h"
#include "cxEdit.h"
#include "cxGrid.h"

#include <QtCore/QFile>
#include <QtGui/QPalette>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QVBoxLayout>

namespace {

// Adds a check column whose cells hold "on" when ticked and "off" when not. The table's flags pass
// 1 and 0, the unbound column true and false. A null cell shows as unticked, so a style that was
// never marked needs no value of its own.
TcxGridDBColumn *checkColumn(TcxGridDBTableView *view, const QString &field, const QString &caption,
                             const QVariant &on, const QVariant &off)
{
    TcxGridDBColumn *column = view->CreateColumn(field, caption);
    auto *properties = new TcxCheckBoxProperties(column);
    properties->ValueChecked = on;
    properties->ValueUnchecked = off;
    properties->NullShownUnchecked = true;
    column->SetProperties(properties);
    return column;
}

} // namespace

TfmPrintStyle::TfmPrintStyle(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmPrintStyle"));
    setWindowTitle(QStringLiteral("打印样式"));
    setSizeGripEnabled(false);
    auto *layout = new QVBoxLayout(this);
    tbDesign = new QToolBar(QStringLiteral("格式设计"), this);
    layout->addWidget(tbDesign);
    // Each action calls its command through run, so that an exception does not escape into Qt's
    // event loop. The member pointer still dispatches virtually: a derived class that overrides
    // CopyStyle, DesignStyle or PreviewStyle gets its own version called.
    auto make = [this](const char *caption, void (TfmPrintStyle::*command)()) {
        auto *action = new QAction(QString::fromUtf8(caption), this);
        connect(action, &QAction::triggered, this, [this, command] { run(command); });
        return action;
    };
    actAdd = make("增加", &TfmPrintStyle::AddStyle);
    actDelete = make("删除", &TfmPrintStyle::DeleteStyle);
    actCopy = make("复制样式", &TfmPrintStyle::CopyStyle);
    actRename = make("重命名", &TfmPrintStyle::RenameStyle);
    actDesign = make("设计", &TfmPrintStyle::DesignStyle);
    actPreview = make("预览", &TfmPrintStyle::PreviewStyle);
    actImport = make("导入...", &TfmPrintStyle::ImportStyle);
    actExport = make("导出...", &TfmPrintStyle::ExportStyle);
    tbDesign->addActions({actAdd, actDelete, actCopy, actRename, actDesign, actPreview});
    tbDesign->addSeparator();
    tbDesign->addActions({actImport, actExport});

    tvStyles = new TcxGridDBTableView(this);
    tvStyles->setObjectName(QStringLiteral("tvStyles"));
    clName = tvStyles->CreateColumn(QStringLiteral("NAME_"), QStringLiteral("样式名称"));
    clName->setProperty("ReadOnly", true);
    clEndless = checkColumn(tvStyles, QStringLiteral("ISENDLESS"), QStringLiteral("连续打印"), 1, 0);
    clBlankLine = checkColumn(tvStyles, QStringLiteral("PRINTBLANKLINE"), QStringLiteral("空行填充"), 1, 0);
    clDefault = checkColumn(tvStyles, QStringLiteral("ISDEFAULT"), QStringLiteral("系统默认样式"), 1, 0);
    // Unbound: this computer's default is no field of the style; the grid
    // keeps the ticks by the style's id.
    tvStyles->KeyFieldNames = QStringLiteral("ID_");
    clLocalDefault = checkColumn(tvStyles, QString(), QStringLiteral("本机默认样式"), true, false);
    for (const char *hidden : {"RecID", "ID_", "CD_", "MD_", "STYLE", "OWNER", "CREATEDUSER"})
        tvStyles->CreateColumn(QString::fromLatin1(hidden), QString::fromLatin1(hidden))->SetVisible(false);
    tvStyles->CreateColumn(QStringLiteral("PAGESUM"), QStringLiteral("分页合计"))->SetVisible(false);
    layout->addWidget(tvStyles, 1);
    EndlessIndex = clEndless->Index();
    BlankLineIndex = clBlankLine->Index();

    for (const char *note : {"注：请不要对“标准样式”进行设计，否则下次版本升级时将会覆盖您所作的设计，",
                             "您可以先复制“标准样式”再进行设计"}) {
        auto *label = new QLabel(QString::fromUtf8(note), this);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, Qt::red);
        label->setPalette(palette);
        layout->addWidget(label);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, [this] { run(&TfmPrintStyle::SelectStyle); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(640, 420);
}

TfmPrintStyle::~TfmPrintStyle()
{
    // The table is the printer's, not the dialog's; the grid is detached before the base class
    // destroys the child widgets.
    tvStyles->SetDataTable(nullptr);
}

// The handlers are tried in order, so the specific exception types stand before std::exception.
// The refresh comes after the try block because a command may have emptied or filled the table,
// even one that failed halfway. A null command does nothing but refresh.
void TfmPrintStyle::run(void (TfmPrintStyle::*command)())
{
    // A refusal was told already; any other failure is shown and the window
    // stays open.
    try {
        if (command)
            (this->*command)();
    } catch (const EqzAbort &) {
    } catch (const EqzError &e) {
        ShowWarn(e.message());
    } catch (const std::exception &e) {
        ShowWarn(GetErrorMessage(QString::fromUtf8(e.what())));
    }
    updateActions();
}

void TfmPrintStyle::SetPrinterObject(TqzPrinter *printer)
{
    m_printer = printer;
    tvStyles->SetDataTable(printer->Styles);
    TDADataTable *styles = printer->Styles;
    if (printer->LocalStyleId > 0 && styles->Locate(QStringLiteral("ID_"), {printer->LocalStyleId})) {
        SetLocalDefault(printer->LocalStyleId, true);
        // Locate has made the style the current record, so RecNo gives its position. RecNo counts
        // from 1 and the grid's record indexes from 0: the third record has RecNo 3 and index 2.
        // The grid then translates that index to the row it shows.
        tvStyles->SetFocusedRowIndex(tvStyles->RowIndexOfRecord(styles->RecNo() - 1));
    }
    updateActions();
}

// Reads the records by index rather than with Locate, which would move the current record the
// commands depend on. The record index is translated at the end because the grid's rows need not
// follow the table's order. Without a printer or with a closed table the answer is -1.
int TfmPrintStyle::rowOfStyle(qint64 styleId) const
{
    TDADataTable *styles = m_printer ? m_printer->Styles : nullptr;
    if (!styles || !styles->Active())
        return -1;
    const int idField = styles->Fields().IndexOf(QStringLiteral("ID_"));
    for (int i = 0; i < styles->RecordCount(); ++i) {
        if (styles->RowValues(i).value(idField).toLongLong() == styleId)
            return tvStyles->RowIndexOfRecord(i);
    }
    return -1;
}

// The cast relies on the constructor having given clLocalDefault its check box properties through
// checkColumn. A record without a grid row counts as unticked, and the row is tested before its
// cell is read.
bool TfmPrintStyle::recordIsLocalDefault(int record) const
{
    const int row = tvStyles->RowIndexOfRecord(record);
    const auto *check = static_cast<TcxCheckBoxProperties *>(clLocalDefault->Properties());
    return row >= 0 && check->IsChecked(tvStyles->Value(row, clLocalDefault));
}

bool TfmPrintStyle::IsLocalDefault(qint64 styleId) const
{
    const int row = rowOfStyle(styleId);
    return row >= 0 && recordIsLocalDefault(tvStyles->RecordIndex(row));
}

// Ticking one style does not untick another; CheckValid refuses a second tick later. An id without
// a row is ignored.
void TfmPrintStyle::SetLocalDefault(qint64 styleId, bool on)
{
    const int row = rowOfStyle(styleId);
    if (row >= 0)
        tvStyles->SetUnboundValue(row, clLocalDefault, on);
}

void TfmPrintStyle::updateActions()
{
    const bool rows = m_printer && m_printer->Styles->Active() && !m_printer->Styles->IsEmpty();
    for (QAction *action : {actDelete, actCopy, actRename, actDesign})
        action->setEnabled(rows);
    // The rows test comes first, so the handler is not reached when there is no printer.
    actPreview->setEnabled(rows && m_printer->Handler->HasPermit(ptPrintPreview));
    btnOk->setEnabled(rows);
}

// Reads the current record; callers make sure first that the table is not empty.
QString TfmPrintStyle::focusedName() const
{
    return m_printer->Styles->FieldByName(QStringLiteral("NAME_")).AsString();
}

void TfmPrintStyle::AddStyle()
{
    m_printer->AddStyle();
}

void TfmPrintStyle::DeleteStyle()
{
    TDADataTable *styles = m_printer->Styles;
    if (styles->IsEmpty())
        return;
    // A standard style is recognised by its name alone, and is refused before the user is asked to
    // confirm.
    if (TqzPrinter::IsStandardStyle(focusedName())) {
        ShowTip(QStringLiteral("标准样式不允许删除!"));
        return;
    }
    if (!AskWithCancel(QStringLiteral("您确认删除此打印样式吗？删除后将不能恢复！")))
        return;
    // The record is removed from the client's table first; ApplyUpdates then passes the change on
    // through the printer's adapter.
    styles->Delete();
    m_printer->GetSystemAdapter()->ApplyUpdates({styles});
}

void TfmPrintStyle::CopyStyle()
{
    TDADataTable *styles = m_printer->Styles;
    if (styles->IsEmpty())
        return;
    // The source values are read before Append, because afterwards the new record is the current
    // one and FieldByName would read that instead.
    const QVariant blankLine = styles->FieldByName(QStringLiteral("PRINTBLANKLINE")).Value();
    const QVariant endless = styles->FieldByName(QStringLiteral("ISENDLESS")).Value();
    const QVariant ownerName = styles->FieldByName(QStringLiteral("OWNER_NAME")).Value();
    const QString name = styles->FieldByName(QStringLiteral("NAME_")).AsString();
    const QVariant owner = styles->FieldByName(QStringLiteral("OWNER")).Value();
    const QVariant style = styles->FieldByName(QStringLiteral("STYLE")).Value();
    // The id is fetched before Append, so a failure here leaves no half-filled record behind.
    const qint64 id = Framework()->GetId();
    const QDateTime now = QDateTime::currentDateTime();
    styles->Append();
    styles->FieldByName(QStringLiteral("ID_")).SetValue(id);
    styles->FieldByName(QStringLiteral("CD_")).SetValue(now);
    styles->FieldByName(QStringLiteral("MD_")).SetValue(now);
    styles->FieldByName(QStringLiteral("PRINTBLANKLINE")).SetValue(blankLine);
    styles->FieldByName(QStringLiteral("ISENDLESS")).SetValue(endless);
    styles->FieldByName(QStringLiteral("OWNER_NAME")).SetValue(ownerName);
    styles->FieldByName(QStringLiteral("OWNER")).SetValue(owner);
    // The copy does not inherit the system default, since CheckValid allows only one style to
    // carry it.
    styles->FieldByName(QStringLiteral("ISDEFAULT")).SetValue(0);
    styles->FieldByName(QStringLiteral("NAME_")).SetValue(name + QStringLiteral("(复制)"));
    styles->FieldByName(QStringLiteral("STYLE")).SetValue(style);
    styles->Post();
    m_printer->GetSystemAdapter()->ApplyUpdates({styles});
}

void TfmPrintStyle::ImportStyle()
{
    m_printer->ImportStyle();
}

void TfmPrintStyle::ExportStyle()
{
    m_printer->ExportStyle();
}

void TfmPrintStyle::RenameStyle()
{
    m_printer->RenameStyle();
}

void TfmPrintStyle::DesignStyle()
{
    TDADataTable *styles = m_printer->Styles;
    if (styles->IsEmpty())
        return;
    // A flag just ticked in the grid may still sit in an open edit; it is posted before the
    // designer starts.
    if (styles->State() == TDADatasetState::Edit)
        styles->Post();
    // The question is asked only for a standard style. Declining it skips the design, but the edit
    // posted above stays.
    if (TqzPrinter::IsStandardStyle(focusedName()) &&
        !AskWithCancel(QStringLiteral("不建议直接修改标准样式，是否继续？")))
        return;
    m_printer->Design();
}

void TfmPrintStyle::PreviewStyle()
{
    TDADataTable *styles = m_printer->Styles;
    if (styles->IsEmpty())
        return;
    if (styles->State() == TDADatasetState::Edit)
        styles->Post();
    // The preview takes its two flags from the printer object, so they are copied there from the
    // current style first. The edit was posted above so that a fresh tick counts.
    m_printer->PrintBlankLine = styles->FieldByName(QStringLiteral("PRINTBLANKLINE")).AsInteger() == 1;
    m_printer->IsEndless = styles->FieldByName(QStringLiteral("ISENDLESS")).AsInteger() == 1;
    m_printer->PrintPreviewStyle(styles->FieldByName(QStringLiteral("ID_")).AsLargeInt());
}

void TfmPrintStyle::CheckValid()
{
    TDADataTable *styles = m_printer->Styles;
    // RowValues reads the stored records, so an open edit or insert is posted first and the user's
    // last tick is checked too.
    if (styles->State() == TDADatasetState::Edit || styles->State() == TDADatasetState::Insert)
        styles->Post();
    const int endless = styles->Fields().IndexOf(QStringLiteral("ISENDLESS"));
    const int blank = styles->Fields().IndexOf(QStringLiteral("PRINTBLANKLINE"));
    const int isDefault = styles->Fields().IndexOf(QStringLiteral("ISDEFAULT"));
    int defaults = 0;
    int locals = 0;
    // Each record is checked for the clash of flags, and the defaults are counted across all of
    // them. System ticks of 1, 0, 1 give defaults = 2 and are refused; one system and one local
    // tick pass, on the same style or on two. No tick at all passes as well.
    for (int i = 0; i < styles->RecordCount(); ++i) {
        const QList<QVariant> &row = styles->RowValues(i);
        if (row.value(endless).toInt() == 1 && row.value(blank).toInt() == 1)
            throw EqzError(QStringLiteral("《连续打印》和《空行填充》不能同时使用，请去掉一个！"));
        if (row.value(isDefault).toInt() == 1)
            ++defaults;
        if (recordIsLocalDefault(i))
            ++locals;
    }
    if (defaults > 1 || locals > 1)
        throw EqzError(QStringLiteral("系统默认格式和本机默认格式均只能选择一种！"));
}

void TfmPrintStyle::GetDefaultNames(QString &systemName, QString &localName)
{
    // After this check at most one style of each kind is ticked, so the loop below cannot
    // overwrite a name it has found. If the check throws, the caller's strings are still
    // unchanged. A kind without a tick gives an empty name.
    CheckValid();
    systemName.clear();
    localName.clear();
    TDADataTable *styles = m_printer->Styles;
    const int nameField = styles->Fields().IndexOf(QStringLiteral("NAME_"));
    const int isDefault = styles->Fields().IndexOf(QStringLiteral("ISDEFAULT"));
    for (int i = 0; i < styles->RecordCount(); ++i) {
        const QList<QVariant> &row = styles->RowValues(i);
        if (row.value(isDefault).toInt() == 1)
            systemName = row.value(nameField).toString();
        if (recordIsLocalDefault(i))
            localName = row.value(nameField).toString();
    }
}

void TfmPrintStyle::SelectStyle()
{
    if (m_printer->Styles->IsEmpty())
        return;
    QString systemName;
    QString localName;
    // An exception here or in SetAsDefault skips accept, so the dialog stays open and run shows
    // the reason.
    GetDefaultNames(systemName, localName);
    m_printer->SetAsDefault(systemName, localName);
    accept();
}
