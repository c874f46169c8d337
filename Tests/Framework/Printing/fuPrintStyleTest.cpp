// The style manager over 127.0.0.1 on a copy of the demo profile: its two
// checks on OK, the standard styles that cannot be deleted or renamed and
// warn before designing, their copies that do not, and the defaults made on
// OK.
#include "PrintingFixture.h"

#include "fuPrintStyle.h"

#include "qzXml.h"

#include "cxGrid.h"

namespace {

// The suite logs in once on its own database copy, but PrintingFixture::SetUp deletes the action's
// styles before each test, so the tests add the styles they need and do not depend on one another.
class fuPrintStyle : public PrintingFixture
{
protected:
    static void SetUpTestSuite() { LogInAs(QStringLiteral("PrintStyle.WDB")); }
    static void TearDownTestSuite() { LogOut(); }

    void SetFlags(qint64 id, int endless, int blank, int isDefault)
    {
        // Written straight to the database, past the printer's Styles table, so the tests call
        // LoadStyles afterwards to bring the flags in.
        ServerTest::ExecSQL(database,
                            QStringLiteral("UPDATE PRINTSTYLES SET ISENDLESS = %1, PRINTBLANKLINE = %2, ISDEFAULT = %3 "
                                           "WHERE ID_ = %4")
                                .arg(endless)
                                .arg(blank)
                                .arg(isDefault)
                                .arg(id));
    }
    // The error of the check, empty when it passes.
    static QString CheckError(TfmPrintStyle &form)
    {
        try {
            // Only EqzError counts as a refusal; an exception of another type leaves this helper
            // and fails the test.
            form.CheckValid();
        } catch (const EqzError &e) {
            return e.message();
        }
        return QString();
    }
};

TEST_F(fuPrintStyle, CheckValidRefusesBothFlagsAndTwoDefaults)
{
    const qint64 first = AddStyle(QStringLiteral("样式一"));
    const qint64 second = AddStyle(QStringLiteral("样式二"));
    // The first four numbers are flags for SetFlags, and twoLocals ticks both styles or neither as
    // local default. Row three gives the first style both endless printing and blank line filling.
    // Row four has 1 and 1 as system defaults, one too many. Row five has a single system default
    // but two local ones, which brings the same message. Row two shows that no default at all
    // passes.
    const struct
    {
        int endless1, blank1, default1, default2;
        bool twoLocals;
        QString error;
    } cases[] = {
        {0, 0, 1, 0, false, QString()},
        {0, 0, 0, 0, false, QString()},
        {1, 1, 1, 0, false, QStringLiteral("《连续打印》和《空行填充》不能同时使用，请去掉一个！")},
        {0, 0, 1, 1, false, QStringLiteral("系统默认格式和本机默认格式均只能选择一种！")},
        {0, 0, 1, 0, true, QStringLiteral("系统默认格式和本机默认格式均只能选择一种！")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.error.toStdString());
        SetFlags(first, c.endless1, c.blank1, c.default1);
        SetFlags(second, 0, 0, c.default2);
        printer->LoadStyles();
        // A new form for each case, so the local ticks of one case do not reach the next.
        TfmPrintStyle form;
        form.SetPrinterObject(printer.get());
        form.SetLocalDefault(first, c.twoLocals);
        form.SetLocalDefault(second, c.twoLocals);
        EXPECT_EQ(CheckError(form), c.error);
    }
}

TEST_F(fuPrintStyle, StandardStyleIsKeptAndItsCopyDesignsWithoutWarning)
{
    const qint64 standard = AddStyle(QStringLiteral("标准"));
    DesignUnchanged();
    // Renamed by SQL after designing, so the style already has a stored template when the form
    // first meets it under the standard name.
    ServerTest::ExecSQL(database, QStringLiteral("UPDATE PRINTSTYLES SET NAME_ = '标准样式' WHERE ID_ = %1").arg(standard));
    printer->LoadStyles();
    // The form's actions work on the current record of Styles, so it is placed on the standard
    // style first.
    ASSERT_TRUE(printer->Styles->Locate(QStringLiteral("ID_"), {standard}));
    TfmPrintStyle form;
    form.SetPrinterObject(printer.get());
    {
        // One answer for each refusal, used in the order the actions are triggered.
        ModalAnswers answers({ModalAnswers::Button(0), ModalAnswers::Button(0)});
        form.actDelete->trigger();
        form.actRename->trigger();
        EXPECT_EQ(answers.texts, (QStringList{QStringLiteral("标准样式不允许删除!"), QStringLiteral("标准样式不允许修改名称!")}));
    }
    EXPECT_EQ(StyleValue(standard, QStringLiteral("NAME_")).toString(), QStringLiteral("标准样式"));
    // Designing the standard style asks first; cancel stops.
    {
        // A single answer is queued, because no designer window may follow the cancelled question.
        ModalAnswers answers({ModalAnswers::Button(1)});
        form.actDesign->trigger();
        EXPECT_EQ(answers.texts, QStringList{QStringLiteral("不建议直接修改标准样式，是否继续？")});
    }
    form.actCopy->trigger();
    // The copy is found by its name, the original's plus (复制); if it were missing, the id would
    // read 0 and the next check would stop the test.
    const qint64 copy = ServerTest::Value(database, QStringLiteral("select ID_ from PRINTSTYLES where NAME_ = '标准样式(复制)'")).toLongLong();
    ASSERT_GT(copy, 0);
    EXPECT_EQ(StyleValue(copy, QStringLiteral("STYLE")).toByteArray(), StyleValue(standard, QStringLiteral("STYLE")).toByteArray());
    EXPECT_EQ(StyleValue(copy, QStringLiteral("ISDEFAULT")).toInt(), 0);
    // The copy designs at once: the designer is the only window.
    ASSERT_EQ(printer->Styles->FieldByName(QStringLiteral("ID_")).AsLargeInt(), copy);
    {
        ModalAnswers answers({ModalAnswers::Close()});
        form.actDesign->trigger();
        EXPECT_TRUE(answers.texts.isEmpty());
    }
}

TEST_F(fuPrintStyle, OkMakesTheSystemAndLocalDefaults)
{
    const qint64 first = AddStyle(QStringLiteral("样式一"));
    const qint64 second = AddStyle(QStringLiteral("样式二"));
    SetFlags(first, 0, 0, 0);
    // The second style is the system default while the first is ticked as local default below, so
    // mixing up the two ids on OK would show.
    SetFlags(second, 0, 1, 1);
    printer->LoadStyles();
    {
        TfmPrintStyle form;
        form.SetPrinterObject(printer.get());
        form.SetLocalDefault(first, true);
        form.show();
        Shoot(&form, QStringLiteral("fmPrintStyle"));
        form.btnOk->click();
        EXPECT_EQ(form.result(), QDialog::Accepted);
    }
    EXPECT_EQ(printer->DefaultStyleId, second);
    EXPECT_EQ(printer->LocalStyleId, first);
    // Deleting asks, and OK deletes.
    {
        TfmPrintStyle form;
        form.SetPrinterObject(printer.get());
        // Located after the form has its printer, since the delete action takes the current
        // record.
        ASSERT_TRUE(printer->Styles->Locate(QStringLiteral("ID_"), {first}));
        ModalAnswers answers({ModalAnswers::Button(0)});
        form.actDelete->trigger();
        EXPECT_EQ(answers.texts, QStringList{QStringLiteral("您确认删除此打印样式吗？删除后将不能恢复！")});
    }
    EXPECT_TRUE(StyleValue(first, QStringLiteral("NAME_")).isNull());
    // OK with no local default: printing falls back to the system default.
    {
        TfmPrintStyle form;
        form.SetPrinterObject(printer.get());
        // The local default was deleted above and this form gets no tick, so OK stores 0, and
        // GetCurrentStyleId answers the system default, the second style.
        form.btnOk->click();
    }
    EXPECT_EQ(printer->LocalStyleId, 0);
    EXPECT_EQ(printer->GetCurrentStyleId(), second);
}

TEST_F(fuPrintStyle, LocalDefaultIsATickInTheGridThatFollowsItsRow)
{
    const qint64 first = AddStyle(QStringLiteral("样式一"));
    const qint64 second = AddStyle(QStringLiteral("样式二"));
    printer->LoadStyles();
    auto cellOf = [](TfmPrintStyle &form, qint64 id) {
        TDADataTable *styles = form.Printer()->Styles;
        EXPECT_TRUE(styles->Locate(QStringLiteral("ID_"), {id}));
        // RecNo counts from 1 and records from 0, so RecNo 2 is record 1; RowIndexOfRecord then
        // gives the row where the current sorting shows it. Locate also moves the current record.
        const int row = form.tvStyles->RowIndexOfRecord(styles->RecNo() - 1);
        return form.tvStyles->model()->index(row, form.clLocalDefault->Index());
    };
    // Ticked as a click ticks it, in a grid sorted the other way round.
    {
        TfmPrintStyle form;
        form.SetPrinterObject(printer.get());
        // Sorted before the cell is looked up, because the index holds the row of the sorted view.
        form.clName->SetSortOrder(TcxSortOrder::Descending);
        const QModelIndex cell = cellOf(form, second);
        EXPECT_TRUE(cell.flags().testFlag(Qt::ItemIsUserCheckable));
        EXPECT_EQ(cell.data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
        ASSERT_TRUE(form.tvStyles->model()->setData(cell, Qt::Checked, Qt::CheckStateRole));
        // With the sorting gone the rows may change places; the tick has to stay with the style,
        // not with the row number.
        form.clName->SetSortOrder(TcxSortOrder::None);
        EXPECT_TRUE(form.IsLocalDefault(second));
        EXPECT_FALSE(form.IsLocalDefault(first));
        form.btnOk->click();
        EXPECT_EQ(form.result(), QDialog::Accepted);
    }
    EXPECT_EQ(printer->LocalStyleId, second);
    // Opened again, the grid shows the tick on that style alone.
    TfmPrintStyle form;
    form.SetPrinterObject(printer.get());
    // Nothing calls SetLocalDefault on this form, so the tick can only come from the local default
    // saved by the OK above.
    EXPECT_EQ(cellOf(form, second).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(cellOf(form, first).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
}

} // namespace
