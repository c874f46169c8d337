#pragma once
// What the client's forms and utilities read of the parts that start the
// client: its settings, the current user's permits, the host's images and
// styles, the lookup tables. The client program fills these when it has
// logged in; until then (and in tests) they hold the defaults below.

#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QIcon>

#include <functional>

class TDADataTable;
class TcxStyleRepository;
class TcxEditRepository;

struct TqzClientHooks
{
    // Settings of the client and of the profile.
    QString MoneyFormat = QStringLiteral("0.00");
    QString PriceFormat = QStringLiteral("0.00");
    QString QtyFormat = QStringLiteral("0.00");
    int LookAndFeel = 2;
    bool CanShowLineNumber = true;
    int GridRowHeight = 17;
    QColor FocusedEditColor = QColor(0xE1, 0xE8, 0xFF);

    // The caption the main window shows (empty: the application's name).
    std::function<QString()> MainCaption;
    // The current user may see costs; the current user is the administrator.
    std::function<bool()> ViewCost;
    std::function<bool()> IsAdministrator;
    // The lookup table of that name, or nullptr.
    std::function<TDADataTable *(const QString &name)> LookupTable;
    // The host's small images, by index.
    QList<QIcon> SmallImages;

    // The colour styles "ColEven", "ColOdd", "ColSelected" and the spin
    // items of the framework (made on first use).
    TcxStyleRepository *Styles();
    TcxEditRepository *EditStyles();
};

// The process-wide hooks.
TqzClientHooks &ClientHooks();
