/*
 * Gives client forms their message boxes, wait cursor, text tests, cost permits and common look,
 * as static methods with free routines that forward to some of them. What depends on the running
 * client, such as the caption, permits, lookup tables, styles and row height, is read through
 * ClientHooks() at the time of the call, so the hooks must be filled in before forms are styled.
 * SetControlStyle picks a treatment by the component's class and installs further methods of the
 * class as event handlers, which the controls call later. BeginWait and EndWait share the
 * inherited IsWaiting flag and work as a pair.
 */
#include "qzClientUtils.h"

#include "qzClientHooks.h"
#include "qzClientSysUtils.h"
#include "qzDialogForm.h"
#include "qzDynamicRequest.h"
#include "qzExceptions.h"

#include "AnsiCodePage.h"
#include "MessageDlg.h"
#include "DADataTable.h"
#include "cxEdit.h"
#include "cxGrid.h"
#include "cxPageControl.h"
#include "cxStyles.h"
#include "cxTreeList.h"
#include "dxBar.h"
#include "dxLayoutControl.h"

#include <QtCore/QDate>
#include <QtCore/QDir>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>

#include <cmath>

namespace {

// An unset hook and an empty caption both fall back to the application's title.
QString mainCaption()
{
    const TqzClientHooks &hooks = ClientHooks();
    const QString caption = hooks.MainCaption ? hooks.MainCaption() : QString();
    return caption.isEmpty() ? ApplicationTitle() : caption;
}

// The bill types whose forms show costs, by code and by name.
struct CostBillType
{
    const char *code;
    const char *name;
};

// Both permit tests search this table from the top; a bill type that is not listed shows its costs
// to everyone.
constexpr CostBillType kCostBillTypes[] = {
    {"Purchase", "采购入库单"},       {"PurchaseReturn", "采购退货单"},   {"PurchaseOrder", "采购订单 "},
    {"CostChange", "成本调整单"},     {"Split", "拆装单"},               {"MoveGoods", "调拨单"},
    {"SendIn", "其它入库单"},         {"SendOut", "其它出库单"},         {"ProduceIn", "生产领料单"},
    {"ProduceOut", "生产退料单"},     {"ProduceOutReturn", "成品入库单"}, {"INIGOODSSTOCK", "商品期初入库单"},
    {"Loss", "报损单"},               {"OverFlow", "报溢单"},            {"STOCKCHECK", "盘点单"},
};

// Without the hook the answer is false, so costs stay hidden until the client supplies the permit.
bool viewCost()
{
    const TqzClientHooks &hooks = ClientHooks();
    return hooks.ViewCost && hooks.ViewCost();
}

// An unset hook counts as not being the administrator.
bool administrator()
{
    const TqzClientHooks &hooks = ClientHooks();
    return hooks.IsAdministrator && hooks.IsAdministrator();
}

// A failure raised by a handler of the kit's edits goes to the
// application's handler of failures; the silent abort is dropped there.
[[maybe_unused]] const bool eventFailures = [] {
    // The constant exists for its initialiser, which registers the handler during static
    // initialisation. The handler writes the failure's text to Qt's warning log.
    cxSetEventExceptionHandler([](const std::exception &failure) {
        if (!dynamic_cast<const EqzAbort *>(&failure))
            qWarning("%s", failure.what());
    });
    return true;
}();

} // namespace

void TqzClientUtils::ShowTip(const QString &message)
{
    TfmMessageDialog::ShowDialog(message, mainCaption(), pdtNormal, {pbtOk}, 0);
}

void TqzClientUtils::ShowTip(const QString &format, const QVariantList &args)
{
    // One pass over the format, with next counting the arguments used: "%d of %s" with 3 and "A"
    // gives "3 of A".
    QString text;
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        // A "%" at the end, or before another character, is copied as it stands. Widths and
        // precisions are not understood: "%.2f" comes out unchanged and uses up no argument.
        if (c == u'%' && i + 1 < format.size()) {
            const QChar spec = format.at(i + 1);
            if (spec == u'%') {
                text += u'%';
                ++i;
                continue;
            }
            if (spec == u's' || spec == u'd' || spec == u'f') {
                // QList::value answers an invalid variant past the end, so a placeholder without
                // an argument becomes empty text. Surplus arguments are ignored.
                text += args.value(next++).toString();
                ++i;
                continue;
            }
        }
        text += c;
    }
    // The one-argument overload shows the text as it is, so a "%" that came in with an argument is
    // not interpreted again.
    ShowTip(text);
}

