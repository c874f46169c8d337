#pragma once
// The text of a failure, as the user sees it and the log keeps it. Every
// exception family of the system (the system's own, the remoting, data
// access and Firebird layers') carries its text in what(), in UTF-8; an
// exception of the standard library carries its own.

#include <QtCore/QString>

#include <exception>

QString ExceptionText(const std::exception &e);
