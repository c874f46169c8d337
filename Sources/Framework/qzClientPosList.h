#pragma once
// The client's copy of the server's online point-of-sale terminals of the
// profile: loaded at every login, kept current by the terminal notices.

#include "qzOnlinePos.h"

class TqzClientPosList : public TqzPosList
{
public:
    // The process's list, made on first use.
    static TqzClientPosList *GetInstance();

    // The server's list (qzRetailService.GetOnlinePosList) replaces this
    // one. Remote errors propagate and leave the list as it was; so does an
    // answer that is not a terminal list, which is logged.
    void InitRegisteredPosList();
    // The terminals of that list text replace these; false (logged, the
    // list unchanged) when the text is not a terminal list.
    bool TakeXML(const QString &xml);
};

TqzClientPosList *ClientPosList();
