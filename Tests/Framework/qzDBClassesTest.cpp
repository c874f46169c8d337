// User models: ids from the test server over TCP, changes kept or sent.
#include "ActionRunFixture.h"

#include "qzDBClasses.h"

#include "DADataTable.h"


namespace {

class qzDBClasses : public ActionRunFixture
{
};

TEST_F(qzDBClasses, AppendedRecordsGetNewIdsAndStayUntilApplied)
{
    LogInAsAdministrator();
    std::unique_ptr<TqzUserModel> model = UserModelFactory()->CreateModel(
        QStringLiteral("Notes"), {TDAFieldDef(QStringLiteral("TEXT_"), TDADataType::String, 40)});
    EXPECT_EQ(model->ModelName(), QStringLiteral("Notes"));
    model->Append();
    model->SetValue(QStringLiteral("TEXT_"), QStringLiteral("first"));
    const qint64 first = model->GetValue(QStringLiteral("id_")).toLongLong();
    model->Save(false);
    model->Append();
    const qint64 second = model->GetValue(QStringLiteral("id_")).toLongLong();
    model->Save(false);
    EXPECT_GT(first, 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(model->DataTable().RecordCount(), 2);
    EXPECT_TRUE(model->DataTable().HasDelta()) << "Save(false) sends nothing";

    model->DataTable().First();
    model->Edit();
    model->SetValue(QStringLiteral("TEXT_"), QStringLiteral("changed"));
    EXPECT_EQ(model->GetValue(QStringLiteral("TEXT_")).toString(), QStringLiteral("changed"));
    EXPECT_THROW(model->SetValue(QStringLiteral("NO_SUCH_FIELD"), 1), std::exception);

    // The system service knows no table "Notes": the refusal reaches the
    // caller and the changes stay.
    EXPECT_THROW(model->Save(true), std::exception);
    EXPECT_TRUE(model->DataTable().HasDelta());
}

} // namespace
