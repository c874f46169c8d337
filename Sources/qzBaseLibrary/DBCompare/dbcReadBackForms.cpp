/*
 * Rewrites texts of a target schema model that differ from the master's only in spelling, so that
 * a plain comparison of the two texts then finds them equal. MatchReadBackForms chooses the passes
 * for the dialect. A pass pairs a target object with the master's by key or by name, reduces both
 * texts to a common form and, when the forms agree, copies the master's text into the target. The
 * forms serve the test alone and are not stored, and the master is not written to. The pass for
 * MySQL unique keys goes further: it replaces index objects of the target by constraint objects.
 */
#include "dbcReadBackForms.h"

#include "dbcCheckCondition.h"
#include "dbcComp_Ctr.h"
#include "dbcComp_Dmn.h"
#include "dbcComp_Idx.h"
#include "dbcComp_Prc.h"
#include "dbcComp_Tbl.h"
#include "dbcComp_Trg.h"
#include "dbcComp_Viw.h"
#include "dbcCompObj.h"
#include "dbcCustomObjs.h"
#include "dbcViewQuery.h"

#include <QtCore/QRegularExpression>

#include <vector>

namespace {

bool SameName(const QString &A, const QString &B)
{
    return A.compare(B, Qt::CaseInsensitive) == 0;
}

// Compares by position, so the lists (a, b) and (b, a) are different; for index keys the order of
// the columns matters.
bool SameNames(const QStringList &A, const QStringList &B)
{
    if (A.size() != B.size())
        return false;
    for (qsizetype i = 0; i < A.size(); ++i)
        if (!SameName(A.at(i), B.at(i)))
            return false;
    return true;
}

// --- check conditions ---------------------------------------------------------

void MatchChecks(TCustomObjs &Master, TCustomObjs &Target, TNameFolding Folding)
{
    // A check of the master with its form, worked out once up front because it may be compared
    // with many checks of the target.
    struct Check
    {
        TCtrData *ctr;
        QString form;
    };
    std::vector<Check> master;
    ForEachObjOf<TCtrData>(&Master, okConstraints, [&](TCtrData *c) {
        if (c->CtType == ctCheck)
            master.push_back({c, CheckConditionForm(c->Body, Folding)});
    });
    // Remembers that a body has changed, so that the list is rekeyed once after the walk and not
    // in the middle of it.
    bool changed = false;
    ForEachObjOf<TCtrData>(&Target, okConstraints, [&](TCtrData *c) {
        if (c->CtType != ctCheck)
            return;
        QString form;
        for (const Check &m : master) {
            // Bodies already equal need no work. Unnamed checks all have the same empty name, so
            // several checks of one table can be candidates here, and the form decides which of
            // them matches.
            if (m.ctr->Body == c->Body || !SameName(m.ctr->TblName, c->TblName) || !SameName(m.ctr->ObjName, c->ObjName))
                continue;
            // The target's form is built only when the first candidate of the same table and name
            // turns up, then kept for the remaining candidates.
            if (form.isEmpty())
                form = CheckConditionForm(c->Body, Folding);
            if (form == m.form) {
                c->Body = m.ctr->Body;
                changed = true;
                return;
            }
        }
    });
    // An unnamed check is filed under its text.
    if (changed)
        Target.List(okConstraints).Rekey();
}

// --- MySQL defaults -----------------------------------------------------------

bool IsNumberType(TDBFieldType Type)
{
    switch (Type) {
    case iftTinyInt:
    case iftSmallInt:
    case iftMediumInt:
    case iftInteger:
    case iftBigInt:
    case iftReal:
    case iftFloat:
    case iftDouble:
    case iftDoublePrecision:
    case iftDecimal:
    case iftNumeric: return true;
    default: return false;
    }
}

// Takes off one outer pair of single quotes and leaves the inside untouched, which is enough for
// the numbers it is used on: '0.00' gives 0.00. The size test keeps a lone quote character from
// counting as both the opening and the closing one.
QString Unquoted(const QString &Text)
{
    if (Text.size() >= 2 && Text.startsWith(u'\'') && Text.endsWith(u'\''))
        return Text.mid(1, Text.size() - 2);
    return Text;
}

// MariaDB writes the current time stamp as a function call.
QString TimeStampSpelled(QString Default)
{
    // Only empty parentheses match, so current_timestamp(6) keeps its precision and stays
    // different from a plain CURRENT_TIMESTAMP.
    static const QRegularExpression call(QStringLiteral("\\bcurrent_timestamp\\s*\\(\\s*\\)"),
                                         QRegularExpression::CaseInsensitiveOption);
    return Default.replace(call, QStringLiteral("CURRENT_TIMESTAMP"));
}

// Tries three tests in turn: the trimmed texts without regard to case, the forms as expressions
// when either text has a parenthesis, and last the numeric values. The first that succeeds answers
// true.
bool SameDefault(const TFldData &Master, const TFldData &Target)
{
    const QString m = Master.DefaultValue.trimmed();
    const QString t = Target.DefaultValue.trimmed();
    // A missing default equals nothing here, so a default present on one side only remains a
    // difference.
    if (m.isEmpty() || t.isEmpty())
        return false;
    if (SameName(TimeStampSpelled(m), TimeStampSpelled(t)))
        return true;
    // An expression (MariaDB writes its own: concat('a','-') for
    // (concat('a', '-')), nextval(`s`) for nextval(s)).
    if ((m.contains(u'(') || t.contains(u'(')) &&
        CheckConditionForm(TimeStampSpelled(m), TNameFolding::CaseInsensitive) ==
            CheckConditionForm(TimeStampSpelled(t), TNameFolding::CaseInsensitive))
        return true;
    // Comparing by value needs the same numeric type on both sides. For a decimal column the
    // master's 0 and the target's '0.00' then both convert to 0 and count as equal.
    if (!IsNumberType(Master.FieldType) || Master.FieldType != Target.FieldType)
        return false;
    const QString a = Unquoted(m);
    const QString b = Unquoted(t);
    if (a == b)
        return true;
    bool okA = false;
    bool okB = false;
    const double x = a.toDouble(&okA);
    const double y = b.toDouble(&okB);
    return okA && okB && x == y;
}

// Each column of a target table with the master's column of its table and
// name.
template <typename F>
void ForEachColumnPair(TCustomObjs &Master, TCustomObjs &Target, F &&Fn)
{
    // Tables and columns that the master lacks are passed over, so Fn always gets a full pair:
    // first the target's column, which it may change, then the master's, which is const.
    ForEachObjOf<TTblData>(&Target, okTables, [&](TTblData *t) {
        auto m = dynamic_cast<TTblData *>(Master.FindObj(okTables, t->ObjKeyDef()));
        if (!m)
            return;
        for (const auto &f : t->Fields)
            if (const TFldData *mf = m->Fields.Find(f->ObjName))
                Fn(f.get(), mf);
    });
}

void MatchMySQLDefaults(TCustomObjs &Master, TCustomObjs &Target)
{
    ForEachColumnPair(Master, Target, [](TFldData *f, const TFldData *mf) {
        // SameDefault is asked only when the raw texts differ, so the costlier forms are not built
        // for columns that already agree.
        if (mf->DefaultValue != f->DefaultValue && SameDefault(*mf, *f))
            f->DefaultValue = mf->DefaultValue;
    });
}

// --- MySQL unique constraints -------------------------------------------------

QStringList ColumnNames(const TIdxData &Index)
{
    QStringList names;
    for (const auto &f : Index.Flds) {
        // A bare column name cannot express a key part that has a length or SortOrder 2. One such
        // part makes the whole answer empty, and an empty list does not match a constraint that
        // has columns.
        if (f->Length > 0 || f->SortOrder == 2)
            return {};
        names << f->ObjName;
    }
    return names;
}

// The plain unique index of Target that Unique is kept as, or none.
int UniqueIndexFor(const TCustomObjs &Master, const TCustomObjs &Target, const TCtrData &Unique)
{
    // The constraint's own name is sought first and IndexName only when that is empty. With
    // neither there is nothing to look for, and the answer is -1.
    const QString name = Unique.ObjName.isEmpty() ? Unique.IndexName : Unique.ObjName;
    if (name.isEmpty())
        return -1;
    const auto named = [&](const TDbObj *o) {
        auto x = dynamic_cast<const TIdxData *>(o);
        return x && SameName(x->ObjName, name) && SameName(x->TblName, Unique.TblName);
    };
    // If the master itself has an index of this name on the table, the target's index is the
    // counterpart of that one and must not be turned into a constraint.
    const TObjList &masterIndexes = Master.List(okIndexes);
    for (int i = 0; i < masterIndexes.Count(); ++i)
        if (named(masterIndexes.Object(i)))
            return -1;
    const TObjList &indexes = Target.List(okIndexes);
    for (int i = 0; i < indexes.Count(); ++i) {
        // The static cast relies on the okIndexes list holding nothing but TIdxData objects.
        auto x = static_cast<const TIdxData *>(indexes.Object(i));
        // Everything a unique constraint cannot carry rules the index out: full text, spatial, or
        // an expression body. The columns must also agree in order, so UNIQUE (a, b) does not take
        // an index on (b, a).
        if (named(x) && x->Unique && !x->FullText && !x->Spatial && x->Body.isEmpty()
            && SameNames(ColumnNames(*x), Unique.Fields))
            return i;
    }
    return -1;
}

// MySQL keeps a unique constraint as a unique index, so a model read from the server may hold an
// index where the master holds a constraint. Each such index is exchanged for a constraint, which
// can then be paired with the master's by key.
void MatchMySQLUniqueKeys(TCustomObjs &Master, TCustomObjs &Target)
{
    // The new constraints wait here until the walk is over. The index, by contrast, leaves the
    // target at once, so a second constraint cannot claim it.
    std::vector<TCtrData *> made;
    ForEachObjOf<TCtrData>(&Master, okConstraints, [&](TCtrData *c) {
        // A constraint the target already has under the same key needs no index turned into it.
        if (c->CtType != ctUnique || Target.FindObj(okConstraints, c->ObjKeyDef()))
            return;
        const int at = UniqueIndexFor(Master, Target, *c);
        if (at < 0)
            return;
        TObjList &indexes = Target.List(okIndexes);
        auto index = static_cast<TIdxData *>(indexes.Object(at));
        // The new object draws on both sides: the names come from the master's constraint, while
        // schema, table and columns come from the target's index.
        auto unique = new TCtrData(&Target);
        unique->SetCtType(ctUnique);
        unique->ObjName = c->ObjName;
        unique->IndexName = c->IndexName;
        unique->Schema = index->Schema;
        unique->SetTblName(index->TblName);
        unique->Fields = ColumnNames(*index);
        // The order matters: the dependencies are removed while the index still exists, then its
        // list entry, then the object itself. The position is still valid because nothing has
        // changed the list since UniqueIndexFor found it.
        Target.RemoveDepend(index);
        indexes.Remove(at);
        delete index;
        made.push_back(unique);
    });
    for (TCtrData *c : made)
        Target.AddObj(c, true);
}

// --- expressions ----------------------------------------------------------

bool SameExpression(const QString &Master, const QString &Target, TNameFolding Folding)
{
    // An empty text on either side answers false, so an expression that only one side has is never
    // taken for a difference in spelling.
    return !Master.isEmpty() && !Target.isEmpty() &&
           CheckConditionForm(Master, Folding) == CheckConditionForm(Target, Folding);
}

// The place of the parenthesis that closes the one at Open; -1 when none
// does.
qsizetype MatchingParenthesis(const QString &Text, qsizetype Open)
{
    // Parentheses inside '...', "..." or `...` do not count. In (a || ')') x with Open 0 the
    // quoted one at 7 is ignored and the answer is 9. A doubled quote closes the literal and opens
    // it again at once, so the state stays right.
    int depth = 0;
    QChar quote;
    for (qsizetype i = Open; i < Text.size(); ++i) {
        const QChar c = Text.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"' || c == u'`') {
            quote = c;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')' && --depth == 0) {
            // The decrement in the condition runs for every closing parenthesis outside quotes;
            // only the one that brings the depth back to 0 ends the search.
            return i;
        }
    }
    return -1;
}

