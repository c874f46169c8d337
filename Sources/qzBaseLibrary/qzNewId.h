#pragma once
// New ids of a profile database: every id the programs store comes from its
// generator GEN_QUILLMERE_ID.

#include <QtCore/QtGlobal>

class TIBCConnection;

// Moves the generator on by Count through the connection and answers its
// new value: the last of the Count ids drawn. A Count below 1 is refused ("申请的 id 个数 %1 无效，至少为 1！"):
// it would hand out no id, or move the generator back so that ids given out
// come again.
qint64 qzNewId(TIBCConnection &Connection, qint64 Count = 1);
