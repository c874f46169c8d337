#pragma once
// The online point-of-sale terminals of each profile: one list per profile
// name (without regard to case), shared by all sessions of the profile and
// made empty at its first use. Entries live until the process ends; a
// session's terminal leaves the list when the session goes. The list knows
// which session holds each terminal; what clients get of it does not say.

#include "qzOnlinePos.h"

#include <QtCore/QString>

class TqzServerOnlinePosList : public TqzPosList
{
public:
    explicit TqzServerOnlinePosList(const QString &profileName) : m_profileName(profileName) {}

    const QString &ProfileName() const { return m_profileName; }
    // The list as clients get it: each entry without the session that holds
    // the terminal (a session id is a secret of its client).
    QString ClientXML() const;

private:
    QString m_profileName;
};

// The profile's list, made empty on first use for any name.
TqzServerOnlinePosList &PosList(const QString &profileName);
