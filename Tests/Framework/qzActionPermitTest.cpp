// The user's permits as the client loads them: the framework on the built
// qzSystem.so, over 127.0.0.1 to the test server on a copy of the demo
// profile, with the actions of a real module (qzTestActionsA.so: -7
// "打开", -6 "单据").
#include "qzActionPermit.h"

#include "LoginSupport.h"
#include "Raised.h"
#include "ServerEnvironment.h"
#include "SystemModuleHost.h"
#include "TestFolders.h"
#include "TestText.h"

#include "qzActionManager.h"
#include "qzClientModuleManager.h"
#include "qzFramework.h"
#include "qzUtils.h"

#include "TRORemoteService.h"
#include "cxEditRepository.h"
#include "cxPageControl.h"
#include "dxBar.h"

#include <QtCore/QDir>

#include <gtest/gtest.h>

using TestSupport::Text;

namespace {

// Follows permits from database rows to the answers the client gives: which actions run, which
// menu items show, which shops and storehouses open and how cost fields are formatted. The fixture
// prepares one database copy, one host and one framework for the whole suite; a test logs a user
// in, loads his permits and then asks the controller, the user permit object or an action's
// descriptor. Because that state is shared, a test that adds rows or actions removes them itself.
// The last two tests need none of this and use a bare controller.
constexpr qint64 kOpen = -7;  // no row for 张三
constexpr qint64 kBill = -6;  // flags 5 for 张三
constexpr qint64 kNullFlags = 1001;
constexpr qint64 kHighBit = 1002;
constexpr qint64 kWithoutRows = 10102; // 李四, allowed to log in here; no PERMIT row

// Used to check both that everything is granted and that everything is refused, so a kind left out
// of this list would be tested in neither direction.
const std::vector<TqzPermitType> kEveryKind{ptDo,        ptNew,    ptEdit,         ptDelete,  ptPrint,
                                             ptPrintPreview, ptAudit, ptRed,     ptViewCost,
                                             ptExport,   ptViewCredence, ptExcel, ptAttachment};

// The client's host with its bar manager and page control, the framework
// on it (qzSystem.so from the program folder), and the test module.
class qzActionPermit : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The rows cover the odd cases. Flags 5 is binary 101, which grants ptDo and ptEdit but
        // not ptNew; NULL stands for a row without flags; -9223372036854775807 sets the highest
        // and the lowest of the 64 bits. The values '1 ', 'true' and 'abc' look like permits but
        // must not count as such. All changes go to a copy of the profile.
        database = ServerTest::CopyDemoProfile(QStringLiteral("Permits.WDB"));
        // 张三's rows are the test's own, not the demo's clerk permits.
        for (const char *sql : {
                 "DELETE FROM PERMIT WHERE USER_ID = 10101",
                 "INSERT INTO PERMIT (ID_, USER_ID, ACTIONID, PERMITFLAGS) VALUES (90001, 10101, -6, 5)",
                 "INSERT INTO PERMIT (ID_, USER_ID, ACTIONID, PERMITFLAGS) VALUES (90002, 10101, 1001, NULL)",
                 "INSERT INTO PERMIT (ID_, USER_ID, ACTIONID, PERMITFLAGS) "
                 "VALUES (90003, 10101, 1002, -9223372036854775807)",
                 "INSERT INTO USERPERMIT (ID_, USERID, NAME_, \"VALUE\") VALUES (90011, 10101, '查看成本', '1 ')",
                 "INSERT INTO USERPERMIT (ID_, USERID, NAME_, \"VALUE\") VALUES (90012, 10101, '可补单', 'true')",
                 "INSERT INTO USERPERMIT (ID_, USERID, NAME_, \"VALUE\") VALUES (90013, 10101, '允许零售退货', '1')",
                 "INSERT INTO USERPERMIT (ID_, USERID, NAME_, \"VALUE\") "
                 "VALUES (90014, 10101, '零售最高折让金额', 'abc')",
                 "INSERT INTO USERPERMIT (ID_, USERID, NAME_, \"VALUE\") "
                 "VALUES (90015, 10102, '零售最高折让金额', '12.5')",
                 "INSERT INTO USERPERMIT (ID_, USERID, NAME_, \"VALUE\") "
                 "VALUES (90016, 10102, '最低销售折扣权限', '85.5')",
                 "UPDATE EMPLOYEES SET CANLOGIN = 1 WHERE ID_ = 10102",
                 "INSERT INTO EMPLOYEEPASSWD (EMPLOYEE_ID, PASSWD) "
                 "SELECT 10102, PASSWD FROM EMPLOYEEPASSWD WHERE EMPLOYEE_ID = 10101",
             })
            ServerTest::ExecSQL(database, Text(sql));
        // Listed only after the rows are written, and under the name that LogInAndLoad gives to
        // ClientLogin.
        ServerTest::ListProfiles({{kProfile, database}});

