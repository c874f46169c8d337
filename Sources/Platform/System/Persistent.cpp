#include "Persistent.h"

EConvertError::EConvertError(const QString &message) : m_message(message), m_utf8(message.toUtf8()) {}

void TPersistent::Assign(const TPersistent *Source)
{
    // The source knows its own fields: let it try to copy itself here.
    if (Source)
        Source->AssignTo(this);
    else
        AssignError(nullptr);
}

void TPersistent::AssignTo(TPersistent *Dest) const
{
    // Reached when neither class knows the other: the error names the
    // source first and the destination second.
    if (!Dest)
        throw EConvertError(QStringLiteral("Cannot assign a %1 to a nil")
                                .arg(QString::fromLatin1(metaObject()->className())));
    Dest->AssignError(this);
}

void TPersistent::AssignError(const TPersistent *Source) const
{
    const QString sourceName = Source ? QString::fromLatin1(Source->metaObject()->className())
                                      : QStringLiteral("nil");
    throw EConvertError(QStringLiteral("Cannot assign a %1 to a %2")
                            .arg(sourceName, QString::fromLatin1(metaObject()->className())));
}
