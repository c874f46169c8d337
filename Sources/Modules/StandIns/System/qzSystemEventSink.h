#pragma once
// Receives the message service's SendMessageSink events and passes each
// message text to the framework's event sink.

#include "qzServerCoreLib_Intf.h"

class TqzSystemEventSink : public ISendMessageSink
{
public:
    // Nothing when the framework has no event sink yet.
    void NotifyMessage(const QString &AMessageXMLString) override;
};