        folder = FrameworkTest::NewProgramFolder();
        barManager = new TdxBarManager();
        pages = new TcxPageControl();
        host = FrameworkTest::NewSystemModuleHost();
        // The host receives its bar manager and page control before InitFramework takes it; the
        // test module is loaded last, onto a working framework.
        host->BarManager = barManager;
        host->PageControl = pages;
        TqzFramework::InitFramework(host);
        host->LoadModule(QDir(TestSupport::BuildFile(QStringLiteral("testdata/clientmodules"))).filePath(QStringLiteral("qzTestActionsA.so")));
    }
    static void TearDownTestSuite()
    {
        // The framework goes first, while the host and the widgets it was given still exist; the
        // rest follows in reverse order of creation. std::exchange leaves null in the static
        // pointers, so none of them keeps the address of a deleted object.
        TqzFramework::DestroyInstance();
        delete std::exchange(host, nullptr);
        delete std::exchange(pages, nullptr);
        delete std::exchange(barManager, nullptr);
        delete std::exchange(folder, nullptr);
    }
    // The server outlives the single test, so sessions are ended here and the next login starts
    // without them.
    void TearDown() override { ServerTest::LogOutEveryone(); }

    // Logs in through the system module's login, then loads the user's
    // permits as the login does.
    static void LogInAndLoad(qint64 userId, const QString &password)
    {
        QString error;
        // A failed ASSERT_TRUE returns from this helper alone: the permits are then not loaded,
        // but the calling test goes on. The macro also needs the helper to return void.
        ASSERT_TRUE(Framework()->GetLoginInterface()->ClientLogin(QString::number(userId), password, kProfile, error))
            << error.toStdString();
        // InitUser says whose permits are meant and Refresh loads them. A later Refresh without
        // InitUser reloads for the same user.
        PermitController()->InitUser(userId);
        PermitController()->Refresh();
    }

    // The result is dereferenced unchecked, so the id must belong to a registered action, such as
    // kOpen, kBill or one registered by the test.
    static TqzActionDescriptor &Descriptor(qint64 id) { return *ActionRepository()->GetActionProperties(id, false); }

    // Enabled and visible, as the action's class says.
    static std::pair<bool, bool> UIStatus(qint64 id)
    {
        const TqzActionClass &cls = *Descriptor(id).ActionClass;
        // The starting values are the opposite of what matters: enabled and visible begin false
        // and needBusinessOpened begins true, so a call that sets nothing can neither grant an
        // action nor pass the check below.
        bool enabled = false, visible = false, needBusinessOpened = true;
        cls.UpdateActionUIStatus(cls, enabled, visible, needBusinessOpened);
        EXPECT_FALSE(needBusinessOpened);
        return {enabled, visible};
    }

    static QString Format(const char *style) { return Framework()->GetEditStyle(Text(style))->DisplayFormat; }
    static QString EditFormat(const char *style) { return Framework()->GetEditStyle(Text(style))->EditFormat; }

    // Static because SetUpTestSuite and TearDownTestSuite run without a fixture object.
    static inline const QString kProfile = QStringLiteral("演示账套");
    static inline QString database;
    static inline TestSupport::TempDir *folder = nullptr;
    static inline TdxBarManager *barManager = nullptr;
    static inline TcxPageControl *pages = nullptr;
    static inline TqzClientModuleManager *host = nullptr;
};

// Opens a form when run; counts how often it was told to apply the rights.
class TFormAction : public TqzActionHandler
{
    Q_OBJECT
public:
    // Only counts; the base version is not called, so no real form has to exist behind the action.
    void RefreshControlsEditingStyle() override { ++refreshed; }
    int refreshed = 0;
};

} // namespace