// The keys of an expression index, "(" key {, key} ")", each in the form
// of its expression with its order.
QString IndexKeysForm(const QString &Body, TNameFolding Folding)
{
    // Works in two steps: the text inside the outer parentheses is cut into keys, then each key is
    // brought to its form. (lower(a), b DESC) is cut into lower(a) and b DESC, and the forms are
    // joined again with commas, so the order of the keys counts.
    QString inner = Body.trimmed();
    if (inner.startsWith(u'(') && inner.endsWith(u')'))
        inner = inner.mid(1, inner.size() - 2);
    QStringList keys;
    QString key;
    int depth = 0;
    QChar quote;
    for (const QChar c : inner) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"' || c == u'`') {
            quote = c;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            --depth;
        } else if (c == u',' && depth == 0) {
            // Only a comma outside quotes and nested parentheses parts two keys; the one in
            // coalesce(a, b) stands at depth 1 and stays in its key.
            keys << key;
            key.clear();
            continue;
        }
        key += c;
    }
    // No comma follows the last key, so it is added here.
    keys << key;
    // ASC is the default order and is dropped from the form, so b ASC and b come out alike; DESC
    // is cut off too, but put back after the form of the key.
    static const QRegularExpression order(QStringLiteral("\\s+(ASC|DESC)$"), QRegularExpression::CaseInsensitiveOption);
    QStringList forms;
    for (QString k : keys) {
        k = k.trimmed();
        // An expression in its parentheses, then the options both readers
        // write alike (collation, operator class, order, nulls).
        if (k.startsWith(u'(')) {
            // Only the part up to the matching parenthesis goes through the condition form; the
            // rest is compared as written, apart from trimming. (a + b) DESC gives the form of (a
            // + b) followed by DESC. If no parenthesis matches, the key is treated like any other
            // below.
            const qsizetype close = MatchingParenthesis(k, 0);
            if (close > 0) {
                forms << CheckConditionForm(k.left(close + 1), Folding) + u' ' + k.mid(close + 1).trimmed();
                continue;
            }
        }
        const QRegularExpressionMatch m = order.match(k);
        const bool descending = m.hasMatch() && m.captured(1).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
        if (m.hasMatch())
            k.truncate(m.capturedStart());
        forms << CheckConditionForm(k, Folding) + (descending ? QStringLiteral(" DESC") : QString());
    }
    return forms.join(u',');
}

