#pragma once
// Keeps the client's base-information caches and lookup lists current when
// the server says a kind of base information changed: a partner by id, the
// goods, a record deleted or a whole list changed.

#include "qzClientMessageBroker.h"

class TqzBaseInfoChangeListener : public TqzClientEventListener
{
    Q_OBJECT
public:
    explicit TqzBaseInfoChangeListener(TqzClientMessageBroker *broker) : TqzClientEventListener(broker) {}

    void Execute(TqzMessageObject *message) override;
    TqzMessageTypeSet GetMessageTypes() override { return {mtBaseInfoChanged}; }
    bool AutoFree() override { return true; }

    // Reads that one partner again into the partner selector's cache, or
    // the partner list when there is no partner selector.
    void RefreshPartner(qint64 partnerId);
};
