/*
 * Lays out a header, a body and a footer, and drives the dialog through two actions that the
 * footer buttons trigger. The constructor only builds the fixed parts; the first showEvent runs
 * formCreate, which calls the virtual steps a derived form fills in. An event filter on the
 * application catches key presses for this window before the controls get them and hands them to
 * FormKeyDown. That filter is in place from the constructor to the destructor.
 */
#include "fuDialogActionForm.h"

#include "qzClientHooks.h"
#include "qzClientUtils.h"
#include "qzExceptions.h"
#include "ybKeyValueEdit.h"

#include "cxEdit.h"
#include "cxGrid.h"
#include "dxLayoutControl.h"

#include <QtGui/QAction>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFrame>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace {

constexpr int kImageOk = 207;
constexpr int kImageExit = 123;

} // namespace

// Without a parent the currently active window is taken, so the dialog still belongs to the window
// it was opened from.
TqzDialogActionForm::TqzDialogActionForm(QObject *actionObject, QWidget *parent)
    : QDialog(parent ? parent : QApplication::activeWindow()), m_actionObject(actionObject)
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(654, 460);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    lcMain = new TdxLayoutControl(this);
    lcMain->setObjectName(QStringLiteral("lcMain"));
    LayoutLookAndFeel = new TdxLayoutLookAndFeel(this);
    LayoutLookAndFeel->setObjectName(QStringLiteral("LayoutLookAndFeel"));
    lcMain->LayoutLookAndFeel = LayoutLookAndFeel;
    layout->addWidget(lcMain);

    TdxLayoutGroup *root = lcMain->Root();
    lcMainHeader = root->AddGroup(QStringLiteral("lcMainHeader"));
    lcMainBodyGroup = root->AddGroup(QStringLiteral("lcMainBodyGroup"), Qt::Vertical, 1);
    auto *separator = new QFrame();
    separator->setObjectName(QStringLiteral("lcMainSeparator"));
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    root->AddControl(separator);
    lcMainFootGroup = root->AddGroup(QStringLiteral("lcMainFootGroup"), Qt::Horizontal);

    const TqzClientHooks &hooks = ClientHooks();
    actOk = new QAction(QStringLiteral("确 定[&Y]"), this);
    actOk->setObjectName(QStringLiteral("actOk"));
    actOk->setIcon(hooks.SmallImages.value(kImageOk));
    actExit = new QAction(QStringLiteral("关闭[&X]"), this);
    actExit->setObjectName(QStringLiteral("actExit"));
    actExit->setIcon(hooks.SmallImages.value(kImageExit));
    // Both actions call done directly, so a derived form's overrides of accept or reject are not
    // run by the buttons.
    connect(actOk, &QAction::triggered, this, [this] { done(QDialog::Accepted); });
    connect(actExit, &QAction::triggered, this, [this] { done(QDialog::Rejected); });

    // Text and icon are copied once; a later change to the action does not reach the button. The
    // ampersand in the text gives the button its Alt key.
    btnOk = new QPushButton(actOk->text());
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setIcon(actOk->icon());
    btnOk->setFlat(true);
    // An auto-default button would be pressed by Enter, which in this form moves between fields.
    btnOk->setAutoDefault(false);
    connect(btnOk, &QPushButton::clicked, actOk, &QAction::trigger);
    btnExit = new QPushButton(actExit->text());
    btnExit->setObjectName(QStringLiteral("btnExit"));
    btnExit->setIcon(actExit->icon());
    btnExit->setFlat(true);
    btnExit->setAutoDefault(false);
    connect(btnExit, &QPushButton::clicked, actExit, &QAction::trigger);
    lcMainFootGroup->AddControl(btnOk, Qt::AlignRight);
    lcMainFootGroup->AddControl(btnExit, Qt::AlignRight);

    // Key preview: the form sees the keys of its controls first.
    qApp->installEventFilter(this);
}

TqzDialogActionForm::~TqzDialogActionForm()
{
    qApp->removeEventFilter(this);
}

void TqzDialogActionForm::SetActionObject(QObject *action)
{
    if (action != m_actionObject)
        m_actionObject = action;
}

TdxLayoutItem *TqzDialogActionForm::FindLayoutItem(const QWidget *control) const
{
    for (TdxLayoutItem *item : findChildren<TdxLayoutItem *>()) {
        if (item->Control() == control)
            return item;
    }
    return nullptr;
}