// Generated column expressions (and, with Defaults, column defaults) and
// the keys and conditions of expression and partial indexes, which the
// server keeps in its own words: a target text of the master's form takes
// the master's text.
void MatchExpressions(TCustomObjs &Master, TCustomObjs &Target, bool Defaults, TNameFolding Folding)
{
    ForEachColumnPair(Master, Target, [&](TFldData *f, const TFldData *mf) {
        if (mf->GeneratedExpr != f->GeneratedExpr && SameExpression(mf->GeneratedExpr, f->GeneratedExpr, Folding))
            f->GeneratedExpr = mf->GeneratedExpr;
        // MySQL passes Defaults as false because MatchMySQLDefaults has rules of its own for them;
        // PostgreSQL and Oracle pass true.
        if (Defaults && mf->DefaultValue != f->DefaultValue && SameExpression(mf->DefaultValue, f->DefaultValue, Folding))
            f->DefaultValue = mf->DefaultValue;
    });
    // PostgreSQL domains: each check a line "CONSTRAINT name CHECK (...)",
    // and the default.
    ForEachObjOf<TDmnData>(&Target, okDomains, [&](TDmnData *d) {
        auto m = dynamic_cast<TDmnData *>(Master.FindObj(okDomains, d->ObjKeyDef()));
        // Domains, and the function parameters further down, are looked at only when defaults are
        // to be matched.
        if (!m || !Defaults)
            return;
        TFldData *type = d->TypeColumn();
        const TFldData *masterType = m->TypeColumn();
        if (type->Check != masterType->Check) {
            // Each target line is sought among all lines of the master, so a check is found
            // wherever it stands. The target's lines keep their own order.
            const QStringList masterLines = masterType->Check.split(CRLF, Qt::SkipEmptyParts);
            QStringList lines = type->Check.split(CRLF, Qt::SkipEmptyParts);
            for (QString &line : lines) {
                const qsizetype at = line.indexOf(QLatin1String(" CHECK "));
                for (const QString &ml : masterLines) {
                    const qsizetype mat = ml.indexOf(QLatin1String(" CHECK "));
                    // The text before " CHECK ", which carries the name, must be exactly equal,
                    // and only the condition is compared by form. The 7 is the length of " CHECK
                    // ": in CONSTRAINT c CHECK (x > 0) it is found at 12, so the condition starts
                    // at 19.
                    if (at > 0 && mat == at && ml.left(mat) == line.left(at) &&
                        SameExpression(ml.mid(mat + 7), line.mid(at + 7), Folding))
                        line = ml;
                }
            }
            // Empty lines were skipped when splitting, so the text is rebuilt with one line break
            // between checks and none at the end.
            type->Check = lines.join(CRLF);
        }
        if (masterType->DefaultValue != type->DefaultValue && SameExpression(masterType->DefaultValue, type->DefaultValue, Folding))
            type->DefaultValue = masterType->DefaultValue;
    });
    // Parameter defaults of functions (PostgreSQL: 'z'::text for 'z').
    ForEachObjOf<TPrcData>(&Target, okProcedures, [&](TPrcData *p) {
        auto m = dynamic_cast<TPrcData *>(Master.FindObj(okProcedures, p->ObjKeyDef()));
        // Parameters are paired by position, not by name, so both lists must have the same length;
        // this also keeps the index valid for the master's list.
        if (!m || !Defaults || m->InParams.Count() != p->InParams.Count())
            return;
        for (int i = 0; i < p->InParams.Count(); ++i) {
            TFldData *f = p->InParams.At(i);
            const TFldData *mf = m->InParams.At(i);
            if (mf->DefaultValue != f->DefaultValue && SameExpression(mf->DefaultValue, f->DefaultValue, Folding))
                f->DefaultValue = mf->DefaultValue;
        }
    });
    ForEachObjOf<TIdxData>(&Target, okIndexes, [&](TIdxData *x) {
        auto m = dynamic_cast<TIdxData *>(Master.FindObj(okIndexes, x->ObjKeyDef()));
        if (!m)
            return;
        // A body on one side only is left as a difference. Bodies are compared key by key, because
        // they may hold several keys with orders, whereas the condition below is a single
        // expression.
        if (m->Body != x->Body && !m->Body.isEmpty() && !x->Body.isEmpty() &&
            IndexKeysForm(m->Body, Folding) == IndexKeysForm(x->Body, Folding))
            x->Body = m->Body;
        if (m->Where != x->Where && SameExpression(m->Where, x->Where, Folding))
            x->Where = m->Where;
    });
}