TEST_F(qzActionPermit, AClerksActionPermitsAreTheFlagsOfHisRows)
{
    LogInAndLoad(kClerk, kClerkPassword);
    struct Case {
        qint64 id;
        TqzPermitType kind;
        bool granted;
    };
    // With flags 5 (binary 101) bit 0 grants ptDo and bit 2 grants ptEdit, while bit 1, ptNew, is
    // clear. kOpen has no row for this user, so even ptDo is refused.
    for (const Case &c : {Case{kBill, ptDo, true}, Case{kBill, ptNew, false}, Case{kBill, ptEdit, true},
                          Case{kBill, ptDelete, false}, Case{kOpen, ptDo, false}}) {
        SCOPED_TRACE(testing::Message() << c.id << " kind " << int(c.kind));
        EXPECT_EQ(Descriptor(c.id).GetPermitObject()->HasPermit(c.kind), c.granted);
        // The descriptor keeps the permit it answers with: the raw pointer is the object held by
        // its shared PermitObject.
        EXPECT_EQ(Descriptor(c.id).PermitObject.get(), Descriptor(c.id).GetPermitObject());
    }
    EXPECT_EQ(UIStatus(kBill), std::pair(true, true));
    EXPECT_EQ(UIStatus(kOpen), std::pair(false, false)) << "no row: refused and hidden";
    EXPECT_TRUE(PermitController()->CanDoAction(Text("TestActionsA.Library.单据")));
    EXPECT_FALSE(PermitController()->CanDoAction(Text("TestActionsA.Library.打开")));
    // A name that no action has is refused quietly, without an error.
    EXPECT_FALSE(PermitController()->CanDoAction(Text("没有这个功能")));

    // A row with null flags grants nothing; bit 63 is a bit like the others.
    const auto nullFlags = PermitController()->GetActionPermit(kNullFlags);
    // A row with null flags still yields a permit object of its own; the shared null item is not
    // used for it.
    EXPECT_NE(nullFlags, PermitController()->NullPermitItem());
    EXPECT_EQ(nullFlags->PermitFlags(), 0u);
    EXPECT_FALSE(nullFlags->HasPermit(ptDo));
    const auto highBit = PermitController()->GetActionPermit(kHighBit);
    // The signed value -9223372036854775807 from the table reads as 0x8000000000000001 without
    // sign. Bit 0 is ptDo, which is granted, and bit 1, ptNew, is not.
    EXPECT_EQ(highBit->PermitFlags(), 0x8000000000000001u);
    EXPECT_TRUE(highBit->Bits().Bits(63));
    EXPECT_TRUE(highBit->HasPermit(ptDo));
    EXPECT_FALSE(highBit->HasPermit(ptNew));

    // In ascending id order.
    ASSERT_EQ(PermitController()->GetPermitCount(), 3);
    // The three rows have the ids -6, 1001 and 1002, so the negative id comes first and 1002
    // stands at index 2.
    EXPECT_EQ(PermitController()->GetPermit(0)->ActionId, kBill);
    EXPECT_EQ(PermitController()->GetPermit(2)->ActionId, kHighBit);
}

