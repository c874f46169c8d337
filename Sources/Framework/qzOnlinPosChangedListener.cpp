#include "qzOnlinPosChangedListener.h"

#include "qzOnlinePos.h"

// A terminal that comes on line replaces what the list knew of it: the user
// in the notice is the one who holds the terminal now. Notices name no
// session (the server keeps them to itself).
void TqzOnlinePosChangeListener::Execute(TqzMessageObject *message)
{
    const auto *notice = qobject_cast<TqzPosChangedMessageObject *>(message);
    if (!notice || !m_posList)
        return;
    switch (notice->PosChangeType()) {
    case pctLeave:
        m_posList->RemovePos(notice->PosId());
        break;
    case pctEnter: {
        auto entry = std::make_unique<TqzOnlinePos>();
        entry->SetPosId(notice->PosId());
        entry->SetUserId(notice->UserId());
        entry->SetUserCode(notice->UserCode());
        entry->SetUserName(notice->UserName());
        m_posList->AddPos(entry, true);
        break;
    }
    }
}