void TqzClientUtils::ShowWarn(const QString &message)
{
    TfmMessageDialog::ShowDialog(message, QString(), pdtWarn, {pbtOk}, 0);
}

bool TqzClientUtils::AskWithCancel(const QString &message, const QString &)
{
    // A result other than pdrOk, such as closing the box, counts as a refusal.
    return TfmMessageDialog::ShowDialog(message, QStringLiteral("提示"), pdtWarn, {pbtOk, pbtCancel}, 0) == pdrOk;
}

bool TqzClientUtils::AskWithExit(const QString &message, const QString &)
{
    return TfmMessageDialog::ShowDialog(message, QStringLiteral("提示"), pdtWarn, {pbtOk, pbtExit}, 0) == pdrOk;
}

TqzDialogResult TqzClientUtils::Choice(const QString &message, const QString &caption)
{
    return TfmMessageDialog::ShowDialog(message, caption, pdtHint, {pbtYes, pbtNo, pbtCancel}, 0);
}

bool TqzClientUtils::ChoiceYesNo(const QString &message, const QString &caption)
{
    // Closing the box without an answer gives false, the same as No; use Choice where the two must
    // be told apart.
    return TfmMessageDialog::ShowDialog(message, caption, pdtHint, {pbtYes, pbtNo}, 0) == pdrYes;
}

// The prefix is taken out where it stands: taking the text's tail instead
// would cut wrongly when something comes before the prefix.
QString TqzClientUtils::GetErrorMessage(const QString &message)
{
    QString result;
    ProcessServerError(message, result);
    return result;
}

void TqzClientUtils::ProcessServerError(const QString &message, QString &result)
{
    // The whole message is copied first, so a text without the prefix is returned unchanged.
    result = message;
    const qsizetype at = result.indexOf(ServerErrorPrefix());
    if (at >= 0)
        result.remove(at, ServerErrorPrefix().size());
}

// The wait state is the base library's, shared with its progress window:
// the cursor saved is the one shown before the first BeginWait.
void TqzClientUtils::BeginWait()
{
    // A second call must not push another cursor: Qt keeps override cursors on a stack, and the
    // single EndWait would take off just one of them.
    if (IsWaiting)
        return;
    const QCursor *shown = QGuiApplication::overrideCursor();
    // Read before the wait cursor is set, which would otherwise be the shape saved. With no
    // override cursor in place the arrow is recorded.
    ASavedCursor = shown ? shown->shape() : Qt::ArrowCursor;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    IsWaiting = true;
}

void TqzClientUtils::EndWait()
{
    // Without a wait in progress nothing is restored, as that would take off an override cursor
    // set by someone else.
    if (IsWaiting)
        QGuiApplication::restoreOverrideCursor();
    IsWaiting = false;
}

// GB2312's two-byte codes have a lead byte from A1 to F7 and a trail byte
// from A1 to FE; a lone high byte at the end is not examined.
bool TqzClientUtils::HasNonGB(const QString &text)
{
    // A character GBK cannot hold is outside GB2312 too.
    return !AnsiCodePage::canEncode(text) || HasNonGB(AnsiCodePage::fromUnicode(text));
}

// ASCII bytes advance the walk by one and pairs by two, so a trail byte is not mistaken for a lead
// byte. For 41 D6 D0 the index goes 0, 1, 3 and the answer is false; 81 40 gives true at its first
// byte.
bool TqzClientUtils::HasNonGB(const QByteArray &bytes)
{
    qsizetype i = 0;
    while (i + 1 < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes.at(i));
        if (lead < 0x80) {
            ++i;
            continue;
        }
        const auto trail = static_cast<unsigned char>(bytes.at(i + 1));
        if (lead < 0xA1 || lead > 0xF7 || trail < 0xA1 || trail > 0xFE)
            return true;
        i += 2;
    }
    return false;
}

