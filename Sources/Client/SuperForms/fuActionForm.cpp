/*
 * Gives a module's form its frame: a list of actions, a dock for the tool bar and the shared key
 * handling. Bar clicks and short cuts go through Run to the action's triggered signal, and from
 * there to ExecuteAction, which looks the handler up in m_handlers. The first non-null
 * SetActionObject runs FormCreate, which fetches the bar manager; CreateToolBar needs that
 * manager, and the button helpers need the bar. Bar items are kept one per action in m_barItems,
 * follow the action's changed signal and are deleted once the form is destroyed.
 */
#include "fuActionForm.h"

#include "qzActionController.h"
#include "qzClientHooks.h"
#include "qzClientIntf.h"
#include "qzClientUtils.h"
#include "qzFormAction.h"
#include "qzFramework.h"
#include "ybKeyValueEdit.h"

#include <QtCore/QPointer>

#include "qzExceptions.h"

#include "cxEdit.h"
#include "cxScreen.h"
#include "cxGrid.h"
#include "dxBar.h"
#include "dxLayoutControl.h"

#include <QtCore/QSettings>
#include <QtGui/QAction>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QVBoxLayout>

namespace {

// The image of an action of the form, as an index of the host's small
// images.
const char *const kImageIndex = "qzImageIndex";

} // namespace

TqzActionForm::TqzActionForm(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(QString());
    QFont font(QStringLiteral("宋体"));
    // A size in pixels does not grow with the screen's dpi, as one in points would.
    font.setPixelSize(12);
    setFont(font);
    resize(604, 352);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    bdcAction = new QWidget(this);
    bdcAction->setObjectName(QStringLiteral("bdcAction"));
    // Keeps a thin strip at the top even while no bar sits in the dock.
    bdcAction->setMinimumHeight(3);
    auto *dock = new QVBoxLayout(bdcAction);
    dock->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bdcAction);

    // The handlers look at m_actionObject when they run, since no action has been handed over
    // during construction. It is a QPointer, so an action object that has been deleted reads as
    // null and the click does nothing.
    actExit = NewAction(QStringLiteral("actExit"), QStringLiteral("退出"), QKeySequence(Qt::CTRL | Qt::Key_Q), [this] {
        if (m_actionObject)
            ActionController()->CloseAction(m_actionObject->Properties(), true);
    });
    // The cast gives null for an action object that is not a TqzFormAction, and for none at all;
    // the click then has no effect.
    actGridColumnCustomize = NewAction(QStringLiteral("actGridColumnCustomize"), QStringLiteral("列配置"), {}, [this] {
        if (auto *form = qobject_cast<TqzFormAction *>(m_actionObject.data()))
            form->GridCustomize();
    });
    actQuickExport = NewAction(QStringLiteral("actQuickExport"), QStringLiteral("生成电子表格"), {}, [this] {
        if (auto *form = qobject_cast<TqzFormAction *>(m_actionObject.data()))
            form->ExportToExcel();
    });
    // The three bar code actions start without a handler, so ExecuteAction returns at once for
    // them until SetOnExecute supplies one.
    actBarCodePrintStyle = NewAction(QStringLiteral("actBarCodePrintStyle"), QStringLiteral("条码标签打印样式"));
    actBarCodePrint = NewAction(QStringLiteral("actBarCodePrint"), QStringLiteral("条码标签打印"));
    actBarCodePrintView = NewAction(QStringLiteral("actBarCodePrintView"), QStringLiteral("条码标签预览"));
    SetActionImage(actExit, 28);
    SetActionImage(actGridColumnCustomize, 193);
    SetActionImage(actQuickExport, 55);
    SetActionImage(actBarCodePrint, 320);
    GridPopupMenu = new QMenu(this);
    GridPopupMenu->setObjectName(QStringLiteral("GridPopupMenu"));
    // The form previews keys: its own children's presses reach it first.
    qApp->installEventFilter(this);
}

