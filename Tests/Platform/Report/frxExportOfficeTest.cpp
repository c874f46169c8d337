// The RTF and Excel-XML exports of one two-page report as an office suite
// reads them: LibreOffice lays the RTF out (to PDF, read back as text) and
// converts the workbook to CSV. Skipped where LibreOffice is not installed (its packages cost minutes
// to install, so the set-up leaves them to the machine).

#include "ReportFixture.h"
#include "frxExport.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>

using namespace ReportFixture;

namespace {

class frxExportOffice : public testing::Test
{
protected:
    frxExportOffice() : goods(40), report(goods.DataSet)
    {
        goods.Table.First();
        goods.Table.Edit();
        goods.Table.FieldByName(QStringLiteral("NAME_")).SetValue(QStringLiteral("可乐, \"罐装\""));
        goods.Table.Post();
        report.Doc.PrepareReport();
    }
    void SetUp() override
    {
        soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        if (soffice.isEmpty())
            GTEST_SKIP() << "LibreOffice (soffice) is not installed";
        ASSERT_TRUE(dir.isValid());
    }

    // The file converted by LibreOffice with a profile folder of this
    // program alone, so that programs running side by side do not share
    // one, while its tests, one after the other, skip the first start's
    // setting up of the profile after the first; the converted file's bytes.
    QByteArray Convert(const QString &name, const QByteArray &bytes, const QString &to, const QString &extension)
    {
        const QString source = dir.filePath(name);
        QFile file(source);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        static QTemporaryDir profileDir;
        EXPECT_TRUE(profileDir.isValid());
        const QString profile = QUrl::fromLocalFile(profileDir.filePath(QStringLiteral("profile"))).toString();
        QProcess process;
        process.start(soffice, {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
                                QStringLiteral("--convert-to"), to, QStringLiteral("--outdir"), dir.path(), source});
        EXPECT_TRUE(TestSupport::WaitWhileWorking(process)) << "soffice stopped working before its end";
        QFile converted(dir.filePath(QFileInfo(name).completeBaseName() + u'.' + extension));
        EXPECT_TRUE(converted.open(QIODevice::ReadOnly))
            << process.readAllStandardError().toStdString() << process.readAllStandardOutput().toStdString();
        return converted.readAll();
    }

    Goods goods;
    Report report;
    QString soffice;
    QTemporaryDir dir;
};

} // namespace

TEST_F(frxExportOffice, RtfReadsAsTheReportsTextsPageByPage)
{
    // The texts sit in positioned frames, which LibreOffice's plain-text
    // export leaves out: the document is read as it lays it out instead,
    // printed to PDF and read back with pdftotext, page by page.
    Convert(QStringLiteral("report.rtf"), frxExportToRtf(report.Doc.PreparedPages()), QStringLiteral("pdf"), QStringLiteral("pdf"));
    const QString text = RunTool(QStringLiteral("pdftotext"), {dir.filePath(QStringLiteral("report.pdf")), QStringLiteral("-")});
    QStringList pages = text.split(u'\f');
    while (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    ASSERT_EQ(pages.size(), 2) << text.toStdString();
    // Without spaces: the layout spaces digits from Chinese ("商品 40").
    auto lines = [](QString page) { return page.remove(u' ').split(u'\n', Qt::SkipEmptyParts); };
    auto bare = [](QString text) { return text.remove(u' '); };
    for (const QString &expected : {QStringLiteral("销售单"), QStringLiteral("商品名称"), QStringLiteral("可乐, \"罐装\""),
                                    QStringLiteral("第1页 共2页")})
        EXPECT_TRUE(lines(pages[0]).contains(bare(expected))) << expected.toStdString() << "\n" << text.toStdString();
    for (const QString &expected : {QStringLiteral("商品40"), QStringLiteral("第2页 共2页")})
        EXPECT_TRUE(lines(pages[1]).contains(bare(expected))) << expected.toStdString() << "\n" << text.toStdString();
}

TEST_F(frxExportOffice, ExcelXmlReadsAsCellsWithNumbersTyped)
{
    // Comma separated, '"' around texts, UTF-8, every text cell quoted: a
    // number comes out bare only when the cell holds a number.
    const QString csv = QString::fromUtf8(Convert(QStringLiteral("report.xml"), frxExportToExcelXml(report.Doc.PreparedPages()),
                                                  QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true"),
                                                  QStringLiteral("csv")));
    QStringList rows = csv.split(u'\n');
    auto rowWith = [&rows](const QString &cell) {
        for (const QString &row : rows) {
            if (row.contains(cell))
                return row;
        }
        return QString();
    };
    EXPECT_TRUE(rowWith(QStringLiteral("\"销售单\"")).size() > 0) << csv.toStdString();
    EXPECT_TRUE(rowWith(QStringLiteral("\"第1页 共2页\"")).size() > 0);
    EXPECT_TRUE(rowWith(QStringLiteral("\"第2页 共2页\"")).size() > 0);
    // The first row: its name (a quote inside doubled) beside its amount,
    // a number; the 40th likewise.
    EXPECT_TRUE(rowWith(QStringLiteral("\"可乐, \"\"罐装\"\"\",1.25")).size() > 0) << csv.toStdString();
    EXPECT_TRUE(rowWith(QStringLiteral("\"商品40\",50")).size() > 0) << csv.toStdString();
    EXPECT_FALSE(csv.contains(QStringLiteral("\"1.25\""))) << "amounts are numbers, not texts";
}
