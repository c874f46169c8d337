#pragma once
// Whether a TCP connection to a host and port can be opened within a time.

#include <QtCore/QString>

// True as soon as a connection to host and port (decimal text) is made;
// false as soon as it is refused or the name does not resolve, and false
// when timeoutSeconds pass first. Never raises for network errors. Blocks
// the caller, without processing its events, for at most the time-out.
bool TestConnect(const QString &host, const QString &port, int timeoutSeconds);