// With an action, the dialog action gives the style and runs InitForm.
void TqzDialogActionForm::formCreate()
{
    // Set before the virtual steps, so that a show event arriving while they run does not start
    // them again.
    m_created = true;
    // Runs before the styling, so that controls created in this step are styled too.
    InitDataEditControls();
    // The action is held in a QPointer, so one deleted before the first show counts as no action.
    if (!m_actionObject) {
        SetUIStyle(cxLookAndFeelKind(ClientHooks().LookAndFeel));
        InitForm();
    }
}

void TqzDialogActionForm::showEvent(QShowEvent *event)
{
    if (!m_created)
        formCreate();
    QDialog::showEvent(event);
}

void TqzDialogActionForm::SetUIStyle(TcxLookAndFeelKind style)
{
    // The search goes through all levels of children, not the form itself. A nonzero tag keeps a
    // component out, but its own children are still visited.
    for (QObject *component : findChildren<QObject *>()) {
        if (cxTag(component) == 0)
            TqzClientUtils::SetControlStyle(component, style);
    }
}

void TqzDialogActionForm::AddDataEditControls(const QList<TcxDateEdit *> &edits)
{
    for (TcxDateEdit *edit : edits) {
        Q_ASSERT_X(edit, "AddDataEditControls", "an entry is not an edit");
        // The unchecked cast relies on a date edit's properties being TcxDateEditProperties.
        auto *properties = static_cast<TcxDateEditProperties *>(edit->Properties());
        properties->ShowTime = false;
        properties->TodayButtonOnly = true;
        edit->OnValidate = &TqzDialogActionForm::DoValidate;
    }
}

void TqzDialogActionForm::DoValidate(TcxCustomEdit *edit, QVariant &displayValue, QString &errorText, bool &error)
{
    // An emptied date arrives as the bare mask, perhaps without an error, and is treated like an
    // invalid one: the message is cleared, the text refreshed, and error left true so that the
    // entry does not count as valid.
    if (displayValue.toString() == TcxDateEditProperties::EmptyMask() || error) {
        errorText.clear();
        edit->RefreshText();
        error = true;
    }
}

bool TqzDialogActionForm::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sees the events of the whole application, so it first narrows them to key presses
    // for widgets of this window while it is shown.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == this && isVisible()) {
        // A key press that a control ignores is offered to its parents and passes this filter each
        // time. Taking it only at the focused widget makes one Enter move one field. Returning
        // true keeps the key from the control and from the dialog.
        if (watched == QApplication::focusWidget() && FormKeyDown(static_cast<QKeyEvent *>(event)->key()))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Enter moves to the next field, except inside a grid, where it is the
// grid's; in a lookup edit it first confirms the typed text.
bool TqzDialogActionForm::FormKeyDown(int key)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    QWidget *focused = QApplication::focusWidget();
    if (!focused || cxGridViewOf(focused))
        return false;
    // The focus sits in the inner editor, so the lookup edit is looked for one level up.
    if (auto *lookup = qobject_cast<TybBaseInfoEdit *>(focused->parentWidget())) {
        try {
            lookup->DoButtonClick(1);
        } catch (const EqzAbort &) {
        } catch (const std::exception &failure) {
            cxHandleEventException(failure);
        }
    }
    // The lookup may have moved the focus, so it is read again: if it is now in a grid it stays
    // there, and the key still counts as taken.
    focused = QApplication::focusWidget();
    if (!focused || !cxGridViewOf(focused))
        focusNextChild();
    return true;
}

QAction *TqzDialogActionForm::NewAction(const char *name, const QString &caption, const QKeySequence &shortcut)
{
    auto *action = new QAction(caption, this);
    action->setObjectName(QLatin1StringView(name));
    action->setShortcut(shortcut);
    return action;
}

// The button is made without a parent, so the caller has to place it in a layout or give it an
// owner.
QPushButton *TqzDialogActionForm::NewActionButton(QAction *action)
{
    auto *button = new QPushButton(action->text());
    // Drops the first three characters of the action's name: "actSave" gives "btnSave".
    button->setObjectName(QStringLiteral("btn") + action->objectName().mid(3));
    button->setIcon(action->icon());
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, action, &QAction::trigger);
    return button;
}
