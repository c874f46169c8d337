#pragma once
// The engine check of a comparison: the target side, written as a script
// by ExtractMetadata, is run into a new embedded database with the
// platform's script runner; then the comparison's script runs there
// through the executor on the Firebird binding, and every statement must
// be accepted.

#include "ComparerFixture.h"

#include <functional>
#include <vector>

namespace dbcTest {

// File is the database to make (it must not exist yet); BeforeScript, when
// given, runs on it between its making and the comparison's script.
// Failures are reported as test failures naming the statement.
void RunOnEngine(Comparison &run, const std::vector<TCmpObjSetType> &passes, const QString &file,
                 const std::function<void(const QString &File)> &BeforeScript = {});

} // namespace dbcTest
