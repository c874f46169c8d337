#include "qzOnlinPosChangedListener.h"

#include "qzOnlinePos.h"

// A terminal that comes on line replaces what the list knew of it: the
// session in the header is the one that holds the terminal now.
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
        entry->SetSessionId(notice->Header()->SourceId());
        m_posList->AddPos(entry, true);
        break;
    }
    }
}