// --- views and triggers -----------------------------------------------------

// The columns of a side's table or view, found by the name as written or
// as the server folds it.
TViewColumnsLookup ColumnsOf(const TCustomObjs &Side)
{
    // The lookup keeps a reference to Side, so the model must outlive it.
    return [&Side](const QString &Name) {
        QStringList out;
        // The spellings are tried in this order and the first hit wins, with tables before views
        // for each: Orders is sought as Orders, orders, then ORDERS. A name found in none of them
        // gives an empty list.
        for (const QString &n : {Name, Name.toLower(), Name.toUpper()}) {
            if (auto t = dynamic_cast<TTblData *>(Side.FindObj(okTables, n))) {
                for (const auto &f : t->Fields)
                    out << f->ObjName;
                return out;
            }
            if (auto v = dynamic_cast<TViwData *>(Side.FindObj(okViews, n))) {
                for (const auto &f : v->Flds)
                    out << f->ObjName;
                return out;
            }
        }
        return out;
    };
}

QStringList ViewColumnNames(const TViwData &View)
{
    QStringList names;
    for (const auto &f : View.Flds)
        names << f->ObjName;
    return names;
}

// A target view whose query has the form of the master's (each with the
// columns of its own side's tables and its own column list) takes the
// master's text and column list: the server shows names given in a column
// list as the query's aliases, and PostgreSQL lists every column of a view.
void MatchViews(TCustomObjs &Master, TCustomObjs &Target, TNameFolding Folding)
{
    // Each side resolves names in its own model, because a table may have different columns in the
    // master and in the target.
    const TViewColumnsLookup masterColumns = ColumnsOf(Master), targetColumns = ColumnsOf(Target);
    ForEachObjOf<TViwData>(&Target, okViews, [&](TViwData *v) {
        auto m = dynamic_cast<TViwData *>(Master.FindObj(okViews, v->ObjKeyDef()));
        if (!m || m->Body.trimmed().isEmpty() || v->Body.trimmed().isEmpty())
            return;
        const QStringList masterNames = ViewColumnNames(*m), targetNames = ViewColumnNames(*v);
        // Views with the same text skip the costly forms but still go on, since their column lists
        // may differ.
        if (m->Body != v->Body &&
            ViewQueryForm(m->Body, m->Schema, Folding, masterColumns, masterNames) !=
                ViewQueryForm(v->Body, v->Schema, Folding, targetColumns, targetNames))
            return;
        v->Body = m->Body;
        if (masterNames != targetNames) {
            // The target's columns are rebuilt from the master's names alone. If the master gives
            // no column list and the target lists a and b, the target ends up with none as well.
            v->Flds.Clear();
            for (const QString &name : masterNames)
                v->AddField(name);
        }
    });
}

