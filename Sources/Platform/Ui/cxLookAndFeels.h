#pragma once
// The kit's look and feel: one of four kinds, and whether the desktop's own
// style draws the control instead.

// Horizontal alignment of a column's cells or an edit's text.
enum class TcxAlignmentHorz { Left, Center, Right };

enum TcxLookAndFeelKind { lfFlat = 0, lfStandard = 1, lfUltraFlat = 2, lfOffice11 = 3 };

struct TcxLookAndFeel
{
    TcxLookAndFeelKind Kind = lfStandard;
    bool NativeStyle = true;
};

#include <QtCore/QObject>

// The direct child of that class and name (letter case ignored), or
// nullptr: how the kit's repositories and managers find their items.
template <class T>
T *cxChildByName(const QObject *owner, const QString &name)
{
    for (T *child : owner->findChildren<T *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return child;
    }
    return nullptr;
}

// The tag of a component (0 when it has none): a number its form gives it
// to pick it out, kept as the dynamic property "Tag".
int cxTag(const QObject *component);
void cxSetTag(QObject *component, int tag);

// The kind of an ordinal from a setting; out of range gives lfStandard.
TcxLookAndFeelKind cxLookAndFeelKind(int ordinal);