TqzActionForm::~TqzActionForm()
{
    // Removed before the members go: the application would otherwise keep passing events to a form
    // that is half torn down. The bar is deleted in this body too, while the bar items follow
    // later, through the destroyed signal.
    qApp->removeEventFilter(this);
    // The tool bar belongs to the form, although the manager lists it.
    delete m_toolBar;
}

QAction *TqzActionForm::NewAction(const QString &name, const QString &caption, const QKeySequence &shortcut,
                                  std::function<void()> onExecute)
{
    auto *action = new QAction(caption, this);
    action->setObjectName(name);
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    // The default context is the whole window, where the Ctrl+Q of several open forms would meet.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_actions.append(action);
    // An empty handler is not stored; the lookup in ExecuteAction then yields an empty function,
    // which counts as nothing to do.
    if (onExecute)
        m_handlers.insert(action, std::move(onExecute));
    connect(action, &QAction::triggered, this, [this, action] { ExecuteAction(action); });
    return action;
}

// The image index stays with the action: the form's creation gives every
// action its image again from the host's list as it is then.
void TqzActionForm::SetActionImage(QAction *action, int image)
{
    action->setProperty(kImageIndex, image);
    action->setIcon(ClientHooks().SmallImages.value(image));
}

void TqzActionForm::SetOnExecute(QAction *action, std::function<void()> onExecute)
{
    // insert replaces the handler given to NewAction, so an action has one handler at a time.
    m_handlers.insert(action, std::move(onExecute));
}

// Every action but actExit first makes the framework check the connection
// (a lost one that the user does not restore ends the click). Failures end
// here: they cannot cross the event loop.
void TqzActionForm::ExecuteAction(QAction *action)
{
    // A copy, not a reference into m_handlers: the function must stay alive while it runs, even if
    // it replaces its own entry or frees the form.
    const std::function<void()> handler = m_handlers.value(action);
    if (!handler)
        return;
    // 退出 closes the tab and frees the form inside its handler: nothing of
    // the form is touched after that.
    const QPointer<TqzActionForm> alive(this);
    try {
        // Inside the try, so that an exception from the connection check ends the click just as
        // one from the handler does.
        if (action != actExit && Framework())
            Framework()->CheckConnection();
        handler();
    } catch (const EqzAbort &) {
    } catch (const std::exception &failure) {
        TqzClientUtils::ShowTip(TqzClientUtils::GetErrorMessage(QString::fromUtf8(failure.what())));
    }
    // Reached after a failure as well, because the handler may have changed something before it
    // threw. The pointer is null if the form was destroyed meanwhile.
    if (alive)
        UpdateActions();
}

void TqzActionForm::Run(QAction *action)
{
    // Null is allowed: AddSubItem's list passes the result of an index lookup that may find
    // nothing.
    if (!action || !action->isEnabled())
        return;
    action->trigger();
}

TqzActionHandler *TqzActionForm::GetActionObject()
{
    return m_actionObject;
}

void TqzActionForm::SetActionObject(TqzActionHandler *actionObject)
{
    // Later hand-overs only swap the pointer; the controls and actions stay as the first one left
    // them.
    if (m_actionObject != actionObject)
        m_actionObject = actionObject;
    if (!m_created && m_actionObject) {
        // Set before the call, so that a virtual step of FormCreate that hands over the action
        // again does not start a second creation.
        m_created = true;
        FormCreate();
    }
}

void TqzActionForm::FormCreate()
{
    // Without a controller, a manager given earlier by SetBarManager stays in use; with one, the
    // controller's replaces it.
    if (IqzActionController *controller = ActionController())
        m_barManager = controller->GetBarManager();
    // The action list takes the host's small images.
    for (QAction *action : std::as_const(m_actions))
        if (const QVariant image = action->property(kImageIndex); image.isValid())
            SetActionImage(action, image.toInt());
    // Runs before InitControls, so it narrows the edits that exist by now, such as those of a
    // descendant's constructor, and not those InitControls adds.
    if (cxScreenWidth() < 1024)
        AdjustForSmallScreen();
    InitControls();
    InitDataEditControls();
}

