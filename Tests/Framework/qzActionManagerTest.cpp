// The action repository on its own: registrations, look-ups, replacement
// and the exported list.
#include "qzActionManager.h"

#include "Raised.h"
#include "TestFolders.h"
#include "TestText.h"

#include "AnsiCodePage.h"

#include <gtest/gtest.h>

using TestSupport::Text;

namespace {

// Checks the repository through the descriptors it hands out: an action found by id, by name or by
// class has to be the same pointer that registration returned. The three classes below carry no
// behaviour, because the tests use them only as distinct class keys. Tests build repositories of
// their own, so no registration carries over from one to the next. They register actions, change
// the set by refusal, replacement or removal, and then ask again by each key, since one key left
// behind in one map is the error they look for.
class TActionA : public TqzNonFormAction
{
    Q_OBJECT
};
class TActionB : public TqzNonFormAction
{
    Q_OBJECT
};
class TActionC : public TqzActionHandler
{
    Q_OBJECT
};

// ActionClassOf turns a C++ type into the class record that the repository takes as a key. Some
// checks compare ActionClass with the address of this very record, so the tests pass the
// references on as they are.
const TqzActionClass &a = ActionClassOf<TActionA>();
const TqzActionClass &b = ActionClassOf<TActionB>();
const TqzActionClass &c = ActionClassOf<TActionC>();

} // namespace

TEST(qzActionManager, ADuplicateIdOrNameIsRefusedAndLeavesEveryMapAsItWas)
{
    struct Case {
        const char *what;
        qint64 id;
        QString name;
    };
    // Each case collides on one key only: id 10, the name 销售单, or "sale" against the registered
    // "Sale". The other values are new, so the refusal must come from that one key.
    for (const Case &second : {Case{"same id", 10, Text("其它")}, Case{"same name", 11, Text("销售单")},
                               Case{"same name in other case", 12, QStringLiteral("sale")}}) {
        SCOPED_TRACE(second.what);
        TqzActionManager repository;
        TqzActionDescriptor *first = repository.RegisterAction(10, Text("销售单"), a, nullptr, atSaleBill);
        ASSERT_NE(first, nullptr);
        // The second action has a Latin name because 销售单 has no upper or lower case; the third
        // case needs a name that differs in case alone.
        ASSERT_NE(repository.RegisterAction(20, QStringLiteral("Sale"), c, nullptr, atSaleBill), nullptr);

        EXPECT_EQ(repository.RegisterAction(second.id, second.name, b, nullptr, atStockBill), nullptr);
        EXPECT_EQ(repository.GetActionProperties(10, false), first);
        EXPECT_EQ(repository.GetActionProperties(Text("销售单")), first);
        EXPECT_EQ(repository.GetActionProperties(a), first);
        // Class b is offered only in the refused call. Finding it here would mean the class map
        // was written before the id and name were checked.
        EXPECT_EQ(repository.GetActionProperties(b), nullptr);
        // Id 10 rightly exists through the first registration, so only the ids 11 and 12 must be
        // absent.
        EXPECT_FALSE(repository.ActionExists(second.id) && second.id != 10);
        EXPECT_EQ(repository.GetFullActionList().size(), 2u);
        // The refused call offered atStockBill, so atSaleBill shows that the existing descriptor
        // was not overwritten.
        EXPECT_EQ(first->ActionType, atSaleBill);
    }
}

