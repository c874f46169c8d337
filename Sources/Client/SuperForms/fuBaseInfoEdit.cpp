/*
 * Builds the modal record dialog and sends its commands through one guarded path: newAction wraps
 * each handler so that it needs an editor, ends exceptions and then calls UpdateActions. The
 * editor does the record work on cdsBaseInfoEdit, while the dialog keeps the enabled states and
 * the status line in step with it, partly through a listener on that table. Commands have no
 * effect until SetEditor has supplied an editor; the one-time set-up in formCreate runs there or
 * at the first showing. Stepping to another record and plain closing ask CanLeaveRecord first.
 */
#include "fuBaseInfoEdit.h"

#include "fuDBControls.h"

#include "BaseInfoObjects/qzBaseInfoAction.h"
#include "qzActionPermit.h"
#include "qzClientClasses.h"
#include "qzClientUtils.h"
#include "qzFramework.h"

#include "qzConsts.h"
#include "qzExceptions.h"

#include "cxDBEditBinding.h"
#include "cxEdit.h"
#include "cxGrid.h"
#include "cxPageControl.h"
#include "dxLayoutControl.h"

#include <QtCore/QPointer>
#include <QtGui/QAction>
#include <QtGui/QCloseEvent>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QVBoxLayout>

TfmBaseInfoEdit::TfmBaseInfoEdit(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("基本信息编辑"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(12);
    setFont(font);

    bmBaseInfoEditBar1 = new QToolBar(QStringLiteral("基本信息编辑"), this);
    bmBaseInfoEditBar1->setObjectName(QStringLiteral("bmBaseInfoEditBar1"));
    bmBaseInfoEditBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    pcBaseInfoEdit = new TcxPageControl(this);
    pcBaseInfoEdit->setObjectName(QStringLiteral("pcBaseInfoEdit"));
    pcBaseInfoEdit->setFocusPolicy(Qt::NoFocus);
    tsBaseInfoEdit = new QWidget();
    tsBaseInfoEdit->setObjectName(QStringLiteral("tsBaseInfoEdit"));
    pcBaseInfoEdit->addTab(tsBaseInfoEdit, QStringLiteral("基本信息"));
    lcBaseInfo = new TdxLayoutControl(tsBaseInfoEdit);
    lcBaseInfo->setObjectName(QStringLiteral("lcBaseInfo"));
    auto *page = new QVBoxLayout(tsBaseInfoEdit);
    page->addWidget(lcBaseInfo);
    dbsStatus = new QLabel(this);
    dbsStatus->setObjectName(QStringLiteral("dbsStatus"));
    dbsStatus->setStyleSheet(QStringLiteral("color: red; font-weight: bold; font-family: Tahoma"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bmBaseInfoEditBar1);
    layout->addWidget(pcBaseInfoEdit, 1);
    layout->addWidget(dbsStatus);

    actPrev = newAction("actPrev", QStringLiteral("上一条"), QKeySequence(Qt::Key_F2), [this] {
        if (CanLeaveRecord()) {
            m_editor->PrevRecord();
            RefreshStatus();
        }
    });
    actNext = newAction("actNext", QStringLiteral("下一条"), QKeySequence(Qt::Key_F3), [this] {
        if (CanLeaveRecord()) {
            m_editor->NextRecord();
            RefreshStatus();
        }
    });
    // No question about unsaved changes is needed here: UpdateActions enables this action just
    // while the record is unmodified, and a disabled QAction does not trigger.
    actNew = newAction("actNew", QStringLiteral("新增"), {}, [this] {
        m_editor->NewRecord();
        RefreshStatus();
    });
    actSave = newAction("actSave", QStringLiteral("保存"), {}, [this] { save(false); });
    // A save that fails or leaves the record modified ends the command, so the entered values stay
    // on screen instead of giving way to a new record.
    actSaveAndNew = newAction("actSaveAndNew", QStringLiteral("保存并新增"), {}, [this] {
        if (!save(true))
            return;
        m_editor->NewRecord();
        RefreshStatus();
    });
    // Pending changes are saved first, because the copy is taken from the current record.
    // CopyRecord has to run before NewRecord makes another record current; PasteRecord then fills
    // that new one. A failed save stops before anything is copied.
    actCopyAndNew = newAction("actCopyAndNew", QStringLiteral("复制并新增"), {}, [this] {
        if (m_editor->GetModified() && !save(false))
            return;
        m_editor->CopyRecord();
        m_editor->NewRecord();
        m_editor->PasteRecord();
        RefreshStatus();
    });
    actSaveAndClose = newAction("actSaveAndClose", QStringLiteral("保存并关闭"), {}, [this] {
        if (save(true))
            accept();
    });
    actClose = newAction("actClose", QStringLiteral("关闭"), {}, [this] {
        if (CanLeaveRecord())
            accept();
    }, false);
    actCancel = newAction("actCancel", QStringLiteral("撤销修改"), {}, [this] { m_editor->Cancel(); });
    for (QAction *action : {actPrev, actNext})
        bmBaseInfoEditBar1->addAction(action);
    bmBaseInfoEditBar1->addSeparator();
    for (QAction *action : {actNew, actSave, actSaveAndNew, actCopyAndNew, actSaveAndClose, actClose})
        bmBaseInfoEditBar1->addAction(action);
    // Field edits change the table without passing through an action, so this listener is what
    // brings the save buttons up to date while the user types.
    m_listener = cdsBaseInfoEdit.AddDataListener([this] { UpdateActions(); });
}

TfmBaseInfoEdit::~TfmBaseInfoEdit()
{
    // The table is a member and is destroyed after this body, so the listener goes first; a
    // notification during that teardown would call UpdateActions on a half-destroyed dialog.
    cdsBaseInfoEdit.RemoveDataListener(m_listener);
}

// Every action but actClose checks the connection first; failures end
// here (they cannot cross the event loop).
QAction *TfmBaseInfoEdit::newAction(const char *name, const QString &caption, const QKeySequence &shortcut,
                                    std::function<void()> onExecute, bool checkConnection)
{
    auto *action = new QAction(caption, this);
    action->setObjectName(QLatin1String(name));
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WindowShortcut);
    // Adding the action to the dialog itself lets its shortcut work in the whole window, whether
    // or not the tool bar carries a button for it.
    addAction(action);
    connect(action, &QAction::triggered, this, [this, onExecute = std::move(onExecute), checkConnection] {
        if (!m_editor)
            return;
        // A handler may close the dialog and so lead to its deletion; the guarded pointer keeps
        // the UpdateActions call below from touching a destroyed object.
        const QPointer<TfmBaseInfoEdit> alive(this);
        // EqzAbort is a quiet stop and shows nothing, while other standard exceptions become a
        // tip. Its handler stands first so that the general one cannot take an abort.
        try {
            if (checkConnection && Framework())
                Framework()->CheckConnection();
            onExecute();
        } catch (const EqzAbort &) {
        } catch (const std::exception &failure) {
            TqzClientUtils::ShowTip(TqzClientUtils::GetErrorMessage(QString::fromUtf8(failure.what())));
        }
        if (alive)
            UpdateActions();
    });
    return action;
}

bool TfmBaseInfoEdit::Run(QAction *action)
{
    // The states are refreshed first because the answer depends on isEnabled. True means that the
    // action was triggered, not that its command succeeded, since newAction ends failures itself.
    UpdateActions();
    if (!action || !action->isEnabled())
        return false;
    action->trigger();
    return true;
}

void TfmBaseInfoEdit::SetEditor(TqzBaseInfoEditor *editor)
{
    // The editor is stored before formCreate so that a descendant's InitEditControls can already
    // use Editor(). A null editor is accepted: stepping is hidden and UpdateActions returns at
    // once.
    m_editor = editor;
    formCreate();
    const bool stepping = editor && editor->Action;
    actPrev->setVisible(stepping);
    actNext->setVisible(stepping);
    if (editor)
        TqzClientUtils::RefreshExpProperties(this, editor->BaseInfoType);
    UpdateActions();
}

// Runs once the descendant is complete: at the hand-over of the editor or
// the first showing, whichever comes first.
void TfmBaseInfoEdit::formCreate()
{
    if (m_created)
        return;
    // Set before the work, so a nested call returns at once. The work is not done in the
    // constructor because virtual calls there would not reach a descendant's overrides.
    // BindNameEdits comes last, as it searches for edits that InitEditControls may have added.
    m_created = true;
    SetUIStyle(static_cast<TcxLookAndFeelKind>(ClientConfig() ? ClientConfig()->LookAndFeel : lfOffice11));
    InitEditControls();
    BindNameEdits();
}

void TfmBaseInfoEdit::SetUIStyle(TcxLookAndFeelKind kind)
{
    m_uiStyle = kind;
    for (QObject *child : findChildren<QObject *>()) {
        // A child without the property reads as 0 and is styled; giving a control any other qzTag
        // keeps its own look.
        if (child->property("qzTag").toInt() == 0)
            TqzClientUtils::SetControlStyle(child, kind);
    }
}

bool TfmBaseInfoEdit::CheckInput()
{
    if (auto *edit = qobject_cast<TcxCustomEdit *>(QApplication::focusWidget()))
        edit->PostEditValue();
    // The focus often sits on a line edit inside the field control, so the walk goes up the
    // parents to the nearest TcxCustomEdit and posts that one.
    for (QWidget *at = QApplication::focusWidget(); at; at = at->parentWidget()) {
        if (auto *edit = qobject_cast<TcxCustomEdit *>(at)) {
            edit->PostEditValue();
            break;
        }
    }
    return true;
}

void TfmBaseInfoEdit::BindNameEdits()
{
    for (TcxCustomEdit *edit : findChildren<TcxCustomEdit *>()) {
        TcxDBEditBinding *binding = DBBindingOf(edit);
        if (!binding)
            continue;
        if (binding->DataField().compare(QStringLiteral("Name_"), Qt::CaseInsensitive) == 0)
            m_nameEdit = edit;
        else if (binding->DataField().compare(QStringLiteral("PY_"), Qt::CaseInsensitive) == 0)
            m_pyEdit = edit;
    }
    // Both edits are needed. A form with only one of the two fields gets no connection, and
    // updatePinyin can therefore use both pointers unchecked.
    if (!m_nameEdit || !m_pyEdit)
        return;
    // EditValueChanged covers values set on the edit, textEdited each key typed into the line
    // edit, so the initials follow the typing.
    connect(m_nameEdit, &TcxCustomEdit::EditValueChanged, this, &TfmBaseInfoEdit::updatePinyin);
    if (m_nameEdit->InnerEdit())
        connect(m_nameEdit->InnerEdit(), &QLineEdit::textEdited, this, &TfmBaseInfoEdit::updatePinyin);
}

// While the record is inserted or edited, the pinyin initials of the name
// (nothing for a blank name) go into the pinyin edit and the field.
void TfmBaseInfoEdit::updatePinyin()
{
    // The name edit also changes when a record is merely shown; without this test the stored
    // pinyin code, perhaps corrected by hand, would be overwritten.
    if (!TqzBaseInfoEditor::IsEditing(&cdsBaseInfoEdit))
        return;
    const QString name = m_nameEdit->Text();
    const QString pinyin = name.trimmed().isEmpty() ? QString() : TqzClientUtils::GetPYCode(name);
    m_pyEdit->SetEditValue(pinyin);
    if (TDAField *field = cdsBaseInfoEdit.FindField(QStringLiteral("PY_")))
        field->SetValue(pinyin);
}

bool TfmBaseInfoEdit::permitted(qzConsts::TqzPermitType kind) const
{
    // No editor or no permit object counts as no permission, which leaves the buttons that depend
    // on it disabled.
    TqzActionPermit *permit = m_editor ? m_editor->GetPermitObject() : nullptr;
    return permit && permit->HasPermit(kind);
}

QString TfmBaseInfoEdit::StatusText() const
{
    if (!m_editor || !m_editor->IsReadOnly)
        return {};
    // The lock is told before the missing permission. With IsReadOnly set, a LockedUser gives the
    // lock text even to a user without ptEdit; with no LockedUser, only a user without ptEdit gets
    // a text.
    if (!m_editor->LockedUser.isEmpty())
        return QStringLiteral("提示：【%1】正在编辑此基本信息！当前信息无法编辑").arg(m_editor->LockedUser);
    if (permitted(ptEdit))
        return {};
    return QStringLiteral("提示：当前用户无【修改】权限，请与管理员联系！");
}

void TfmBaseInfoEdit::RefreshStatus()
{
    dbsStatus->setText(StatusText());
}

void TfmBaseInfoEdit::UpdateActions()
{
    if (!m_editor)
        return;
    const bool modified = m_editor->GetModified();
    const bool writable = !m_editor->IsReadOnly;
    const bool canNew = permitted(ptNew);
    const bool canEdit = permitted(ptEdit);
    const bool saving = (canEdit || canNew) && modified && writable;
    actSave->setEnabled(saving);
    actSaveAndClose->setEnabled(saving);
    actCancel->setEnabled(saving);
    // Adding needs ptNew, except that a new record may go on with ptEdit alone. On an existing,
    // modified and writable record, a user with only ptEdit therefore gets actSave but not
    // actSaveAndNew.
    actSaveAndNew->setEnabled(((m_editor->IsNewRecord && canEdit) || canNew) && modified && writable);
    actNew->setEnabled(canNew && !modified);
    // A modified record does not disable copying, since the handler saves it first; there only has
    // to be a record to copy.
    actCopyAndNew->setEnabled(canNew && cdsBaseInfoEdit.Active() && !cdsBaseInfoEdit.IsEmpty());
}

// The save of the record; the texts of two known key violations are told in
// words the user understands (unless only the plain text is wanted).
bool TfmBaseInfoEdit::save(bool plainTexts)
{
    try {
        m_editor->Save();
    } catch (const EqzAbort &) {
        return false;
    } catch (const std::exception &failure) {
        const QString text = QString::fromUtf8(failure.what());
        if (!plainTexts && text.contains(QStringLiteral("GOODSPRICES")))
            TqzClientUtils::ShowTip(
                QStringLiteral("保存失败，可能有其它客户端正在编辑同一商品的物价信息，请关闭此窗口再重新编辑！"));
        else if (!plainTexts && text.contains(QStringLiteral("UNQ1_GOODSBARCODES")))
            TqzClientUtils::ShowTip(QStringLiteral("保存失败，条码重复！"));
        else
            TqzClientUtils::ShowTip(TqzClientUtils::GetErrorMessage(text));
        return false;
    }
    // Success means that nothing is left to save. A Save that returns without an exception but
    // leaves the record modified still gives false, so the callers do not close or move on.
    return !m_editor->GetModified();
}

bool TfmBaseInfoEdit::CanLeaveRecord()
{
    if (!m_editor || !m_editor->GetModified())
        return true;
    switch (TqzClientUtils::Choice(QStringLiteral("基本信息数据已经被修改，要保存吗？"), QStringLiteral("提示"))) {
    case pdrCancel:
        return false;
    case pdrYes:
        actSave->trigger();
        return true;
    default:
        return true;
    }
}

TdxLayoutGroup *TfmBaseInfoEdit::AddFieldGroup(const QString &name, const QString &caption)
{
    TdxLayoutGroup *group = lcBaseInfo->Root()->AddGroup(name);
    group->SetCaption(caption);
    return group;
}

void TfmBaseInfoEdit::showEvent(QShowEvent *event)
{
    // formCreate works once, while BeforeShowRecord and the refreshes run at each showing; a
    // descendant's hook thus finds its controls ready.
    formCreate();
    QDialog::showEvent(event);
    BeforeShowRecord();
    RefreshStatus();
    UpdateActions();
}

void TfmBaseInfoEdit::closeEvent(QCloseEvent *event)
{
    // The event is decided here without the base class, whose closeEvent would call reject() and
    // ask about the same changes a second time.
    if (CanLeaveRecord())
        event->accept();
    else
        event->ignore();
}

// Esc closes as 关闭 does (asking about unsaved changes).
void TfmBaseInfoEdit::reject()
{
    if (CanLeaveRecord())
        QDialog::reject();
}

// Enter posts a look-up's choice and moves to the next control (not out
// of grids, memos, open drop-downs or panels tagged 10); Esc closes.
void TfmBaseInfoEdit::keyPressEvent(QKeyEvent *event)
{
    QWidget *active = QApplication::focusWidget();
    auto *combo = qobject_cast<QComboBox *>(active);
    const bool dropped = combo && combo->view() && combo->view()->isVisible();
    const bool inGrid = active && (qobject_cast<TcxGridDBTableView *>(active)
                                   || (active->parentWidget() && qobject_cast<TcxGridDBTableView *>(active->parentWidget())));
    const bool inMemo = qobject_cast<QPlainTextEdit *>(active) != nullptr;
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        for (QWidget *at = active; at; at = at->parentWidget()) {
            if (auto *edit = qobject_cast<TcxCustomEdit *>(at)) {
                edit->PostEditValue();
                break;
            }
        }
        const bool tagged = active && active->parentWidget() && active->parentWidget()->property("qzTag").toInt() == 10;
        // Returning here also keeps Enter from QDialog, which would press a default button. In the
        // excepted places the key goes on to the base class.
        if (!inGrid && !dropped && !inMemo && !tagged) {
            focusNextChild();
            return;
        }
    } else if (key == Qt::Key_Escape && !inGrid && !dropped) {
        actClose->trigger();
        return;
    }
    QDialog::keyPressEvent(event);
}