void TqzActionForm::InitForm()
{
    // showEvent calls this at every showing, so the focus goes back to the first control each time
    // and not only at the first.
    if (QWidget *first = GetFirstFocusControl())
        first->setFocus();
    else
        focusNextChild();
    // The base class returns no grid, so the export stays hidden until a descendant names one. The
    // bar button follows through the action's changed signal.
    actQuickExport->setVisible(GetExportGrid() != nullptr);
}

void TqzActionForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    InitForm();
}

TdxLayoutItem *TqzActionForm::FindLayoutItem(QWidget *control)
{
    // The search goes by object name, not by pointer, so a control has to carry its name to be
    // found.
    return TqzClientUtils::FindLayOutItem(this, control ? control->objectName() : QString());
}

TdxBarManager *TqzActionForm::GetBarManager()
{
    return m_barManager;
}

void TqzActionForm::SetBarManager(TdxBarManager *barManager)
{
    m_barManager = barManager;
}

QWidget *TqzActionForm::GetImplObject()
{
    return this;
}

QWidget *TqzActionForm::GetFormControl(const QString &controlName)
{
    // Searches all levels below the form and ignores case; of several controls with the same name
    // the first one found is returned.
    for (QWidget *child : findChildren<QWidget *>())
        if (child->objectName().compare(controlName, Qt::CaseInsensitive) == 0)
            return child;
    return nullptr;
}

QObject *TqzActionForm::GetFormComponent(const QString &componentName)
{
    // Covers plain objects as well as widgets, so it also finds actions and the pop-up menu by
    // name.
    for (QObject *child : findChildren<QObject *>())
        if (child->objectName().compare(componentName, Qt::CaseInsensitive) == 0)
            return child;
    return nullptr;
}

QAction *TqzActionForm::FindAction(const QString &actionName)
{
    for (QAction *action : m_actions)
        if (action->objectName().compare(actionName, Qt::CaseInsensitive) == 0)
            return action;
    return nullptr;
}

void TqzActionForm::SetControlFocus(const QString &controlName)
{
    if (QWidget *control = GetFormControl(controlName))
        control->setFocus();
}

TcxLookAndFeelKind TqzActionForm::GetUIStyle()
{
    auto *form = qobject_cast<TqzFormAction *>(m_actionObject.data());
    return form ? form->UIStyle : lfFlat;
}

void TqzActionForm::GetToolBarCaption(QString &caption)
{
    caption = m_actionObject ? m_actionObject->GetActionName() : QString();
}

void TqzActionForm::SetToolBarCursor(const QCursor &cursor)
{
    // The control is null until CreateToolBar has run.
    if (m_toolBarControl)
        m_toolBarControl->setCursor(cursor);
}

void TqzActionForm::AdjustForSmallScreen()
{
    for (TcxCustomEdit *edit : findChildren<TcxCustomEdit *>()) {
        // An edit without the tag reads as 0 and is narrowed.
        if (edit->property("qzTag").toInt() == 1 || InGrid(edit))
            continue;
        // Whole-number arithmetic rounds down: 121 pixels become 363 / 4 = 90. A second run would
        // shrink the edits again, 120 to 90 to 67; FormCreate calls this once.
        const int width = edit->width() * 3 / 4;
        edit->setFixedWidth(width);
    }
}

// The bar lives in the form's dock; the manager knows it by the form's
// name so that the main window's bars and this one stay apart. It cannot be
// closed or moved.
void TqzActionForm::CreateToolBar()
{
    // With no manager the form simply has no bar, and AddBarButton and its relatives then return
    // null.
    if (!m_barManager)
        return;
    QString caption;
    GetToolBarCaption(caption);
    m_toolBar = m_barManager->AddBar(caption);
    m_toolBarControl = m_toolBar->Control();
    m_toolBarControl->setWindowTitle(caption);
    m_toolBarControl->setMovable(false);
    m_toolBarControl->setFloatable(false);
    m_toolBarControl->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // addWidget makes the dock the parent of the control, which puts the bar inside the form.
    bdcAction->layout()->addWidget(m_toolBarControl);
    m_toolBar->SetVisible(true);
}