bool TqzClientUtils::HasMultiByteChar(const QString &text)
{
    const QByteArray bytes = AnsiCodePage::fromUnicode(text);
    // Stops one short of the end because a lead byte needs a trail byte after it. Single steps are
    // enough, since the first lead byte found ends the search.
    for (qsizetype i = 0; i + 1 < bytes.size(); ++i) {
        if (AnsiCodePage::isLeadByte(static_cast<unsigned char>(bytes.at(i))))
            return true;
    }
    return false;
}

// An empty list gives false here but true in AllIsNil.
bool TqzClientUtils::HasNil(std::initializer_list<const void *> objects)
{
    for (const void *object : objects) {
        if (!object)
            return true;
    }
    return false;
}

bool TqzClientUtils::AllIsNil(std::initializer_list<const void *> objects)
{
    for (const void *object : objects) {
        if (object)
            return false;
    }
    return true;
}

int TqzClientUtils::GetIntId()
{
    // The leading "::" selects the free function; without it the method would call itself.
    return ::GetIntId();
}

QString TqzClientUtils::GetWinTempPath()
{
    // The limit of 255 characters is applied after the slash is added.
    return (QDir::tempPath() + u'/').left(255);
}

bool TqzClientUtils::HasCostPermitByBillType(const QString &billTypeCode)
{
    for (const CostBillType &type : kCostBillTypes) {
        // The first matching code decides, letter case ignored. The administrator passes here
        // without the cost-view permit, while the test by name asks for the permit alone.
        if (billTypeCode.compare(QLatin1String(type.code), Qt::CaseInsensitive) == 0)
            return viewCost() || administrator();
    }
    return true;
}

// Names are compared trimmed: "采购订单 " is stored with a trailing blank.
bool TqzClientUtils::HasCostPermitByBillTypeName(const QString &billTypeName)
{
    const QString name = billTypeName.trimmed();
    for (const CostBillType &type : kCostBillTypes) {
        if (name.compare(QString::fromUtf8(type.name).trimmed(), Qt::CaseInsensitive) == 0)
            return viewCost();
    }
    return true;
}

// A missing item is a fault of the form: it is reported with the name,
// not by ending the program.
TdxLayoutItem *TqzClientUtils::FindLayOutItem(QObject *form, const QString &name)
{
    // The search covers nested children. Both names are tested item by item, so an earlier item
    // matched through its control wins over a later one matched by its own name.
    for (TdxLayoutItem *item : form->findChildren<TdxLayoutItem *>()) {
        if (item->objectName().compare(name, Qt::CaseInsensitive) == 0
            || (item->Control() && item->Control()->objectName().compare(name, Qt::CaseInsensitive) == 0))
            return item;
    }
    throw EqzError(QStringLiteral("FindLayOutItem查找失败!%1").arg(name));
}

void TqzClientUtils::RefreshExpProperties(QObject *form, TqzBaseInfoType baseInfoType)
{
    const TqzClientHooks &hooks = ClientHooks();
    // Without the hook or the table the captions stay as they are; no error is raised.
    TDADataTable *table = hooks.LookupTable ? hooks.LookupTable(QStringLiteral("BASEINFOEXPPROPERTIES")) : nullptr;
    if (!table)
        return;
    // These numbers are compared with the table's BaseInfoType column, so they must agree with the
    // stored data whatever the enum's own values are. Other kinds leave the form untouched.
    int code;
    switch (baseInfoType) {
    case bitGoods: code = 0; break;
    case bitPartner: code = 1; break;
    case bitEmployee: code = 2; break;
    case bitStoreHouse: code = 3; break;
    case bitMaterialFlowCompany: code = 4; break;
    default: return;
    }
    // Positioned on the kind's row; without one the table stays where it was.
    if (TDAField *kind = table->FindField(QStringLiteral("BaseInfoType")); kind && table->Active()) {
        for (int row = 0; row < table->RecordCount(); ++row) {
            // The null test matters for goods: a null value converts to 0, which is the code of
            // goods, and would match wrongly.
            if (table->RowValues(row).value(kind->Index()).toInt() == code
                && !table->RowValues(row).value(kind->Index()).isNull()) {
                // Rows count from 0 and record numbers from 1, so a match at row 2 selects record
                // 3. The move is left in place for the shared table's other users.
                table->SetRecNo(row + 1);
                break;
            }
        }
    }
    for (int n = 1; n <= 4; ++n) {
        TDAField *field = table->FindField(QStringLiteral("PROPERTYNAME%1").arg(n));
        // AsString takes no row, so it depends on the positioning above. A missing field gives an
        // empty caption, which is still assigned.
        const QString caption = field ? field->AsString() : QString();
        const QString itemName = QStringLiteral("ExtPropItem%1").arg(n);
        const QString columnName = QStringLiteral("clExtProp%1").arg(n);
        // Items and columns are found by exact object name, and all that bear it get the caption.
        // A form may have either, both or neither.
        for (TdxLayoutItem *item : form->findChildren<TdxLayoutItem *>(itemName))
            item->SetCaption(caption);
        for (TcxGridDBColumn *column : form->findChildren<TcxGridDBColumn *>(columnName))
            column->SetCaption(caption);
    }
}