// PostgreSQL triggers: the condition and the call of the trigger function
// as the server writes them (EXECUTE FUNCTION for EXECUTE PROCEDURE).
void MatchPGTriggers(TCustomObjs &Master, TCustomObjs &Target)
{
    const auto callForm = [](QString Text) {
        // Anchored to the start, so only the leading words of the call are changed; EXECUTE
        // PROCEDURE f() and EXECUTE FUNCTION f() then have the same form. Text is a copy, so the
        // trigger keeps its own body.
        static const QRegularExpression procedure(QStringLiteral("^\\s*EXECUTE\\s+PROCEDURE\\b"),
                                                  QRegularExpression::CaseInsensitiveOption);
        Text.replace(procedure, QStringLiteral("EXECUTE FUNCTION"));
        return StatementSymbolsForm(Text, TNameFolding::Lower);
    };
    ForEachObjOf<TTrgData>(&Target, okTriggers, [&](TTrgData *t) {
        auto m = dynamic_cast<TTrgData *>(Master.FindObj(okTriggers, t->ObjKeyDef()));
        if (!m)
            return;
        if (m->Body != t->Body && !m->Body.isEmpty() && !t->Body.isEmpty() && callForm(m->Body) == callForm(t->Body))
            t->Body = m->Body;
        // The condition is matched independently of the call, so one can be taken over while the
        // other stays a difference.
        if (m->WhenCond != t->WhenCond && SameExpression(m->WhenCond, t->WhenCond, TNameFolding::Lower))
            t->WhenCond = m->WhenCond;
    });
}