QToolBar *TqzActionForm::ToolBarControl() const
{
    return m_toolBarControl;
}

TdxBarItem *TqzActionForm::BarItemOf(QAction *action) const
{
    return m_barItems.value(action);
}

// A bar item mirrors its action's caption, glyph, enabled and shown state,
// and runs the action when clicked.
TdxBarItem *TqzActionForm::barItemFor(QAction *action)
{
    // One item per action: a later request gets the same item, whether for the bar or a menu.
    // m_barManager is used unchecked below, so callers first make sure that a bar or a menu
    // exists.
    if (TdxBarItem *item = m_barItems.value(action))
        return item;
    auto *item = m_barManager->AddItem(action->objectName(), action->text());
    item->Action = action;
    auto sync = [item, action] {
        item->SetCaption(action->text());
        item->setIcon(action->icon());
        item->setEnabled(action->isEnabled());
        item->setVisible(action->isVisible());
    };
    // The signal reports only later changes, so the present state is copied once by hand.
    sync();
    connect(action, &QAction::changed, item, sync);
    // The click passes through Run, and so through the same connection check and error handling as
    // a short cut.
    connect(item, &QAction::triggered, action, [action] { Run(action); });
    // The items come from the manager and are not children of the form, so the form's end has to
    // trigger their deletion.
    connect(this, &QObject::destroyed, item, &QObject::deleteLater);
    m_barItems.insert(action, item);
    return item;
}

TdxBarItem *TqzActionForm::AddBarButton(QAction *action, bool beginGroup)
{
    if (!m_toolBar || !action)
        return nullptr;
    TdxBarItem *item = barItemFor(action);
    item->SetBeginGroup(beginGroup);
    m_toolBar->AddItem(item);
    return item;
}

void TqzActionForm::AddBarButtons(std::initializer_list<QAction *> actions, bool beginGroup)
{
    bool first = true;
    for (QAction *action : actions) {
        // Only the first button can open a group: with three actions and beginGroup set, the first
        // gets the separator and the other two join it.
        AddBarButton(action, first && beginGroup);
        first = false;
    }
}

TdxBarItem *TqzActionForm::AddDropDownButton(QAction *action, std::initializer_list<QAction *> menuActions,
                                             bool beginGroup)
{
    TdxBarItem *item = AddBarButton(action, beginGroup);
    if (!item)
        return nullptr;
    item->DropDownButton = true;
    // The item may come from m_barItems with entries of an earlier call, so the menu starts empty.
    item->ClearSubItems();
    for (QAction *entry : menuActions) {
        // barItemFor would return the button itself here, and a button cannot be an entry of its
        // own menu. The second item is not put in m_barItems, so BarItemOf still answers with the
        // button.
        if (entry == action) {
            // The button's own action in its menu: a second item for it.
            auto *again = m_barManager->AddItem(action->objectName() + QStringLiteral("Menu"), action->text());
            again->setIcon(action->icon());
            connect(again, &QAction::triggered, action, [action] { Run(action); });
            connect(action, &QAction::changed, again, [again, action] { again->setEnabled(action->isEnabled()); });
            connect(this, &QObject::destroyed, again, &QObject::deleteLater);
            item->AddSubItem(again);
        } else {
            item->AddSubItem(barItemFor(entry));
        }
    }
    return item;
}

