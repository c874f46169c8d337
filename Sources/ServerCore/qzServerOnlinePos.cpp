#include "qzServerOnlinePos.h"

#include "qzProfileRegistry_p.h"

TqzServerOnlinePosList &PosList(const QString &profileName)
{
    using Registry = qzServerCoreInternal::TqzProfileRegistry<TqzServerOnlinePosList>;
    return Registry::Instance().FindOrMake(
        profileName, [&] { return std::make_unique<TqzServerOnlinePosList>(profileName); });
}