TEST(qzActionManager, LooksActionsUpByIdNameAndClass)
{
    TqzActionManager repository;
    TqzActionDescriptor *sale = repository.RegisterAction(10, QStringLiteral("SaleBill"), a, nullptr, atSaleBill);
    ASSERT_NE(sale, nullptr);
    EXPECT_EQ(sale->PluginName, QStringLiteral("TActionA"));
    EXPECT_EQ(sale->ActionClass, &a);
    EXPECT_EQ(repository.GetActionProperties(QStringLiteral("salebill")), sale);
    EXPECT_EQ(repository.GetActionProperties(QStringLiteral("SALEBILL")), sale);
    EXPECT_EQ(repository.GetActionClass(QStringLiteral("saleBILL")), &a);
    EXPECT_EQ(repository.GetActionClass(10), &a);
    EXPECT_EQ(repository.GetActionId(QStringLiteral("salebill")), 10);
    // Negative ids are legal, as other tests here register -3 and -9, so a missing name is told by
    // exactly -1 and not by the sign.
    EXPECT_EQ(repository.GetActionId(QStringLiteral("NoSuch")), -1);
    EXPECT_EQ(repository.GetActionName(10), QStringLiteral("SaleBill"));
    EXPECT_EQ(repository.GetActionName(11), QString());
    EXPECT_EQ(repository.GetActionClass(11), nullptr);
    // Registered but not running: the descriptor exists while its handler is still null.
    EXPECT_EQ(repository.GetActionHandler(QStringLiteral("SaleBill")), nullptr);
    EXPECT_FALSE(repository.IsRunning(10));

    // This handler lives on the stack and is destroyed before the repository, which was declared
    // earlier. It is therefore detached again below, so that no descriptor keeps a pointer to it.
    TActionA running;
    sale->SetActionHandler(&running);
    EXPECT_TRUE(repository.IsRunning(QStringLiteral("salebill")));
    EXPECT_TRUE(repository.IsRunning(10));
    EXPECT_EQ(repository.GetActionHandler(QStringLiteral("SaleBill")), &running);
    sale->SetActionHandler(nullptr);

    // Removal ignores case like the look-ups do, and clears the id and class entries as well as
    // the name.
    repository.UnRegisterAction(QStringLiteral("SALEBILL"));
    EXPECT_FALSE(repository.ActionExists(10));
    EXPECT_EQ(repository.GetActionProperties(a), nullptr);
    repository.UnRegisterAction(QStringLiteral("SaleBill")); // nothing left: nothing happens
    repository.UnRegisterAction(b);
}

TEST(qzActionManager, TheBillTypeCodeFindsTheSmallestIdNegativesFirst)
{
    TqzActionManager repository;
    // BillTypeCode is assigned after RegisterAction has returned, so the look-up has to work with
    // a code that was not known at registration.
    repository.RegisterAction(5, QStringLiteral("five"), a, nullptr, atSaleBill)->BillTypeCode = QStringLiteral("Sale");
    repository.RegisterAction(-3, QStringLiteral("minus"), b, nullptr, atSaleBill)->BillTypeCode = QStringLiteral("SALE");
    repository.RegisterAction(-9, QStringLiteral("other"), c, nullptr, atSaleBill)->BillTypeCode = QStringLiteral("Stock");
    // Ids 5 and -3 both match "sale" without regard to case, and -3 is the smaller. The id -9 is
    // smaller still but has the code "Stock", so the code is matched before the smallest id
    // counts.
    EXPECT_EQ(repository.GetActionPropertiesByBillTypeCode(QStringLiteral("sale"))->Id, -3);
    EXPECT_EQ(repository.GetBillActionClass(QStringLiteral("sale")), &b);
    EXPECT_EQ(repository.GetActionPropertiesByBillTypeCode(QStringLiteral("Nothing")), nullptr);
    EXPECT_EQ(repository.GetBillActionClass(QStringLiteral("Nothing")), nullptr);
}

TEST(qzActionManager, ReplacingLeavesExactlyTheNewRegistration)
{
    TqzActionManager repository;
    TqzActionDescriptor *old = repository.RegisterAction(10, QStringLiteral("Sale"), a, nullptr, atSaleBill);
    ASSERT_NE(old, nullptr);
    // Same id and name, other class: the class entry for a must go while id and name move to the
    // new descriptor. The old pointer is not used after this call.
    TqzActionDescriptor *now = repository.ReplaceAction(10, QStringLiteral("Sale"), b, nullptr, atSaleBill);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(repository.GetActionProperties(10, true), now);
    EXPECT_EQ(repository.GetActionProperties(QStringLiteral("sale")), now);
    EXPECT_EQ(repository.GetActionProperties(b), now);
    EXPECT_EQ(repository.GetActionProperties(a), nullptr);
    EXPECT_EQ(repository.GetFullActionList(), std::vector<TqzActionDescriptor *>{now});

    // Under another name the earlier action goes as well: no map keeps it.
    TqzActionDescriptor *renamed = repository.ReplaceAction(10, QStringLiteral("Sale2"), c, nullptr, atSaleBill);
    // Id 10 alone ties this call to the earlier action, as both name and class differ. One entry
    // in the list shows that the old one was removed and not kept beside it.
    EXPECT_EQ(repository.GetFullActionList(), std::vector<TqzActionDescriptor *>{renamed});
    EXPECT_EQ(repository.GetActionProperties(QStringLiteral("Sale")), nullptr);
    EXPECT_EQ(repository.GetActionProperties(b), nullptr);
}