TdxBarItem *TqzActionForm::AddSubItem(const QString &caption, std::initializer_list<QAction *> actions, bool asList)
{
    if (!m_toolBar)
        return nullptr;
    if (asList) {
        TdxBarListItem *list = m_barManager->AddListItem(caption, caption);
        list->SetImageIndex(104);
        // The lambda below outlives this call, and an initializer_list does not own its elements;
        // hence a list of its own.
        QList<QAction *> entries(actions);
        for (QAction *entry : entries)
            list->AddItem(entry->text());
        // Texts and entries were added in the same order, so the item index picks the action. An
        // index outside the list, such as -1, gives null, which Run ignores.
        list->OnClick = [entries](TdxBarListItem *self) { Run(entries.value(self->ItemIndex())); };
        connect(this, &QObject::destroyed, list, &QObject::deleteLater);
        m_toolBar->AddItem(list);
        return list;
    }
    TdxBarSubItem *sub = m_barManager->AddSubItem(caption, caption);
    sub->SetImageIndex(104);
    for (QAction *entry : actions)
        sub->AddSubItem(barItemFor(entry));
    connect(this, &QObject::destroyed, sub, &QObject::deleteLater);
    m_toolBar->AddItem(sub);
    return sub;
}

TdxBarItem *TqzActionForm::AddPopupSubItem(const QString &caption, QAction *anchor, bool beginGroup,
                                           std::initializer_list<QAction *> actions)
{
    TdxBarItem *anchorItem = m_barItems.value(anchor);
    TdxBarItem *menu = nullptr;
    // The menu is not passed in but found by looking through the entries of the items in
    // m_barItems. Menus made by AddSubItem are not kept there, so an anchor inside one is not
    // found.
    for (TdxBarItem *candidate : m_barItems)
        for (const QPointer<TdxBarItem> &entry : candidate->SubItems())
            if (entry == anchorItem)
                menu = candidate;
    // Stops a debug build; a release build goes on to return null and leaves the menus as they
    // were.
    Q_ASSERT_X(menu, "fuActionForm", "AddPopupSubItem: the anchor sits in no drop-down menu");
    if (!menu)
        return nullptr;
    TdxBarSubItem *sub = m_barManager->AddSubItem(caption, caption);
    sub->SetBeginGroup(beginGroup);
    for (QAction *entry : actions)
        sub->AddSubItem(barItemFor(entry));
    connect(this, &QObject::destroyed, sub, &QObject::deleteLater);
    // Rebuilt with the new sub-item right behind the anchor.
    QList<QPointer<TdxBarItem>> entries = menu->SubItems();
    menu->ClearSubItems();
    // With entries A, B, C and B as the anchor, the menu becomes A, B, the new sub-menu, C.
    for (const QPointer<TdxBarItem> &entry : entries) {
        menu->AddSubItem(entry);
        if (entry == anchorItem)
            menu->AddSubItem(sub);
    }
    return sub;
}

void TqzActionForm::AddDataEditControls(std::initializer_list<TcxDateEdit *> edits)
{
    for (TcxDateEdit *edit : edits) {
        Q_ASSERT_X(edit, "fuActionForm", "AddDataEditControls: a date edit is missing");
        if (!edit)
            continue;
        if (auto *properties = qobject_cast<TcxDateEditProperties *>(edit->Properties())) {
            properties->TodayButtonOnly = true;
            properties->ShowTime = false;
        }
        // Either an input already refused or the bare mask ends here. The shown text goes back to
        // the edit's EditValue, and the cleared errorText leaves no message to show.
        edit->OnValidate = [](TcxCustomEdit *self, QVariant &display, QString &errorText, bool &error) {
            if (error || display.toString() == TcxDateEditProperties::EmptyMask()) {
                errorText.clear();
                error = true;
                display = self->EditValue();
                self->RefreshText();
            }
        };
    }
}

int TqzActionForm::GetLayoutItemCount(const QString &iniFileName)
{
    return TdxLayoutControl::StoredItemCount(iniFileName, QStringLiteral("lcBill"));
}

void TqzActionForm::GetAppHost(IqzClientHost *&host)
{
    host = Framework() ? Framework()->GetAppHost() : nullptr;
}

bool TqzActionForm::InGrid(const QWidget *widget)
{
    return widget && cxGridOf(widget) != nullptr;
}