TEST_F(qzActionPermit, AClerksUserPermitsAreHisRowsOrTheDefaults)
{
    LogInAndLoad(kClerk, kClerkPassword);
    const TqzUserPermit &user = *UserPermit();
    // The fixture writes no shop or storehouse rows, so these values come from the copied demo
    // profile.
    EXPECT_EQ(user.GetShopCount(), 1);
    EXPECT_EQ(user.GetShop(0), 2);
    EXPECT_TRUE(user.CanAccessShop(2));
    EXPECT_FALSE(user.CanAccessShop(1));
    EXPECT_EQ(user.StorehouseListAsString(), QStringLiteral("10301;10302"));
    EXPECT_EQ(user.GetStorehoustList(), (std::vector<qint64>{10301, 10302}));
    EXPECT_TRUE(user.CanAccessStoreHouse(10302));
    EXPECT_FALSE(user.CanAccessStoreHouse(10303));
    // With one shop the only valid index is 0. An index past the end and a negative one both raise
    // an error, each with the text of its own list.
    EXPECT_EQ(TestSupport::Raised([&] { user.GetShop(1); }), Text("访问门店列表超出范围！"));
    EXPECT_EQ(TestSupport::Raised([&] { user.GetStoreHouse(-1); }), Text("访问仓库列表超出范围！"));

    // Defaults where he has no row, "1" alone granting a Boolean permit; an
    // amount that is no number keeps the default.
    EXPECT_TRUE(user.GetViewOtherBill());
    EXPECT_TRUE(user.GetModifyOtherBill());
    EXPECT_FALSE(user.GetCanBelowMinSalePrice());
    EXPECT_EQ(user.MinSaleDiscount, 100);
    EXPECT_FALSE(user.GetViewCost()) << "'1 '";
    EXPECT_FALSE(user.GetCanResupplyBill()) << "'true'";
    EXPECT_TRUE(user.GetCanDoRetailReturn()) << "'1'";
    EXPECT_EQ(user.RetailMaxGiveupMoney, ROCurrency()) << "'abc'";
    EXPECT_EQ(user.GetUserPermitDefaultValue(Text("查看其它人单据")), QVariant(true));
    // An unknown name gives an invalid QVariant, which a caller can tell apart from a permit whose
    // default is false.
    EXPECT_FALSE(user.GetUserPermitDefaultValue(Text("没有这个权限")).isValid());

    // Every cost field shows three asterisks, editing too.
    for (const char *style : {"StyleCostPrice", "StyleCostSum", "StyleProfitRate"}) {
        // He lacks the cost permit, since his row holds '1 ', and masking the formats is how that
        // refusal reaches the screen.
        EXPECT_EQ(Format(style), QStringLiteral("***")) << style;
        EXPECT_EQ(EditFormat(style), QStringLiteral("***")) << style;
    }

    // Each load registers the thirteen permits once.
    PermitController()->Refresh();
    EXPECT_EQ(user.PermitVarMap().size(), 13u);
}

TEST_F(qzActionPermit, TheAdministratorPassesEveryCheck)
{
    LogInAndLoad(kAdministrator, kAdministratorPassword);
    // The fixture's permit rows all belong to the clerk, and 123456789 has no row from it at all,
    // so these grants cannot come from flags.
    for (qint64 id : {kBill, kOpen, qint64(123456789)})
        for (TqzPermitType kind : kEveryKind)
            EXPECT_TRUE(PermitController()->GetActionPermit(id)->HasPermit(kind)) << id << " " << int(kind);
    EXPECT_EQ(UIStatus(kOpen), std::pair(true, true));
    const TqzUserPermit &user = *UserPermit();
    EXPECT_TRUE(user.CanAccessShop(1));
    EXPECT_TRUE(user.CanAccessStoreHouse(99999));
    EXPECT_TRUE(user.GetViewCost());
    EXPECT_TRUE(user.GetCanRetailGiveup());
    // This one is a restriction and not a right, so passing every check means that it is false.
    EXPECT_FALSE(user.GetOnlyMyPartner());
    EXPECT_EQ(user.MinSaleDiscount, 0);
    EXPECT_EQ(user.RetailMaxGiveupMoney, ROCurrency());
    // The edit styles belong to the framework, which lives through the whole suite. Loading the
    // administrator must therefore set real formats again and not leave the asterisks of a clerk
    // who was loaded earlier.
    EXPECT_EQ(Format("StyleCostPrice"), Format("StylePrice"));
    EXPECT_EQ(Format("StyleCostSum"), Format("StyleMoney"));
    EXPECT_EQ(Format("StyleProfitRate"), QStringLiteral("0.0"));
    EXPECT_EQ(EditFormat("StyleCostSum"), Format("StyleMoney"));
}

TEST_F(qzActionPermit, AUserWithoutRowsIsRefusedEverything)
{
    // The fixture copied the clerk's password row to this user, so the clerk's password opens his
    // account.
    LogInAndLoad(kWithoutRows, kClerkPassword);
    EXPECT_EQ(PermitController()->GetPermitCount(), 0);
    for (qint64 id : {kBill, kOpen})
        for (TqzPermitType kind : kEveryKind)
            EXPECT_FALSE(Descriptor(id).GetPermitObject()->HasPermit(kind)) << id << " " << int(kind);
    EXPECT_EQ(UIStatus(kBill), std::pair(false, false));
    EXPECT_FALSE(UserPermit()->CanAccessShop(2));
    EXPECT_EQ(UserPermit()->StorehouseListAsString(), QString());

    // His named permits are his own rows.
    EXPECT_EQ(UserPermit()->MinSaleDiscount, 85.5);
    // The row says '12.5'. The raw value counts ten-thousandths, so 12.5 times 10000 gives 125000.
    EXPECT_EQ(UserPermit()->RetailMaxGiveupMoney, ROCurrency::fromRaw(125000));
}

