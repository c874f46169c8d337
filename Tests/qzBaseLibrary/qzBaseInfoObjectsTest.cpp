/*
 * Checks the lists of basic information objects and the manager that holds one list for each kind.
 * Lists are filled with AddObject or FromXML, written with ToXML and searched by id, code or any
 * named field. The kind in a list class's BaseInfoType is both its XML root name and its key in
 * the manager. With the manager the order matters: classes are registered first, and
 * BuildBaseInfoList then creates the lists that GetBaseInfoList returns.
 */
#include "qzBaseInfoObjects.h"

#include "AnsiCodePage.h"
#include "XmlTestSupport.h"
#include "qzUserObjects.h"
#include "qzXml.h"

#include <gtest/gtest.h>

// Another kind of list, for the manager.
class TqzTestPartnerList : public TqzBaseInfoObjectList
{
    Q_OBJECT
    Q_CLASSINFO("BaseInfoType", "bitPartner")

public:
    // Q_INVOKABLE puts the constructor into the meta-object, through which a list can be built
    // when just its class is known, as in BuildBaseInfoList.
    Q_INVOKABLE explicit TqzTestPartnerList(TqzBaseInfoManager *manager = nullptr) : TqzBaseInfoObjectList(manager) {}
};

// A second list class of the users' kind: its registration must not win.
class TqzTestOtherUserList : public TqzBaseInfoObjectList
{
    Q_OBJECT
    Q_CLASSINFO("BaseInfoType", "bitEmployee")

public:
    Q_INVOKABLE explicit TqzTestOtherUserList(TqzBaseInfoManager *manager = nullptr) : TqzBaseInfoObjectList(manager) {}
};

// A manager that builds its registered lists, as the server's does.
class TqzTestManager : public TqzBaseInfoManager
{
public:
    // Registering only records the class. A kind has no list, and lookups give null, until a list
    // is created here and set in its record.
    void BuildBaseInfoList() override
    {
        for (TqzBaseInfoMapRecord *record : Records())
            record->SetList(TqzBaseInfoObjectList::Create(record->ListClass(), this));
    }
};

