/*
 * Checks how a comparer, its two database sides, their extractors and the script executor refer to
 * one another, and how those references change when a component is destroyed, replaced or bound
 * again. An extractor and its structure point at each other, and the metadata containers of the
 * two sides are joined through OtherObjs once both sides are set on a comparer. The last test
 * follows extractor errors to a handler or to the global message hook.
 */
#include "dbcCompObj.h"
#include "dbcCustomDBComparer.h"
#include "dbcCustomExtract.h"
#include "dbcCustomSQLExec.h"
#include "dbcDBStructure.h"
#include "dbcMsg.h"

#include "TestText.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using TestSupport::Text;

// An extractor of a given dialect that reads nothing.
class DialectExtract : public TCustomExtract
{
public:
    // Assigned in the body because a base class member cannot stand in the initializer list of a
    // derived class.
    explicit DialectExtract(TDatabaseType db) { DatabaseType = db; }
};

TEST(dbcComponentsTest, DestroyingAReferencedComponentClearsTheReference)
{
    // Each round builds a full set of linked components and frees one of them while the others
    // still live.
    enum Which { Master, Target, ExtractorMaster, ExtractorTarget, Exec };
    for (Which which : {Master, Target, ExtractorMaster, ExtractorTarget, Exec}) {
        // Declared first and so destroyed last: the components still alive at the end of a round
        // go while the comparer they are linked to exists.
        TCustomDBComparer comparer;
        auto master = std::make_unique<TDBStructure>();
        auto target = std::make_unique<TDBStructure>();
        auto em = std::make_unique<DialectExtract>(dbInterBase);
        auto et = std::make_unique<DialectExtract>(dbInterBase);
        auto exec = std::make_unique<TCustomSQLExec>();
        // The extractors are bound before the sides reach the comparer, so both directions of each
        // link exist when one end is freed.
        em->SetDBStructure(master.get());
        et->SetDBStructure(target.get());
        comparer.SetDBMaster(master.get());
        comparer.SetDBTarget(target.get());
        comparer.SetExtractorMaster(em.get());
        comparer.SetExtractorTarget(et.get());
        comparer.SetSQLExec(exec.get());
        switch (which) {
        case Master:
            master.reset();
            EXPECT_EQ(comparer.DBStructureMaster(), nullptr);
            EXPECT_EQ(em->DBStructure(), nullptr);
            EXPECT_EQ(target->Metadata()->OtherObjs, nullptr) << "the other side forgets the freed container";
            break;
        case Target:
            target.reset();
            EXPECT_EQ(comparer.DBStructureTarget(), nullptr);
            EXPECT_EQ(et->DBStructure(), nullptr);
            // The mirror of the case above: here the master must forget the container of the freed
            // target.
            EXPECT_EQ(master->Metadata()->OtherObjs, nullptr);
            break;
        case ExtractorMaster:
            em.reset();
            EXPECT_EQ(comparer.ExtractorMaster(), nullptr);
            // Two holders have to let go of the extractor, the comparer and the structure it was
            // bound to.
            EXPECT_EQ(master->Extractor(), nullptr);
            break;
        case ExtractorTarget:
            et.reset();
            EXPECT_EQ(comparer.ExtractorTarget(), nullptr);
            EXPECT_EQ(target->Extractor(), nullptr);
            break;
        case Exec:
            exec.reset();
            EXPECT_EQ(comparer.SQLExec(), nullptr);
            EXPECT_EQ(comparer.GetSQLExec(), nullptr);
            break;
        }
    }
}

TEST(dbcComponentsTest, RebindingAnExtractorClearsTheOldSidesLink)
{
    TDBStructure first;
    TDBStructure second;
    DialectExtract extractor(dbInterBase);
    extractor.SetDBStructure(&first);
    EXPECT_EQ(first.Extractor(), &extractor);
    extractor.SetDBStructure(&second);
    EXPECT_EQ(first.Extractor(), nullptr);
    EXPECT_EQ(second.Extractor(), &extractor);
    EXPECT_EQ(extractor.DBStructure(), &second);

    // A side bound to another extractor since keeps that one.
    DialectExtract other(dbMSSQL);
    other.SetDBStructure(&second);
    // The extractor leaves second, whose link already points at other. Clearing that link without
    // checking whom it names would lose other.
    extractor.SetDBStructure(&first);
    EXPECT_EQ(second.Extractor(), &other);
}

