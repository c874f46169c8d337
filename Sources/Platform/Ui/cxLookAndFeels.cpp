/*
 * Converts a setting's ordinal to a kind, and keeps a component's tag as a dynamic property.
 */
#include "cxLookAndFeels.h"

#include <QtCore/QObject>
#include <QtCore/QVariant>

TcxLookAndFeelKind cxLookAndFeelKind(int ordinal)
{
    return ordinal >= lfFlat && ordinal <= lfOffice11 ? TcxLookAndFeelKind(ordinal) : lfStandard;
}

int cxTag(const QObject *component)
{
    return component ? component->property("Tag").toInt() : 0;
}

void cxSetTag(QObject *component, int tag)
{
    // The component must not be null here, while cxTag accepts null.
    component->setProperty("Tag", tag);
}