TEST_F(qzActionPermit, AChangedPermitCountsAfterTheNextRefresh)
{
    // A running action with a form, and one without, registered for the
    // test and gone after it.
    struct Running
    {
        Running(qint64 id, const char *name) : name(Text(name))
        {
            // The class record is filled in by hand and is a member, so it lives as long as the
            // registration that was given its address or contents.
            cls.ClassName = QStringLiteral("TFormAction");
            descriptor = ActionRepository()->RegisterAction(id, this->name, cls, nullptr, atSystem);
            descriptor->SetActionHandler(&handler);
        }
        ~Running()
        {
            // The destructor body runs before the members are destroyed, so handler and form are
            // detached and the action unregistered while handler, name and class record still
            // exist.
            descriptor->SetActionHandler(nullptr);
            descriptor->Form = nullptr;
            ActionRepository()->UnRegisterAction(name);
        }
        QString name;
        TqzActionClass cls;
        TqzActionDescriptor *descriptor;
        TFormAction handler;
    };
    Running withForm(77, "有窗体的功能"), withoutForm(78, "没有窗体的功能");
    QWidget form;
    withForm.descriptor->Form = &form;

    LogInAndLoad(kClerk, kClerkPassword);
    TqzActionPermit *before = Descriptor(kOpen).GetPermitObject();
    // The shared pointer keeps the old permit alive across the refresh, so its rights can still be
    // read after the descriptor has moved on to a new one.
    const std::shared_ptr<TqzActionPermit> kept = Descriptor(kOpen).PermitObject;
    EXPECT_FALSE(before->HasPermit(ptDo));
    // Loading the permits at login may already have told the handler, so the test compares with
    // this count and not with zero.
    const int refreshedBefore = withForm.handler.refreshed;

    ServerTest::ExecSQL(database, Text("INSERT INTO PERMIT (ID_, USER_ID, ACTIONID, PERMITFLAGS) "
                                       "VALUES (90004, 10101, -7, 1)"));
    PermitController()->Refresh();
    // The loaded permits are in memory, so the row can go before the checks. That leaves the
    // shared database as the other tests expect it.
    ServerTest::ExecSQL(database, Text("DELETE FROM PERMIT WHERE ID_ = 90004"));
    EXPECT_TRUE(Descriptor(kOpen).GetPermitObject()->HasPermit(ptDo));
    EXPECT_EQ(UIStatus(kOpen), std::pair(true, true));
    EXPECT_FALSE(kept->HasPermit(ptDo)) << "a permit answered before keeps its rights";
    EXPECT_EQ(withForm.handler.refreshed, refreshedBefore + 1) << "open forms apply the new rights";
    // This action runs too, but with no form there is nothing to apply rights to, so it is never
    // told.
    EXPECT_EQ(withoutForm.handler.refreshed, 0);
}

TEST(qzActionPermitObject, SetPermitChangesOnlyThatKind)
{
    TqzPermitController controller;
    TqzActionPermit permit(&controller);
    // Binary 10111 has ptNew in bit 1; clearing it gives 10101. Setting ptAttachment, bit 12, then
    // gives 1000000010101, with the lower bits unchanged.
    permit.SetPermitFlags(0b10111);
    permit.SetPermit(ptNew, false);
    EXPECT_EQ(permit.PermitFlags(), 0b10101u);
    permit.SetPermit(ptAttachment, true);
    EXPECT_EQ(permit.PermitFlags(), 0b1000000010101u);
    EXPECT_EQ(permit.Bits().ToInt(), 0b1000000010101);
    EXPECT_TRUE(permit.HasPermit(ptAttachment));
    EXPECT_FALSE(permit.HasPermit(ptNew));
}

TEST(qzActionPermitObject, AnUnknownTypeCodeIsRefusedWithThePermitsName)
{
    TqzPermitController controller;
    TqzUserPermit user(&controller);
    double value = 0;
    for (int code : {3, 8, 12})
        EXPECT_EQ(TestSupport::Raised([&] {
                      user.RegisterPermitVar(Text("折扣"), &value, code, 1.0, 2.0);
                  }),
                  Text("未知的数据类型：折扣"))
            << code;
    // The code is checked before anything is stored, so three refused calls leave the map empty.
    EXPECT_TRUE(user.PermitVarMap().empty());
}

#include "qzActionPermitTest.moc"