TEST(qzActionManager, TheFullListIsNewEachTimeInIdOrder)
{
    TqzActionManager repository;
    // The larger id is registered first, so the expected order cannot come from the order of
    // registration. It also exceeds 32 bits.
    TqzActionDescriptor *high = repository.RegisterAction(9000000000LL, QStringLiteral("high"), a, nullptr, atSystem);
    TqzActionDescriptor *low = repository.RegisterAction(-2, QStringLiteral("low"), b, nullptr, atSystem);
    auto list = repository.GetFullActionList();
    EXPECT_EQ(list, (std::vector<TqzActionDescriptor *>{low, high}));
    // Emptying the returned vector must not touch the repository; the next call still gives both
    // descriptors.
    list.clear();
    EXPECT_EQ(repository.GetFullActionList(), (std::vector<TqzActionDescriptor *>{low, high}));
    EXPECT_EQ(repository.GetActionName(-2), QStringLiteral("low"));
}

TEST(qzActionManager, AFactoryRefusesOnceItsActionIsUnregistered)
{
    TqzActionManager repository;
    TqzActionDescriptor *sale = repository.RegisterAction(10, QStringLiteral("Sale"), a, nullptr, atSaleBill);
    ASSERT_EQ(repository.Factories().size(), 1u);
    // The reference is used again after the action is unregistered, so the factory object has to
    // outlive its action.
    const TqzActionFactory &factory = *repository.Factories().front();
    EXPECT_EQ(factory.GetActionProperties(), sale);
    repository.UnRegisterAction(QStringLiteral("Sale"));
    // The factory raises an error here instead of answering null, so callers cannot mistake a
    // removed action for an empty one.
    EXPECT_EQ(TestSupport::Raised([&] { factory.GetActionProperties(); }), Text("功能已注销"));
}

TEST(qzActionManager, ExportsGbkLinesInIdOrder)
{
    TestSupport::TempDir folder;
    const QString file = folder.filePath(QStringLiteral("actions.txt"));
    TqzActionManager repository;
    repository.ExportActionList(file);
    EXPECT_EQ(TestSupport::ReadFile(file), QByteArray()) << "an empty repository: an empty file";

    repository.RegisterAction(300, Text("销售单"), a, nullptr, atSaleBill);
    repository.RegisterAction(-7, QStringLiteral("Minus"), b, nullptr, atSystem);
    // An action with an empty name is registered but gets no line: the expected text goes from -7
    // straight to 300.
    repository.RegisterAction(20, QString(), c, nullptr, atSystem);
    repository.ExportActionList(file);
    // Lines have the form id=name and each ends in CR LF, the last one too.
    EXPECT_EQ(TestSupport::ReadFile(file),
              QByteArray("-7=Minus\r\n300=") + AnsiCodePage::fromUnicode(Text("销售单")) + "\r\n");
    // The check above uses the same converter for the expected text, so a wrong code page would go
    // unnoticed there. These bytes, two for each of the three characters, pin the encoding itself.
    EXPECT_EQ(AnsiCodePage::fromUnicode(Text("销售单")), QByteArray("\xCF\xFA\xCA\xDB\xB5\xA5"));

    EXPECT_FALSE(TestSupport::Raised([&] { repository.ExportActionList(folder.filePath(QStringLiteral("no/such/dir/x.txt"))); })
                     .isEmpty());
}

TEST(qzActionManager, ADescriptorUsesOnlyTheKindsItsClassGives)
{
    TqzActionManager repository;
    TqzActionDescriptor *sale = repository.RegisterAction(10, QStringLiteral("Sale"), a, nullptr, atSaleBill);
    EXPECT_EQ(sale->PermitTypes.Types(), std::vector<TqzPermitType>{ptDo});
    // ptNew is given twice but is added once, behind the ptDo that registration had put there.
    sale->AddPermitTypes({ptNew, ptEdit, ptNew}, false);
    EXPECT_EQ(sale->PermitTypes.Types(), (std::vector<TqzPermitType>{ptDo, ptNew, ptEdit}));
    // Removing the first kind moves the others up: the list becomes ptNew, ptEdit, and ptEdit is
    // found at index 1.
    sale->PermitTypes.RemoveType(ptDo);
    EXPECT_EQ(sale->PermitTypes.FindType(ptEdit), 1);
    EXPECT_EQ(sale->PermitTypes.FindType(ptDo), -1);
    // The class's own registration replaces the list instead of adding to it, so ptNew and ptEdit
    // disappear and ptDo returns.
    TqzActionHandler::RegisterPermitTypes(*sale);
    EXPECT_EQ(sale->PermitTypes.Types(), std::vector<TqzPermitType>{ptDo});
    sale->PermitTypes.RemoveType(ptDo);
    EXPECT_TRUE(sale->PermitTypes.IsNull());
}

#include "qzActionManagerTest.moc"
