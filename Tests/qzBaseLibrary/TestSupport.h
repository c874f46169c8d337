#pragma once
// Helpers shared by the tests of the base library.

#include <QtCore/QString>

// The folder for the tests' temporary files (QZ_TEST_TMP), created when missing.
QString testTempRoot();
