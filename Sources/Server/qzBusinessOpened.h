#pragma once
// Whether a shop's business is opened ("BusinessOpened" of its DB config
// is 1): its books have started, and their opening amounts (the accounts',
// the partners', the logistics companies', the opening stock) stay as the
// opening left them.

#include <QtCore/QtGlobal>

class TIBCConnection;

bool businessOpened(TIBCConnection &connection, qint64 shopId);