void TqzClientUtils::PrepareDateEdit(TcxDateEdit *startEdit, TcxDateEdit *endEdit)
{
    // Today is read once, so both ends fall in the same month even if midnight passes in between.
    // In February of a leap year the range is the 1st to the 29th.
    const QDate today = QDate::currentDate();
    startEdit->SetDate(QDate(today.year(), today.month(), 1));
    endEdit->SetDate(QDate(today.year(), today.month(), today.daysInMonth()));
}

namespace {

// Edit border and button styles by look-and-feel kind.
constexpr int kEditBorderStyle[] = {5, 3, 5, 6};
// Both tables are indexed by the numeric value of TcxLookAndFeelKind, so a new kind needs an entry
// in each; kind 1 takes border 3 and button 2.
constexpr int kEditButtonStyle[] = {5, 2, 5, 6};

// Takes no look-and-feel kind: a view's look comes from the named styles and the hooks.
void styleView(TcxGridDBTableView *view)
{
    const TqzClientHooks &hooks = ClientHooks();
    for (int i = 0; i < view->ColumnCount(); ++i) {
        TcxGridDBColumn *column = view->Column(i);
        // Memo columns show their text in the cell and open a popup of fixed size; other columns
        // keep their properties.
        if (auto *blob = qobject_cast<TcxBlobEditProperties *>(column->Properties())) {
            blob->BlobEditKind = TcxBlobEditProperties::bekMemo;
            blob->BlobPaintStyle = TcxBlobEditProperties::bpsText;
            blob->PopupSizeable = false;
            blob->OnInitPopup = &TqzClientUtils::DoInitBlobPopUp;
        }
    }
    view->OnGetCellHint = &TqzClientUtils::OnGetGridCellHint;
    if (hooks.CanShowLineNumber && view->ShowIndicator()) {
        // A starting width; SetIndicatorWidth recalculates it when the data changes.
        view->SetIndicatorWidth(18);
        view->OnDataChanged = &TqzClientUtils::SetIndicatorWidth;
        view->OnDrawIndicatorCell = &TqzClientUtils::DrawLineNumber;
    }
    TcxStyleRepository *styles = ClientHooks().Styles();
    view->ContentEven = styles->StyleByName(QStringLiteral("ColEven"));
    view->ContentOdd = styles->StyleByName(QStringLiteral("ColOdd"));
    view->Selection = styles->StyleByName(QStringLiteral("ColSelected"));
    // The selection colour also goes into the Qt palette, with black text on it. A missing style
    // or an unset colour leaves the palette alone.
    if (view->Selection && view->Selection->Color.isValid()) {
        QPalette palette = view->palette();
        palette.setColor(QPalette::Highlight, view->Selection->Color);
        palette.setColor(QPalette::HighlightedText, Qt::black);
        view->setPalette(palette);
    }
    view->SetDataRowHeight(hooks.GridRowHeight);
    view->Invalidate();
}

void styleEdit(TcxCustomEdit *edit, TcxLookAndFeelKind kind)
{
    if (auto *blob = qobject_cast<TcxBlobEditProperties *>(edit->Properties())) {
        blob->BlobEditKind = TcxBlobEditProperties::bekMemo;
        blob->BlobPaintStyle = TcxBlobEditProperties::bpsText;
        blob->OnInitPopup = &TqzClientUtils::DoInitBlobPopUp;
    }
    TcxEditStyle &style = edit->Style;
    style.TextAlignment = Qt::AlignLeft;
    // Check boxes keep their own focus colour.
    if (!qobject_cast<TcxCheckBoxProperties *>(edit->Properties()))
        style.FocusedColor = ClientHooks().FocusedEditColor;
    style.LookAndFeel.Kind = kind;
    style.LookAndFeel.NativeStyle = false;
    style.BorderStyle = kEditBorderStyle[kind];
    style.ButtonStyle = kEditButtonStyle[kind];
    // The standard look has a border all round; the other kinds show just a bottom line.
    if (kind == lfStandard) {
        style.Edges = TcxEditStyle::bAll;
        style.ButtonTransparency = 2;
    } else {
        style.Edges = TcxEditStyle::bBottom;
        style.ButtonTransparency = 3;
    }
}

// Sets the look by property name, because the Qt group boxes and buttons it is used for have no
// LookAndFeel member to assign.
void setKind(QObject *component, TcxLookAndFeelKind kind)
{
    component->setProperty("LookAndFeelKind", int(kind));
    component->setProperty("NativeStyle", false);
}

} // namespace

