#include "TROEventWriter.h"

#include "TROBinMessage.h"
#include "TROInMemoryEventRepository.h"

TROEventWriter::TROEventWriter(TROInMemoryEventRepository &repository) : fRepository(repository) {}

TROEventWriter::~TROEventWriter() = default;

void TROEventWriter::StoreEvent(const QUuid &sender, TROBinMessage &message)
{
    message.SetClientID(sender);
    fRepository.StoreEventData(sender, message.Finalize(), fExcludeSender, fExcludeSessionList,
                               fSessionList.join(QLatin1Char(',')));
}
