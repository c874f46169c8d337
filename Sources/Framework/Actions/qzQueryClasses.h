#pragma once
// The condition list a query sends to the server. A query form maps its
// editors (and fixed values, value functions and free condition texts) to
// named query parameters; when the query runs, the list is built from what
// the editors hold at that moment, in the order of registration, as the
// wire array "AParamList" of ExecuteQuery and ExecuteQueryBySP.
//
//     params.AddBetweenMap("Y_BILLDATE", edBegin, edEnd);   // two date editors
//     params.AddParamMap("Y_PARTNER_ID", pcEqual, edPartner, false);
//     params.AddTextCondition(edFilter->Text());            // sent as written
//     auto list = params.BuildParamList();
//
// The server skips the empty elements at the end (one per registered item
// that had nothing to send).

#include "qzTypes.h"

#include <QtCore/QDateTime>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <functional>
#include <memory>
#include <vector>

class TcxCustomEdit;
class qzQueryParamList;

enum TqzParamGetType { pgtNormal, pgtBetween, pgtMethod, pgtValue };

using TqzGetParamValue = std::function<QVariant()>;

// One mapping of the list.
class TqzQueryParamItem
{
public:
    TqzParamGetType GetType = pgtNormal;
    QString ParamName;
    QVariant Value;
    TqzCondition Condition = pcEqual;
    TqzGetParamValue OnGetValue;
    // pgtNormal: the editor's value plus 1 (a date becomes the next day).
    bool AddOne = false;
    QString TextCondition;
    // The value editor (pgtNormal) or the begin editor (pgtBetween).
    QPointer<TcxCustomEdit> Editor;
    // The end editor (pgtBetween).
    QPointer<TcxCustomEdit> Editor2;
    // Begin and end of a begin–end item.
    QVariant Value1;
    QVariant Value2;

    // Whether the item gives an element of the list now.
    bool ProducesElement() const;
};

class TqzQueryParamObject
{
public:
    TqzQueryParamObject();
    ~TqzQueryParamObject();
    TqzQueryParamObject(const TqzQueryParamObject &) = delete;
    TqzQueryParamObject &operator=(const TqzQueryParamObject &) = delete;

    // The field compared with the editor's value.
    void AddParamMap(const QString &paramName, TqzCondition condition, TcxCustomEdit *editor, bool addOne);
    // The field compared with what the function answers when the list is
    // built.
    void AddParamMap(const QString &paramName, TqzCondition condition, TqzGetParamValue getValue);
    // The field compared with a fixed value.
    void AddParamMap(const QString &paramName, TqzCondition condition, const QVariant &value);
    // From the begin editor's value up to the end editor's. Two date
    // editors give their dates of this moment, and the range ends before
    // the day after the end date.
    void AddBetweenMap(const QString &paramName, TcxCustomEdit *editor1, TcxCustomEdit *editor2);
    void AddBetweenMap(const QString &paramName, const QDateTime &begin, const QDateTime &end);
    // A condition text the server adds as it is written; an empty text
    // sends an element the server skips.
    void AddTextCondition(const QString &text);

    int GetParamCount() const { return int(m_items.size()); }
    const TqzQueryParamItem &Item(int index) const { return *m_items.at(size_t(index)); }
    void Clear();

    // Asks the system service for an array of one empty element per item
    // ("GetQueryParamObject") and fills it, from the first element on, with
    // the items that have something to send; the caller owns the answer.
    // A failing call raises the server's error.
    std::unique_ptr<qzQueryParamList> BuildParamList();

private:
    TqzQueryParamItem &append(TqzParamGetType type, const QString &paramName, TqzCondition condition);

    std::vector<std::unique_ptr<TqzQueryParamItem>> m_items;
};
