#pragma once
// The database administrator's password of this installation: the login the
// database tools and the schema comparison's sides use. A setting whose
// default is the built-in "plumbweed"; a site changes it once at start-up.

#include <QtCore/QString>

QString qzAdminPassword();
void qzSetAdminPassword(const QString &password);
