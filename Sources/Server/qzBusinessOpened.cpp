#include "qzBusinessOpened.h"

#include "IBCQuery.h"

bool businessOpened(TIBCConnection &connection, qint64 shopId)
{
    // The option is the shop's own row of SYSCONFIG (P_OPENBUSINESS writes
    // it), its value read as an integer.
    TIBCQuery option(connection);
    option.SetSQL(QStringLiteral("SELECT FIRST 1 CURVALUE FROM SYSCONFIG "
                                 "WHERE UPPER(NAME_) = 'BUSINESSOPENED' AND SHOPID = :SHOP ORDER BY ID_"));
    option.ParamByName(QStringLiteral("SHOP")).SetAsLargeInt(shopId);
    option.Open();
    const bool opened = !option.Eof() && option.Field(0).AsString().trimmed().toInt() == 1;
    option.Close();
    return opened;
}