// PostgreSQL partitions: a partitioning and a bound as the server writes
// them (its keywords' case, its spacing).
void MatchPGPartitions(TCustomObjs &Master, TCustomObjs &Target)
{
    // Both texts must be present: a table that is partitioned on one side only keeps its
    // difference.
    const auto same = [](const QString &A, const QString &B) {
        return !A.isEmpty() && !B.isEmpty() &&
               StatementSymbolsForm(A, TNameFolding::Lower) == StatementSymbolsForm(B, TNameFolding::Lower);
    };
    ForEachObjOf<TTblData>(&Target, okTables, [&](TTblData *t) {
        auto m = dynamic_cast<TTblData *>(Master.FindObj(okTables, t->ObjKeyDef()));
        if (!m)
            return;
        if (m->PartitionBy != t->PartitionBy && same(m->PartitionBy, t->PartitionBy))
            t->PartitionBy = m->PartitionBy;
        // Tested apart from PartitionBy because a PostgreSQL partition can itself be partitioned,
        // so one table may have both texts.
        if (m->PartitionBound != t->PartitionBound && same(m->PartitionBound, t->PartitionBound))
            t->PartitionBound = m->PartitionBound;
    });
}

// MySQL/MariaDB partitions: the method's expression and each partition's
// values as the server writes them (names in back quotes, its spacing).
void MatchMySQLPartitions(TCustomObjs &Master, TCustomObjs &Target)
{
    const auto form = [](const QString &Text) { return StatementSymbolsForm(Text, TNameFolding::CaseInsensitive); };
    ForEachObjOf<TTblData>(&Target, okTables, [&](TTblData *t) {
        auto m = dynamic_cast<TTblData *>(Master.FindObj(okTables, t->ObjKeyDef()));
        if (!m || m->PartitionBy.isEmpty() || t->PartitionBy.isEmpty())
            return;
        if (m->PartitionBy != t->PartitionBy && form(m->PartitionBy) == form(t->PartitionBy))
            t->PartitionBy = m->PartitionBy;
        // Partitions are paired by position, so lists of different lengths are left alone. A pair
        // that does not match does not stop the others from being taken over.
        if (m->PartitionList.size() == t->PartitionList.size())
            for (qsizetype i = 0; i < m->PartitionList.size(); ++i)
                if (m->PartitionList.at(i) != t->PartitionList.at(i) &&
                    form(m->PartitionList.at(i)) == form(t->PartitionList.at(i)))
                    t->PartitionList[i] = m->PartitionList.at(i);
    });
}