// The class tests run in order and the first match in the chain decides. A component of an
// unlisted class is left unchanged, and so is null.
void TqzClientUtils::SetControlStyle(QObject *component, TcxLookAndFeelKind lookAndFeel)
{
    if (!component)
        return;
    if (auto *layout = qobject_cast<TdxLayoutLookAndFeel *>(component)) {
        layout->Kind = lookAndFeel;
        return;
    }
    if (auto *view = qobject_cast<TcxGridDBTableView *>(component)) {
        styleView(view);
        return;
    }
    if (auto *grid = qobject_cast<TcxGrid *>(component)) {
        grid->LookAndFeel = {lookAndFeel, false};
    } else if (auto *tree = qobject_cast<TcxDBTreeList *>(component)) {
        tree->LookAndFeel = {lookAndFeel, false};
    } else if (auto *label = qobject_cast<TcxLabel *>(component)) {
        label->Style.LookAndFeel = {lookAndFeel, false};
        // A label with a non-zero tag keeps its own Transparent setting.
        if (cxTag(label) == 0)
            label->Transparent = true;
    } else if (auto *plain = qobject_cast<QLabel *>(component)) {
        plain->setAutoFillBackground(false);
    } else {
        // Stands apart from the tests below, which still run after an edit has been styled.
        if (auto *edit = qobject_cast<TcxCustomEdit *>(component))
            styleEdit(edit, lookAndFeel);
        if (qobject_cast<QGroupBox *>(component) || qobject_cast<QAbstractButton *>(component)) {
            setKind(component, lookAndFeel);
        } else if (auto *bars = qobject_cast<TdxBarManager *>(component)) {
            bars->Style = 5;
            bars->LookAndFeel = {lookAndFeel, false};
        } else if (auto *pages = qobject_cast<TcxPageControl *>(component)) {
            // Kinds other than lfOffice11 share the OneNote page style.
            pages->StyleName = lookAndFeel == lfOffice11 ? QStringLiteral("Office11") : QStringLiteral("OneNote");
        }
    }
}

void TqzClientUtils::LockBarUpdate(TdxBarManager *barManager)
{
    // Pair it with UnlockBarUpdate on the same manager, on error paths too. Neither method accepts
    // null.
    barManager->BeginUpdate();
}

void TqzClientUtils::UnlockBarUpdate(TdxBarManager *barManager)
{
    barManager->EndUpdate();
}

// Ring i (1 = innermost) is blended with the weight 128/255, less
// 128 div depth for each ring outward.
void TqzClientUtils::DrawDropShadow(QImage &canvas, const QRect &rect, int depth, const QColor &color)
{
    // Also keeps the division below from dividing by zero.
    if (depth < 1)
        return;
    // Depth 4 gives a step of 32 and the weights 128, 96, 64 and 32 from the inside out. Above 128
    // the step is 0 and the shadow no longer fades.
    const int step = 128 / depth;
    auto blend = [&](int x, int y, int weight) {
        if (!canvas.rect().contains(x, y))
            return;
        // Blends with the pixel already on the canvas, so whatever lies under the shadow must be
        // painted first, and a second call on the same place deepens it.
        canvas.setPixelColor(x, y, TqzUtils::BlendColors(color, canvas.pixelColor(x, y), weight));
    };
    for (int ring = 1; ring <= depth; ++ring) {
        const int weight = 128 - (ring - 1) * step;
        const int bottom = rect.bottom() + ring;
        const int right = rect.right() + ring;
        // Starts 2 * depth in from the left, which makes the shadow look offset: with left 0 and
        // depth 4 it begins at x = 8. This row includes the ring's corner.
        for (int x = rect.left() + 2 * depth; x <= right; ++x)
            blend(x, bottom, weight);
        // Ends above the bottom row, whose loop has already blended the corner; a second blend
        // would leave a darker dot there.
        for (int y = rect.top() + 2 * depth; y < bottom; ++y)
            blend(right, y, weight);
    }
}