namespace {

std::unique_ptr<TqzUserObject> user(qint64 id, const QString &code, const QString &name = QString())
{
    auto u = std::make_unique<TqzUserObject>();
    u->SetObjectId(id);
    u->SetObjectCode(code);
    u->SetObjectName(name);
    return u;
}

TEST(qzBaseInfoObjects, UserListMatchesTheGoldenFileInTheOrderOfAdding)
{
    TqzUserObjectList list;
    // Id 9 is added before id 4, so output sorted by id would not match the golden file. The
    // password's angle brackets make the XML escaping count as well.
    auto admin = user(9, QStringLiteral("admin"), QStringLiteral("系统管理员"));
    admin->SetPassword(QStringLiteral("pw<1>"));
    admin->SetCanLogin(true);
    list.AddObject(std::move(admin));
    auto cashier = user(4, QStringLiteral("0002"), QStringLiteral("收银员"));
    cashier->SetUseKey(true);
    cashier->SetKeyno(QStringLiteral("K-77"));
    list.AddObject(std::move(cashier));

    const QByteArray golden = goldenFile("UserList.xml");
    // goldenFile gives empty bytes when the file can't be opened, so this stops the test before a
    // misleading comparison.
    ASSERT_FALSE(golden.isEmpty());
    EXPECT_EQ(qzXml::XmlTextToBytes(list.ToXML()).toStdString(), golden.toStdString());

    TqzUserObjectList copy;
    copy.FromXML(AnsiCodePage::toUnicode(golden));
    ASSERT_EQ(copy.GetCount(), 2);
    auto *first = qobject_cast<TqzUserObject *>(copy.GetItem(0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->ObjectId(), 9);
    EXPECT_EQ(first->Password(), QStringLiteral("pw<1>"));
    EXPECT_TRUE(first->CanLogin());
    EXPECT_EQ(copy.ToXML(), list.ToXML());
}

TEST(qzBaseInfoObjects, EmptyUserListIsAnEmptyRoot)
{
    TqzUserObjectList list;
    EXPECT_EQ(list.ToXML(), QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<bitEmployee/>\r\n"));
    // The item put in first shows that FromXML replaces the content instead of adding to it. The
    // upper-case root shows that the kind's name is matched without regard to case.
    list.AddObject(user(1, QStringLiteral("x")));
    list.FromXML(QStringLiteral("<BITEMPLOYEE/>"));
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(qzBaseInfoObjects, LookupsSearchByIdWhileItemsKeepTheirOrder)
{
    TqzUserObjectList list;
    list.AddObject(user(9, QStringLiteral("A"), QStringLiteral("九")));
    list.AddObject(user(4, QStringLiteral("a"), QStringLiteral("四")));
    list.AddObject(user(-2, QStringLiteral("B"), QStringLiteral("负")));
    static_cast<TqzUserObject *>(list.Find(9))->SetCanLogin(true);

    EXPECT_EQ(list.GetItem(0)->ObjectId(), 9);
    EXPECT_EQ(list.GetItem(3), nullptr);
    EXPECT_EQ(list.GetItem(-1), nullptr);
    // Both "A" (id 9) and "a" (id 4) match, because codes are compared without regard to case. The
    // search runs by id, so 4 wins although 9 was added first.
    EXPECT_EQ(list.ObjectCodeToId(QStringLiteral("A")), 4);
    EXPECT_EQ(list.ObjectCodeToId(QStringLiteral("none")), -1);
    EXPECT_EQ(list.ObjectIdToCode(-2), QStringLiteral("B"));
    EXPECT_EQ(list.ObjectIdToCode(5), QString());

    // FindByFieldName also goes by id: CanLogin false finds -2, not 4, which was added earlier.
    // Field names ignore case but text values don't, so "A" skips the "a" of id 4 and finds 9.
    // Numbers match across types, as "9" and 9.0 do for an id. An empty QVariant finds nothing,
    // even though no Keyno was set.
    const struct {
        const char *name;
        QVariant value;
        qint64 found; // 0: none
    } cases[] = {
        {"ObjectName", QStringLiteral("四"), 4},
        {"objectcode", QStringLiteral("A"), 9},
        {"ObjectId", qint64(-2), -2},
        {"ObjectId", QStringLiteral("9"), 9},
        {"ObjectId", 9.0, 9},
        {"CanLogin", true, 9},
        {"CanLogin", false, -2},
        {"Keyno", QVariant(), 0},
        {"NoSuchField", QStringLiteral("A"), 0},
    };
    for (const auto &c : cases) {
        const TqzBaseInfoObject *item = list.FindByFieldName(QString::fromLatin1(c.name), c.value);
        EXPECT_EQ(item ? item->ObjectId() : 0, c.found) << c.name;
    }

    // A second item with a listed id takes the first one's place.
    list.AddObject(user(4, QStringLiteral("C")));
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetItem(1)->ObjectCode(), QStringLiteral("C"));
    EXPECT_EQ(list.Find(4)->ObjectCode(), QStringLiteral("C"));
}

TEST(qzBaseInfoObjects, BadTextLeavesTheListAsItWas)
{
    // In the last case item A is valid and B fails, so FromXML must not touch the list until the
    // whole text has been read. The element names A and B are not what is refused there.
    const struct {
        QString xml;
        QString message; // empty: the parse error
    } cases[] = {
        {QStringLiteral("<bitPartner><TqzUserObject><ObjectId>1</ObjectId></TqzUserObject></bitPartner>"),
         QStringLiteral("非法的基本信息类别！")},
        {QStringLiteral("<bitEmployee><TqzUserObject>"), QString()},
        {QStringLiteral("<bitEmployee><A><ObjectId>1</ObjectId></A><B><UseKey>Maybe</UseKey></B></bitEmployee>"),
         QStringLiteral("Invalid property value")},
    };
    for (const auto &c : cases) {
        TqzUserObjectList list;
        list.AddObject(user(1, QStringLiteral("kept")));
        try {
            list.FromXML(c.xml);
            ADD_FAILURE() << "no error for " << c.xml.toStdString();
        } catch (const EqzError &e) {
            // The parse error goes on with the position in the text, so only its beginning is
            // compared.
            if (c.message.isEmpty())
                EXPECT_TRUE(e.message().startsWith(QStringLiteral("XML文本格式不正确（第")));
            else
                EXPECT_EQ(e.message(), c.message);
        }
        ASSERT_EQ(list.GetCount(), 1);
        EXPECT_EQ(list.GetItem(0)->ObjectCode(), QStringLiteral("kept"));
    }
}

TEST(qzBaseInfoObjects, ManagerRegistersEachKindOnce)
{
    TqzBaseInfoManager base;
    base.RegisterBaseInfoClass<TqzUserObjectList>();
    EXPECT_EQ(base.GetBaseInfoList(bitEmployee), nullptr);
    EXPECT_EQ(base.GetBaseInfoObject(bitEmployee, 1), nullptr);
    expectError([&] { base.RegisterBaseInfoClass<TqzBaseInfoObjectList>(); }, QStringLiteral("Abstract Error"));

    TqzTestManager manager;
    manager.RegisterBaseInfoClass<TqzUserObjectList>();
    manager.RegisterBaseInfoClass<TqzTestOtherUserList>();
    manager.RegisterBaseInfoClass<TqzTestPartnerList>();
    manager.BuildBaseInfoList();
    TqzBaseInfoObjectList *users = manager.GetBaseInfoList(bitEmployee);
    ASSERT_NE(users, nullptr);
    // Both user list classes name bitEmployee. The one registered first stays, and the later
    // registration is ignored without an error.
    EXPECT_STREQ(users->metaObject()->className(), "TqzUserObjectList");
    EXPECT_EQ(users->Manager(), &manager);
    EXPECT_EQ(users->GetItemClass(), &TqzUserObject::staticMetaObject);
    ASSERT_NE(manager.GetBaseInfoList(bitPartner), nullptr);
    // The partner list names no item class of its own, so it falls back to the plain base object.
    EXPECT_EQ(manager.GetBaseInfoList(bitPartner)->GetItemClass(), &TqzBaseInfoObject::staticMetaObject);
    EXPECT_EQ(manager.GetBaseInfoList(bitGoods), nullptr);

    users->FromXML(AnsiCodePage::toUnicode(goldenFile("UserList.xml")));
    EXPECT_EQ(manager.GetBaseInfoObject(bitEmployee, 4)->ObjectName(), QStringLiteral("收银员"));

    manager.Lock();
    EXPECT_TRUE(manager.Locked());
    manager.Unlock();
    EXPECT_FALSE(manager.Locked());

    // Clear takes the lists away, so the kind answers null again as it did before building. The
    // users pointer is not used after this.
    manager.Clear();
    EXPECT_EQ(manager.GetBaseInfoList(bitEmployee), nullptr);
}

} // namespace

#include "qzBaseInfoObjectsTest.moc"
