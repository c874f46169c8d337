#pragma once
// Reloads the profile's settings when a client changed them.

#include "qzClientMessageBroker.h"

class TqzSysConfigChangeListener : public TqzClientEventListener
{
    Q_OBJECT
public:
    explicit TqzSysConfigChangeListener(TqzClientMessageBroker *broker) : TqzClientEventListener(broker) {}

    void Execute(TqzMessageObject *message) override;
    TqzMessageTypeSet GetMessageTypes() override { return {mtSysConfigChanged}; }
};