void TqzClientUtils::DoInitBlobPopUp(TcxCustomEdit *edit)
{
    auto *properties = qobject_cast<TcxPopupEditProperties *>(edit->Properties());
    if (!properties)
        return;
    // In a grid cell the popup is as wide as the editor; a free-standing edit gets one 4 pixels
    // narrower.
    properties->PopupWidth = cxGridViewOf(edit) ? edit->width() : edit->width() - 4;
}

void TqzClientUtils::OnGetGridCellHint(TcxGridDBTableView *view, TcxGridDBColumn *column, int row, QString &hint,
                                       QRect &rect, bool &multiLine)
{
    // Memo columns offer their whole text as the hint; for other columns the hint passed in stays.
    if (qobject_cast<TcxBlobEditProperties *>(column->Properties())) {
        const QVariant value = view->Value(row, column);
        hint = value.isNull() ? QString() : value.toString();
    }
    multiLine = false;
    // The hint area is set to a fixed width from its left edge, whatever the column's width.
    rect.setRight(rect.left() + 200);
}

void TqzClientUtils::SetIndicatorWidth(TcxGridDBTableView *view)
{
    // Sized by the digits of the record count, which is also the largest line number: 99 records
    // need 18 pixels, 100 need 27.
    const int digits = int(QString::number(view->RecordCount()).size());
    view->SetIndicatorWidth(qMax(18, 9 * digits));
}

QString TqzClientUtils::DrawLineNumber(int row)
{
    // The setting is tested again at drawing time, so switching it off blanks the numbers in views
    // already styled. Row 0 is shown as 1.
    return ClientHooks().CanShowLineNumber ? QString::number(row + 1) : QString();
}

void TqzClientUtils::SaveSysLog(const QString &text)
{
    // Nothing is caught here, so a failure raised by the remote call reaches the caller.
    TqzDynamicRequest request;
    request.CallProc(QStringLiteral("qzSystemService"), QStringLiteral("SaveSysLog"), {text});
}

TqzClientUtils &ClientUtils()
{
    // Made on the first call, so it does not depend on the order of static initialisation.
    static TqzClientUtils instance;
    return instance;
}

void ShowTip(const QString &message) { TqzClientUtils::ShowTip(message); }
void ShowTip(const QString &format, const QVariantList &args) { TqzClientUtils::ShowTip(format, args); }
void ShowWarn(const QString &message) { TqzClientUtils::ShowWarn(message); }
// The second text is passed on although the method ignores it.
bool AskWithCancel(const QString &message, const QString &second) { return TqzClientUtils::AskWithCancel(message, second); }
bool AskWithExit(const QString &message, const QString &second) { return TqzClientUtils::AskWithExit(message, second); }
TqzDialogResult Choice(const QString &message, const QString &caption) { return TqzClientUtils::Choice(message, caption); }
QString GetErrorMessage(const QString &message) { return TqzClientUtils::GetErrorMessage(message); }
void ProcessServerError(const QString &message, QString &result) { TqzClientUtils::ProcessServerError(message, result); }
void BeginWait() { TqzClientUtils::BeginWait(); }
void EndWait() { TqzClientUtils::EndWait(); }
bool HasNonGB(const QString &text) { return TqzClientUtils::HasNonGB(text); }

void RunEventHandler(const std::function<void()> &handler)
{
    try {
        // An empty handler is reported like other failures, since calling it throws
        // std::bad_function_call. Exceptions not derived from std::exception pass through to the
        // caller.
        handler();
    } catch (const EqzAbort &) {
    } catch (const std::exception &failure) {
        cxHandleEventException(failure);
    }
}
