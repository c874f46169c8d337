// A library definition read at run time: what calls by name find in it, and
// the documents it refuses.

#include "RemotingTestLib_Intf.h"
#include "TRODefinition.h"

#include <gtest/gtest.h>

namespace {

// Wraps a fragment in a root element named L, so each case spells out just the part under test.
// The body goes in as it is, neither escaped nor checked, which lets a case pass markup whose
// elements are left open.
QByteArray library(const char *body)
{
    return QByteArray("<Library Name=\"L\">") + body + "</Library>";
}

TEST(TRODefinition, FindsServicesOperationsAndParametersWithoutRegardToCase)
{
    const auto definition = TRODefinition::Parse(RemotingTestLib::Definition());
    EXPECT_EQ(definition->LibraryName(), QStringLiteral("RemotingTestLib"));
    const RODefService *service = definition->FindService(u"testservice");
    // Stops the test here, because the next lines go through the pointer.
    ASSERT_TRUE(service);
    EXPECT_EQ(service->name, QStringLiteral("TestService"));
    EXPECT_EQ(service->ancestor, QStringLiteral("BaseTestService"));
    EXPECT_EQ(service->interfaceID, QUuid::fromString(QLatin1StringView("{1B2C3D4E-5F60-4718-92A3-B4C5D6E7F809}")));

    // An ancestor's operation is found through the service that inherits it.
    const RODefOperation &ping = definition->Operation(u"TestService", u"PING");
    // The operation reports the service that declares it, not the one it was asked through: asking
    // TestService gives BaseTestService.
    EXPECT_EQ(ping.service, QStringLiteral("BaseTestService"));
    EXPECT_EQ(ping.name, QStringLiteral("Ping"));

    const RODefOperation &objects = definition->Operation(u"TestService", u"EchoObjects");
    // Fatal on a mismatch, since params[2] is read below.
    ASSERT_EQ(objects.params.size(), 4u);
    ASSERT_TRUE(objects.Result());
    EXPECT_EQ(objects.Result()->type, ROWireType::Array);
    EXPECT_EQ(objects.Result()->typeName, QStringLiteral("PointArray"));
    EXPECT_EQ(objects.params[2].name, QStringLiteral("ACopy"));
    EXPECT_EQ(objects.params[2].flag, ROParamFlag::Out);
    EXPECT_EQ(objects.params[2].type, ROWireType::Struct);

    // Type names match without regard to case; an enumeration brings its
    // members for the reader.
    const RODefOperation &scalars = definition->Operation(u"TestService", u"EchoScalars");
    // The colour is the last entry even though this operation has a result as well, so callers
    // can't count on finding the result at the back.
    const RODefParam &color = scalars.params.back();
    EXPECT_EQ(color.type, ROWireType::Enumeration);
    ASSERT_TRUE(color.enumType);
    EXPECT_EQ(color.enumType->info.members.size(), 3u);
    // The members are plain C strings, hence the comparison by content. Three members with Blue at
    // index 2 make Blue's ordinal 2.
    EXPECT_STREQ(color.enumType->info.members[2], "Blue");
    EXPECT_EQ(scalars.params[1].type, ROWireType::String);
    EXPECT_EQ(scalars.params[3].type, ROWireType::WideString);
    EXPECT_FALSE(definition->Operation(u"TestService", u"NoParams").Result());

    // Inheritance is followed from a service up to its ancestor, not down: EchoScalars belongs to
    // TestService and is not found through BaseTestService. FindOperation answers a miss with a
    // null pointer, where Operation throws.
    EXPECT_EQ(definition->FindOperation(u"BaseTestService", u"EchoScalars"), nullptr);
    EXPECT_EQ(definition->FindOperation(u"NoSuchService", u"Ping"), nullptr);
}

TEST(TRODefinition, UnknownServiceOrOperationRaisesTheServersTexts)
{
    const auto definition = TRODefinition::Parse(RemotingTestLib::Definition());
    const auto text = [&](QStringView service, QStringView operation) {
        try {
            definition->Operation(service, operation);
        } catch (const EROException &e) {
            return e.Message();
        }
        // Reached when nothing was thrown; the empty text then fails the comparison.
        return QString();
    };
    EXPECT_EQ(text(u"Nothing", u"Ping"), QStringLiteral("服务器上没有服务 Nothing"));
    // A service that was found is quoted in the definition's spelling, so testService becomes
    // TestService, while the missing operation is quoted as the caller wrote it.
    EXPECT_EQ(text(u"testService", u"Pong"), QStringLiteral("服务 TestService 没有操作 Pong"));
}

TEST(TRODefinition, TheSameDocumentIsReadOncePerProcess)
{
    const auto first = TRODefinition::Parse(RemotingTestLib::Definition());
    EXPECT_EQ(TRODefinition::Parse(RemotingTestLib::Definition()), first);
    // The same bytes elsewhere are the same definition too.
    const QByteArray copy(RemotingTestLib::Definition().constData(), RemotingTestLib::Definition().size());
    // The copy has a buffer of its own, so this match can only come from comparing contents, not
    // addresses.
    EXPECT_EQ(TRODefinition::Parse(copy), first);
}

TEST(TRODefinition, RefusesDocumentsItCannotUse)
{
    // In order: an unknown data type, a result listed after another parameter, an unknown flag, a
    // missing ancestor, two services that are each other's ancestor, names that differ only in
    // case, an enumeration without members, a structure named like a built-in type, and elements
    // left open.
    const char *const bad[] = {
        "<Services><Service Name=\"S\"><Interface><Operation Name=\"Op\">"
        "<Parameter Name=\"A\" DataType=\"Nothing\" Flag=\"In\"/></Operation></Interface></Service></Services>",
        "<Services><Service Name=\"S\"><Interface><Operation Name=\"Op\">"
        "<Parameter Name=\"A\" DataType=\"Integer\" Flag=\"In\"/>"
        "<Parameter Name=\"Result\" DataType=\"Integer\" Flag=\"Result\"/></Operation></Interface></Service></Services>",
        "<Services><Service Name=\"S\"><Interface><Operation Name=\"Op\">"
        "<Parameter Name=\"A\" DataType=\"Integer\" Flag=\"Sideways\"/></Operation></Interface></Service></Services>",
        "<Services><Service Name=\"S\" Ancestor=\"Missing\"/></Services>",
        "<Services><Service Name=\"A\" Ancestor=\"B\"/><Service Name=\"B\" Ancestor=\"A\"/></Services>",
        "<Services><Service Name=\"S\"/><Service Name=\"s\"/></Services>",
        "<Enums><Enum Name=\"E\"/></Enums>",
        "<Structs><Struct Name=\"Integer\"/></Structs>",
        "<Services><Service Name=\"S\">",
    };
    for (const char *body : bad) {
        // The cases share one EXPECT_THROW; the trace tells which body failed.
        SCOPED_TRACE(body);
        EXPECT_THROW(TRODefinition{library(body)}, EROException);
    }
    // Well-formed, but with another root element, so it can't be built with the helper.
    EXPECT_THROW(TRODefinition{QByteArray("<Other/>")}, EROException);
}

} // namespace