TEST(dbcComponentsTest, SidesAreLinkedWithTheirRoles)
{
    TCustomDBComparer comparer;
    TDBStructure master;
    TDBStructure target;
    TDBStructure replacement;
    DialectExtract extractor(dbInterBase);
    // Only the target has an extractor, so the comparer's dialect can come only from there.
    extractor.SetDBStructure(&target);
    // Set before the sides are, and expected to reach the target's extractor when the target is
    // assigned.
    comparer.SetShowFullLog(false);
    comparer.SetDBMaster(&master);
    EXPECT_EQ(master.GetCompareRole(), crMasterRole);
    // With one side set there is nothing to join yet; the link appears on both containers when the
    // target arrives.
    EXPECT_EQ(master.Metadata()->OtherObjs, nullptr);
    comparer.SetDBTarget(&target);
    EXPECT_EQ(comparer.DatabaseType, dbInterBase) << "the dialect of the side's extractor";
    EXPECT_FALSE(extractor.ShowFullLog);
    EXPECT_EQ(target.GetCompareRole(), crTargetRole);
    EXPECT_EQ(master.Metadata()->OtherObjs, target.Metadata());
    EXPECT_EQ(target.Metadata()->OtherObjs, master.Metadata());
    EXPECT_EQ(master.Metadata()->GetObjsTarget(), target.Metadata());
    EXPECT_EQ(target.Metadata()->GetObjsMaster(), master.Metadata());
    EXPECT_EQ(comparer.GetMObjs(), master.GetMetadata());

    // Replacing a side must undo the old link as well as make the new one, or the old target would
    // keep pointing at the master's container.
    comparer.SetDBTarget(&replacement);
    EXPECT_EQ(target.Metadata()->OtherObjs, nullptr) << "the old target is unlinked";
    EXPECT_EQ(master.Metadata()->OtherObjs, replacement.Metadata());
}

TEST(dbcComponentsTest, BaseComparerAndExtractor)
{
    TCustomDBComparer comparer;
    EXPECT_EQ(comparer.GetSQLExec(), nullptr) << "no executor before a comparison";
    EXPECT_EQ(comparer.CompareObjects, AllCmpObjects);
    // With no sides set the call must simply return, without creating an executor on the way.
    comparer.ExtractAndCompareDatabases();
    EXPECT_EQ(comparer.GetSQLExec(), nullptr);

    // Delimited names exist from dialect 3 on; the lower-case name needs the quotes to keep its
    // case.
    comparer.IBServerOptions.SetSQLDialect(3);
    comparer.DatabaseType = dbInterBase;
    EXPECT_EQ(comparer.QuoteIdent(Text("goods")), Text("\"goods\""));

    // An extractor error without a handler reaches the message hook and is
    // recorded; with a handler only the handler sees it.
    static QStringList shown;
    shown.clear();
    const auto old = dbcMsg::SetShowMessageProc([](const QString &text) { shown << text; });
    DialectExtract extractor(dbInterBase);
    extractor.DoErrorMessage(Text("cannot read RDB$RELATIONS"));
    QStringList handled;
    extractor.OnErrorMessage = [&](QObject *sender, const QString &text) {
        EXPECT_EQ(sender, &extractor);
        handled << text;
    };
    extractor.DoErrorMessage(Text("second"));
    // The hook is global, so the former one is put back before the checks and other tests are not
    // affected.
    dbcMsg::SetShowMessageProc(old);
    EXPECT_EQ(shown, QStringList{Text("cannot read RDB$RELATIONS")});
    EXPECT_EQ(handled, QStringList{Text("second")});
    // Both errors are counted, including the one that went to the handler.
    EXPECT_EQ(extractor.GetMsgManager().GetErrCount(), 2);
    EXPECT_FALSE(extractor.ExtractDatabase());
    EXPECT_EQ(extractor.GetMsgManager().GetErrCount(), 0) << "a new extraction starts without messages";

    // A side files an object of no kind through its extractor's error path.
    TDBStructure side;
    extractor.SetDBStructure(&side);
    // The handler set above is still in place, so the message from the side's container arrives in
    // handled, after "second".
    side.Metadata()->AddObj(new TDependObj(side.Metadata()), true);
    EXPECT_EQ(handled.last(), Text("Unknown DbObject to add (TDependObj)"));
}

} // namespace
