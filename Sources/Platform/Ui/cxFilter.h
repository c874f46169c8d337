#pragma once
// A view's filter: a tree of AND/OR groups of conditions on the fields of
// its rows, with a case option and an active flag. Its text form is the one
// the kit shows, one bracketed term per condition:
//
//     (NAME_ LIKE '%A%') AND ((QTY > 5) OR (MEMO = NULL))
//
// Operators are written = <> < <= > >= LIKE and NOT LIKE; a null value is
// written NULL ("= NULL" tests for null, "<> NULL" for a value); texts are
// quoted with '' for a quote; numbers are written as they are.

#include <QtCore/QList>
#include <QtCore/QRegularExpression>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <functional>
#include <memory>
#include <vector>

enum class TcxFilterOperatorKind { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual, Like, NotLike };
enum class TcxFilterBoolOperatorKind { And, Or };

class TcxFilterCriteriaItemList;

class TcxFilterCriteriaItem
{
public:
    TcxFilterCriteriaItem(const QString &fieldName, TcxFilterOperatorKind op, const QVariant &value);
    QString FieldName;
    TcxFilterOperatorKind Operator;
    QVariant Value;
    // The condition's bracketed term.
    QString FilterText() const;
    bool Matches(const QVariant &fieldValue, bool caseInsensitive) const;

private:
    mutable QRegularExpression m_like;
    mutable bool m_likeCaseInsensitive = false;
};

class TcxFilterCriteriaItemList
{
public:
    explicit TcxFilterCriteriaItemList(TcxFilterBoolOperatorKind kind = TcxFilterBoolOperatorKind::And) : BoolOperatorKind(kind) {}
    TcxFilterCriteriaItemList(const TcxFilterCriteriaItemList &) = delete;
    TcxFilterCriteriaItemList &operator=(const TcxFilterCriteriaItemList &) = delete;

    TcxFilterBoolOperatorKind BoolOperatorKind;
    // The new condition or group belongs to the list.
    TcxFilterCriteriaItem *AddItem(const QString &fieldName, TcxFilterOperatorKind op, const QVariant &value);
    TcxFilterCriteriaItemList *AddItemList(TcxFilterBoolOperatorKind kind);
    // Removes every condition of the field, in nested groups too; an
    // emptied group goes with them.
    void RemoveField(const QString &fieldName);
    void Clear();
    bool IsEmpty() const { return m_entries.empty(); }
    int Count() const { return int(m_entries.size()); }

    // The list's terms joined by AND or OR; nested groups in brackets.
    QString FilterText() const;
    bool Matches(const std::function<QVariant(const QString &fieldName)> &valueOf, bool caseInsensitive) const;

private:
    struct Entry
    {
        std::unique_ptr<TcxFilterCriteriaItem> item;
        std::unique_ptr<TcxFilterCriteriaItemList> list;
    };
    std::vector<Entry> m_entries;
};

class TcxDataFilterCriteria
{
public:
    TcxFilterCriteriaItemList Root;
    bool Active = false;
    bool CaseInsensitive = false;
    // Runs after a change made through the view (its rows are filtered
    // again); set by the view.
    std::function<void()> OnChanged;

    // The text form of the root; empty when there are no conditions.
    QString FilterText() const { return Root.FilterText(); }
    // Whether a row passes: always while inactive or empty.
    bool Passes(const std::function<QVariant(const QString &fieldName)> &valueOf) const;
    // Replaces the field's conditions by one (a null value with Equal or
    // NotEqual tests for a blank), makes the filter active and tells the
    // view.
    void SetFieldCondition(const QString &fieldName, TcxFilterOperatorKind op, const QVariant &value);
    void RemoveFieldConditions(const QString &fieldName);
    void Clear();
    void Changed();
};

// Orders two cell values: a blank first, numbers as numbers when both read
// as numbers, everything else as text.
int cxCompareValues(const QVariant &a, const QVariant &b, bool caseInsensitive = false);

// The operator as the text form writes it ("=", "NOT LIKE" ...).
QString cxFilterOperatorText(TcxFilterOperatorKind op);
