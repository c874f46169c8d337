#pragma once
// A channel that sends nothing: it keeps every request as it would have gone
// on the wire and answers with what the test prepared. For tests of the
// exact requests a client makes, and of how it takes answers that are wrong.

#include "TROSuperTcpChannel.h"

#include <QtCore/QStringList>

#include <functional>

namespace TestSupport {

class RecordingChannel : public TROTransportChannel
{
public:
    // Builds the answer to a request (already read) into `answer`; what it
    // raises reaches the caller as a failed dispatch.
    using Answer = std::function<void(TROBinMessage &request, TROBinMessage &answer)>;

    void SetAnswer(Answer answer) { fAnswer = std::move(answer); }
    // The answer every request gets: a response of the operation with no
    // parameters.
    static void EmptyResponse(TROBinMessage &request, TROBinMessage &answer);

    void Dispatch(TROBinMessage &message) override;

    // The requests as sent, oldest first.
    QList<QByteArray> requests;

private:
    Answer fAnswer;
};

// A message's parameters, one text each: "Name: Type value" (texts in
// quotes, structures and arrays by class and count, nil as "nil"), after
// "library.interface.operation".
QStringList DescribeMessage(const QByteArray &bytes);

} // namespace TestSupport
