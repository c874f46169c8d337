// Printing the queries of the built qzQueries.so over 127.0.0.1 on a copy
// of the demo profile, into PDF files read back with pdftotext.

#include "QueryClientFixture.h"

[[maybe_unused]] static const bool serverEnvironmentPrinter = ServerTest::UseServerEnvironment("qzQueryTest");

using namespace QueryTest;

namespace {

class qzQueryPrinter : public QueryClientFixture
{
protected:
    static void SetUpTestSuite() { StartClient(QStringLiteral("QueryPrinter.WDB")); }
    static void TearDownTestSuite() { StopClient(); }
};

} // namespace