bool TqzActionForm::runShortcut(QKeyEvent *event)
{
    // Other modifiers, such as the keypad flag, are dropped, so a keypad key matches a short cut
    // written for the main keys.
    const int modifiers = int(event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier));
    if (event->key() == Qt::Key_unknown || event->key() == Qt::Key_Control || event->key() == Qt::Key_Shift)
        return false;
    const QKeySequence pressed(event->key() | modifiers);
    for (QAction *action : m_actions) {
        if (action->shortcut().isEmpty() || action->shortcut() != pressed)
            continue;
        // The enabled rules are applied afresh before Run tests them. If the action turns out
        // disabled nothing runs, yet the key still counts as taken.
        UpdateActions();
        Run(action);
        return true;
    }
    return false;
}

bool TqzActionForm::formKeyDown(QKeyEvent *event, QWidget *active)
{
    // The exception covers only an editor inside the grid; with the focus on the item view itself,
    // Esc still closes the tab.
    if (event->key() == Qt::Key_Escape) {
        // Esc in a cell's editor drops what was typed there (the grid's
        // own answer); closing the tab would take the whole bill with it.
        if (InGrid(active) && !qobject_cast<QAbstractItemView *>(active))
            return false;
        // The form may be gone after this, so the callers only pass the true on and touch no
        // member.
        Run(actExit);
        return true;
    }
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    // Enter inside a grid is left to the grid, and without a focused widget there is no place to
    // move on from.
    if (!active || InGrid(active))
        return false;
    // The focus sits on the inner input widget, so the edit itself is its parent. If its handlers
    // throw, the key is taken but the focus stays in the field; otherwise Enter goes on to the
    // next control.
    if (auto *edit = qobject_cast<TybBaseInfoEdit *>(active->parentWidget())) {
        try {
            edit->DoButtonClick(1);
        } catch (const EqzAbort &) {
            return true;
        } catch (const std::exception &failure) {
            cxHandleEventException(failure);
            return true;
        }
    } else if (auto *edit = qobject_cast<TcxCustomEdit *>(active->parentWidget())) {
        // As leaving it: its handlers hear the typed value (a payment box
        // writes its payment from the money typed beside it).
        try {
            edit->ValidateEdit();
        } catch (const EqzAbort &) {
            return true;
        } catch (const std::exception &failure) {
            cxHandleEventException(failure);
            return true;
        }
    }
    // The next control in tab order after the one the key came from.
    QWidget *next = active;
    // The focus chain is a ring through the whole window: the walk ends back at active, and
    // isAncestorOf keeps it within the form. The surrounding edit and the other parts of that same
    // edit, such as its button, are passed over, so Enter lands in the next field.
    for (QWidget *w = active->nextInFocusChain(); w && w != active; w = w->nextInFocusChain())
        if (isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
            !w->isAncestorOf(active) && !(active->parentWidget() && active->parentWidget()->isAncestorOf(w))) {
            next = w;
            break;
        }
    // With the Tab reason a QLineEdit selects its text, so typing replaces it. If no other control
    // qualified, next is still active and the focus does not move.
    next->setFocus(Qt::TabFocusReason);
    return true;
}

void TqzActionForm::keyPressEvent(QKeyEvent *event)
{
    // Takes the presses sent to the form itself, which eventFilter leaves out, and those its
    // children did not accept.
    if (runShortcut(event) || formKeyDown(event, QApplication::focusWidget()))
        return;
    QWidget::keyPressEvent(event);
}

// Key presses of the form's children are seen here first, as the form's
// key preview does; a modal dialog above the form keeps its own keys.
bool TqzActionForm::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sits on the application and sees the events of all its objects, so the test for
    // key presses comes first.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() && watched != this) {
        auto *widget = static_cast<QWidget *>(watched);
        // Each open form has such a filter; the ancestor test makes a form answer only for its own
        // children.
        if (isAncestorOf(widget) && !QApplication::activeModalWidget()) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (runShortcut(key) || formKeyDown(key, widget))
                return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
