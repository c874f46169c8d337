#include "TROEventWriter.h"

#include "TROBinMessage.h"
#include "TROInMemoryEventRepository.h"

TROEventWriter::TROEventWriter(TROInMemoryEventRepository &repository) : fRepository(repository) {}

TROEventWriter::~TROEventWriter() = default;

// The event goes to many sessions: its header carries no client id (the
// nil GUID), so that no receiver learns the sender's session id. The
// sender is used only to leave its own session out.
void TROEventWriter::StoreEvent(const QUuid &sender, TROBinMessage &message)
{
    message.SetClientID(QUuid());
    fRepository.StoreEventData(sender, message.Finalize(), fExcludeSender, fExcludeSessionList,
                               fSessionList.join(QLatin1Char(',')));
}