// MySQL/MariaDB routines and triggers: the server gives back the text as
// written behind a header of its own (names quoted, a routine's
// characteristics on lines of their own, the result type with its display
// width: RETURNS int(11) for RETURNS INT).
QString MySQLRoutineForm(QString Text)
{
    static const QRegularExpression width(
        QStringLiteral("\\b(TINYINT|SMALLINT|MEDIUMINT|BIGINT|INTEGER|INT)\\s*\\(\\s*\\d+\\s*\\)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression integer(QStringLiteral("\\bINTEGER\\b"), QRegularExpression::CaseInsensitiveOption);
    // The width goes first, then the long type name is shortened, so INTEGER(11) becomes INTEGER
    // and then INT. Both replacements run over the whole text, declarations in the body included,
    // and on both sides alike. Text is a copy, so the stored body is not changed.
    Text.replace(width, QStringLiteral("\\1"));
    Text.replace(integer, QStringLiteral("INT"));
    return StatementSymbolsForm(Text, TNameFolding::CaseInsensitive);
}

void MatchMySQLRoutines(TCustomObjs &Master, TCustomObjs &Target)
{
    // Takes the base type so that it serves routines and triggers alike; m is null when the master
    // has no object under the key.
    const auto match = [](TDbObj *m, TDbObj *t) {
        if (m && m->Body != t->Body && !m->Body.isEmpty() && !t->Body.isEmpty() &&
            MySQLRoutineForm(m->Body) == MySQLRoutineForm(t->Body))
            t->Body = m->Body;
    };
    ForEachObjOf<TPrcData>(&Target, okProcedures,
                           [&](TPrcData *t) { match(Master.FindObj(okProcedures, t->ObjKeyDef()), t); });
    ForEachObjOf<TTrgData>(&Target, okTriggers,
                           [&](TTrgData *t) { match(Master.FindObj(okTriggers, t->ObjKeyDef()), t); });
}

} // namespace

void MatchReadBackForms(TCustomObjs &Master, TCustomObjs &Target)
{
    // The forms follow the rules of one dialect, so for models of different dialects nothing is
    // matched and the target stays as it is.
    if (Master.DatabaseType != Target.DatabaseType)
        return;
    // The folding follows how the server treats unquoted names: PostgreSQL folds them to lower
    // case, Oracle to upper case, and the MySQL passes compare without regard to case. Dialects
    // without a case here leave the target unchanged.
    switch (Target.DatabaseType) {
    case dbMySQL:
        MatchMySQLPartitions(Master, Target);
        MatchMySQLUniqueKeys(Master, Target);
        MatchMySQLDefaults(Master, Target);
        MatchChecks(Master, Target, TNameFolding::CaseInsensitive);
        MatchExpressions(Master, Target, false, TNameFolding::CaseInsensitive);
        MatchViews(Master, Target, TNameFolding::CaseInsensitive);
        MatchMySQLRoutines(Master, Target);
        break;
    case dbPostgreSQL:
        MatchPGPartitions(Master, Target);
        MatchChecks(Master, Target, TNameFolding::Lower);
        MatchExpressions(Master, Target, true, TNameFolding::Lower);
        MatchViews(Master, Target, TNameFolding::Lower);
        MatchPGTriggers(Master, Target);
        break;
    case dbOracle: MatchExpressions(Master, Target, true, TNameFolding::Upper); break;
    default: break;
    }
}
