#include "qzClientPosList.h"

#include "qzDynamicRequest.h"

#include "ExceptionText.h"

#include <QtCore/QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcPosList, "qz.client.poslist")

} // namespace

TqzClientPosList *TqzClientPosList::GetInstance()
{
    static TqzClientPosList instance;
    return &instance;
}

void TqzClientPosList::InitRegisteredPosList()
{
    TqzDynamicRequest request;
    const QVariant list = request.CallFunc(QStringLiteral("qzRetailService"), QStringLiteral("GetOnlinePosList"), {});
    TakeXML(list.toString());
}

// The list is cleared by reading, so a text that cannot be read is tried on
// a list of its own first: the terminals known so far stay until a list
// that reads replaces them.
bool TqzClientPosList::TakeXML(const QString &xml)
{
    try {
        TqzPosList trial;
        trial.FromXML(xml);
    } catch (const std::exception &e) {
        qCWarning(lcPosList) << "terminal list not taken:" << ExceptionText(e) << xml.left(200);
        return false;
    }
    FromXML(xml);
    return true;
}

TqzClientPosList *ClientPosList()
{
    return TqzClientPosList::GetInstance();
}
