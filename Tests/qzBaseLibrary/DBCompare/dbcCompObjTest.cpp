/*
 * Checks the free helpers of the comparison library: splitting a database path, naming object
 * codes, tidying line ends and the quiet state of the logging calls. The tables print the failing
 * input, so a broken row can be found from the message.
 */
#include "dbcCompObj.h"

#include "TestText.h"

#include <gtest/gtest.h>

namespace {

using TestSupport::Text;

TEST(dbcCompObjTest, ParseDbPath)
{
    // A single letter before the colon is a drive, so "c:/qz/demo.fdb" stays local while
    // "host:/a.fdb" gives the server "host". A form without a usable server part keeps the server
    // empty: "\\server" alone puts "server" into the database.
    const struct {
        const char *path;
        TDBCProtocol protocol;
        const char *server, *database;
    } cases[] = {
        {"/srv/qz/Data/Demo.wdb", ptLocal, "", "/srv/qz/Data/Demo.wdb"},
        {"C:\\qz\\Data\\Demo.wdb", ptLocal, "", "C:\\qz\\Data\\Demo.wdb"},
        {"c:/qz/demo.fdb", ptLocal, "", "c:/qz/demo.fdb"},
        {"server:C:\\qz\\Demo.wdb", ptTCP, "server", "C:\\qz\\Demo.wdb"},
        {"db.example.com:/srv/qz/demo.fdb", ptTCP, "db.example.com", "/srv/qz/demo.fdb"},
        {"10.0.0.5/3051:/srv/demo.fdb", ptTCP, "10.0.0.5/3051", "/srv/demo.fdb"},
        {"  host:/a.fdb  ", ptTCP, "host", "/a.fdb"},
        {"host:employee", ptTCP, "host", "employee"},
        {"\\\\server\\c:\\qz\\demo.fdb", ptNamedPipe, "server", "c:\\qz\\demo.fdb"},
        {"\\\\server", ptNamedPipe, "", "server"},
        {"server@/srv/demo.fdb", ptSPX, "server", "/srv/demo.fdb"},
        {"demo.fdb", ptLocal, "", "demo.fdb"},
        {":/odd.fdb", ptLocal, "", ":/odd.fdb"},
        {"", ptLocal, "", ""},
    };
    for (const auto &c : cases) {
        // The start values are wrong for nearly every row, so an output left unwritten shows up; a
        // local path must replace "old" with an empty server.
        QString server = Text("old");
        QString database;
        TDBCProtocol protocol = ptSPX;
        ParseDbPath(Text(c.path), server, database, protocol);
        EXPECT_EQ(protocol, c.protocol) << c.path;
        EXPECT_EQ(server, Text(c.server)) << c.path;
        EXPECT_EQ(database, Text(c.database)) << c.path;
    }
}

TEST(dbcCompObjTest, ObjStrNamesTypesAndCodes)
{
    const struct {
        int code;
        const char *name;
    } cases[] = {{0, "relation"}, {101, "relation"}, {1, "view"}, {103, "view"}, {2, "trigger"},
                 {106, "trigger"}, {3, "computed"}, {4, "validation"}, {5, "procedure"},
                 {105, "procedure"}, {6, "expression_index"}, {7, "exception"}, {8, "user"},
                 {9, "field"}, {10, "index"}, {11, "count"}, {12, "user_group"}, {13, "sql_role"},
                 {14, "generator"}, {107, "generator"}, {15, "function"}, {109, "function"},
                 {16, "???"}, {100, "???"}, {-1, "???"}};
    for (const auto &c : cases)
        EXPECT_EQ(obj_str(c.code), Text(c.name)) << c.code;
}

TEST(dbcCompObjTest, ClearCrLf)
{
    // Blanks before CRLF go and repeated CRLFs become one, but the blank that starts the line " b"
    // stays. A bare \n does not count as a line end, so "b \n" is unchanged.
    const struct {
        const char *in, *out;
    } cases[] = {
        {"a  \r\n\r\n\r\nb", "a\r\nb"},
        {"a \r\n \r\n b", "a\r\n b"},
        {"a\nb \n", "a\nb \n"},
        {"\r\n\r\n", "\r\n"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ClearCrLf(Text(c.in)), Text(c.out)) << c.in;
}

TEST(dbcCompObjTest, SwitchesAndHooksStartQuiet)
{
    // The two calls after this check pass simply by returning.
    EXPECT_FALSE(TerminateRunning);
    AddToLog(Text("nothing happens"));
    DebugLogText(Text("nothing happens"));
}

} // namespace
