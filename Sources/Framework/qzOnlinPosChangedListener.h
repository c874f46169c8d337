#pragma once
// Keeps the client's list of online point-of-sale terminals current as
// terminals come on line and go.

#include "qzClientMessageBroker.h"

class TqzPosList;

class TqzOnlinePosChangeListener : public TqzClientEventListener
{
    Q_OBJECT
public:
    // The list it keeps (borrowed; nothing is kept while there is none).
    explicit TqzOnlinePosChangeListener(TqzClientMessageBroker *broker, TqzPosList *posList = nullptr)
        : TqzClientEventListener(broker), m_posList(posList)
    {
    }

    void Execute(TqzMessageObject *message) override;
    TqzMessageTypeSet GetMessageTypes() override { return {mtPosChanged}; }

    TqzPosList *PosList() const { return m_posList; }
    void SetPosList(TqzPosList *posList) { m_posList = posList; }

private:
    TqzPosList *m_posList;
};
