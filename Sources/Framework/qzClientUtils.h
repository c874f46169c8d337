#pragma once
// The small utilities every client form and action uses: the standard
// message and question boxes, cleaning server error texts, the wait
// cursor, tests on texts, the cost-view permit by bill type, and the
// routines that give every form and control one look.
//
// The class methods have free routines of the same names beside them.

#include "qzTypes.h"
#include "qzUtils.h"
#include "qzAutoFree.h"

#include "cxLookAndFeels.h"

#include <QtCore/QRect>
#include <QtGui/QColor>

#include <exception>
#include <functional>
#include <initializer_list>

class QImage;
class QObject;
class QWidget;
class TcxCustomEdit;
class TcxDateEdit;
class TcxGridDBColumn;
class TcxGridDBTableView;
class TdxBarManager;
class TdxLayoutItem;

class TqzClientUtils : public TqzUtils
{
public:
    // Message and question boxes (the system's message dialog).
    static void ShowTip(const QString &message);
    // The message formatted: each "%s", "%d" or "%f" takes the next
    // argument as text, "%%" is "%".
    static void ShowTip(const QString &format, const QVariantList &args);
    static void ShowWarn(const QString &message);
    // True when OK was pressed; the second text is not shown.
    static bool AskWithCancel(const QString &message, const QString &second = QString());
    static bool AskWithExit(const QString &message, const QString &second = QString());
    // pdrYes, pdrNo, pdrCancel or pdrNone (closed).
    static TqzDialogResult Choice(const QString &message, const QString &caption);
    static bool ChoiceYesNo(const QString &message, const QString &caption);

    // The prefix the server's failures arrive with.
    static QString ServerErrorPrefix() { return QStringLiteral("An exception was raised on the server:"); }
    // The text without the first occurrence of the prefix.
    static QString GetErrorMessage(const QString &message);
    static void ProcessServerError(const QString &message, QString &result);
    static void ShowException(const QString &message, const std::exception *exception) {}

    // The hour-glass until EndWait; calls do not nest.
    static void BeginWait();
    static void EndWait();

    // True when the text (in GBK bytes) has a two-byte character outside
    // GB2312.
    static bool HasNonGB(const QString &text);
    static bool HasNonGB(const QByteArray &gbkBytes);
    // True when the text (in GBK bytes) has a two-byte character.
    static bool HasMultiByteChar(const QString &text);
    static bool HasNil(std::initializer_list<const void *> objects);
    static bool AllIsNil(std::initializer_list<const void *> objects);
    static QString GetPYCode(const QString &text) { return TqzUtils::GetPYCode(text); }
    static int GetIntId();
    static QString GetWinTempPath();

    // Whether the current user may see costs of a bill type: always, but
    // for the bill types that show costs, where the cost-view permit is
    // needed (or, by code, the administrator).
    static bool HasCostPermitByBillType(const QString &billTypeCode);
    static bool HasCostPermitByBillTypeName(const QString &billTypeName);

    // The form's first layout item whose name, or whose control's name, is
    // the name (letter case ignored). Raises EqzError naming it when there
    // is none.
    static TdxLayoutItem *FindLayOutItem(QObject *form, const QString &name);
    // Captions the form's extension-property items (ExtPropItem1…4, grid
    // columns clExtProp1…4) from the lookup table "BASEINFOEXPPROPERTIES".
    static void RefreshExpProperties(QObject *form, TqzBaseInfoType baseInfoType);
    // The first and last day of the current month.
    static void PrepareDateEdit(TcxDateEdit *startEdit, TcxDateEdit *endEdit);
    // Gives one component the client's look.
    static void SetControlStyle(QObject *component, TcxLookAndFeelKind lookAndFeel);
    static void LockBarUpdate(TdxBarManager *barManager);
    static void UnlockBarUpdate(TdxBarManager *barManager);
    // A shadow depth pixels wide along the bottom and right of the
    // rectangle, blended toward the colour.
    static void DrawDropShadow(QImage &canvas, const QRect &rect, int depth, const QColor &color);

    // The handlers SetControlStyle installs.
    static void DoInitBlobPopUp(TcxCustomEdit *edit);
    static void OnGetGridCellHint(TcxGridDBTableView *view, TcxGridDBColumn *column, int row, QString &hint,
                                  QRect &rect, bool &multiLine);
    static void SetIndicatorWidth(TcxGridDBTableView *view);
    static QString DrawLineNumber(int row);

    // Stores a line in the system log on the server.
    static void SaveSysLog(const QString &text);
};

// A guard that frees the object when its last copy goes.
struct TqzAutoFreeObject
{
    template <class T>
    static IqzAutoFree Create(T *object)
    {
        return AutoFree(object);
    }
};

// The one shared instance.
TqzClientUtils &ClientUtils();

void ShowTip(const QString &message);
void ShowTip(const QString &format, const QVariantList &args);
void ShowWarn(const QString &message);
bool AskWithCancel(const QString &message, const QString &second = QString());
bool AskWithExit(const QString &message, const QString &second = QString());
TqzDialogResult Choice(const QString &message, const QString &caption);
QString GetErrorMessage(const QString &message);
void ProcessServerError(const QString &message, QString &result);
void BeginWait();
void EndWait();
bool HasNonGB(const QString &text);

// Runs a form's event handler as the event loop would: the silent abort
// ends it quietly, any other failure is reported by the kit's handler of
// event exceptions (a message box in the client) and the form stays.
void RunEventHandler(const std::function<void()> &handler);
