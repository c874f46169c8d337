// Attachments of a bill on the bill form of qzTestBills.so, through the bill
// service of the server program over 127.0.0.1 on copies of the demo
// profile: uploaded from a file, listed, downloaded, viewed, made private
// and deleted by their owner; seen (and not changed) by another user.

#include "BillFormFixture.h"

#include "Actions/qzAttachment.h"
#include "Actions/qzBillIntf.h"

#include "qzExceptions.h"

#include "TROSuperTcpChannel.h"
#include "dxLayoutControl.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFileDialog>

namespace {

using namespace BillFormTest;

// Tests attachments from the form's links and dialogs down to the rows the server stores. The
// naming helpers are checked first without a client. The other tests start a client, open a
// purchase bill and save it, because files can be attached only to a saved bill; they then answer
// the dialogs from a prepared list and compare the screen with the ATTACHMENT table. Viewing goes
// through a replaceable function, so the tests record the path and no outside program starts.
TEST(AttachmentNames, SizeTextKindAndBareName)
{
    // The unit depends on the bytes and not on the rounded text: 1048575 bytes is one short of 1
    // MiB, so it stays in K and rounds to 1024.0K, while 1048576 becomes 1.0M.
    const struct
    {
        qint64 bytes;
        const char *text;
    } sizes[] = {{3, "0.0K"}, {1023, "1.0K"}, {1048575, "1024.0K"}, {1048576, "1.0M"}, {5242880, "5.0M"}};
    for (const auto &s : sizes)
        EXPECT_EQ(TqzAttachmentController::SizeText(s.bytes), QString::fromLatin1(s.text)) << s.bytes;

    // The extension counts without regard to case. A trailing dot or space must not hide an
    // executable, since Windows drops both from file names: "a.exe." is still 311. A name without
    // an extension gets 310.
    const struct
    {
        const char *name;
        int kind;
    } kinds[] = {{"a.xls", 309}, {"a.zip", 310},   {"noext", 310},  {"a.exe", 311}, {"A.COM", 311},
                 {"a.exe.", 311}, {"a.exe ", 311}, {"a.txt", 312},  {"a.mp3", 313}, {"a.JPG", 314},
                 {"a.png", 314}, {"a.gif", 314},   {"a.bmp", 314},  {"a.doc", 315}, {"a.pdf", 316},
                 {"a.rar", 317}, {"a.mpeg", 318},  {"a.wmv", 318},  {"a.htm", 319}, {"a.html", 319}};
    for (const auto &k : kinds)
        EXPECT_EQ(TqzAttachmentController::FileTypeToInt(QString::fromLatin1(k.name)), k.kind) << k.name;

    // Both kinds of slash end a folder part, and only the last part is kept. Where nothing usable
    // remains, as with "../", ".." or an empty name, the fixed name 附件 takes its place.
    const struct
    {
        const char *stored;
        const char *bare;
    } names[] = {{"合同.pdf", "合同.pdf"}, {"..\\..\\x.txt", "x.txt"}, {"/etc/passwd", "passwd"},
                 {"../", "附件"},          {"..", "附件"},           {"", "附件"}};
    for (const auto &n : names)
        EXPECT_EQ(TqzAttachmentController::BareFileName(QString::fromUtf8(n.stored)), QString::fromUtf8(n.bare))
            << n.stored;
}

// Adds a temporary folder and helpers for files and dialogs to the bill form fixture. The folder
// is a member, so each test has a new one and it is removed with the test.
class Attachments : public BillFormFixture
{
protected:
    // A file of the given bytes in the test's folder.
    QString File(const QString &name, const QByteArray &content)
    {
        const QString path = files.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The QFile closes when this function returns, which writes out its buffer, so the content
        // is complete before an upload reads it.
        file.write(content);
        return path;
    }
    static ModalAnswers::Answer Choose(const QString &path)
    {
        // The path is captured by value, because the answer runs later, when the dialog opens, and
        // the caller's string may be gone by then.
        return [path](QWidget *w) {
            auto *dialog = qobject_cast<QFileDialog *>(w);
            ASSERT_NE(dialog, nullptr) << DialogTest::Describe(w);
            DialogTest::Choose(dialog, path);
        };
    }
    // Uploads the file to the bill on screen; the message boxes' texts.
    QStringList Upload(TqzBillActionHandler *h, const QString &path, QList<ModalAnswers::Answer> more = {})
    {
        // Answers are used in the order the windows appear: the file dialog first, then the
        // message boxes in more. An empty result means that no box came up.
        return Answered(QList<ModalAnswers::Answer>{Choose(path)} + more, [&] { h->AttachFile(); });
    }
    int Stored(qint64 bill) const
    {
        // Counts rows in the database, so it also shows when the list on screen and the stored
        // files disagree.
        return Value(QStringLiteral("SELECT COUNT(*) FROM ATTACHMENT WHERE BILLID = %1").arg(bill)).toInt();
    }
    static QStringList Captions(TqzAttachmentItem *item)
    {
        QStringList captions;
        // A check box is written in square brackets, so the expected list tells [公开] apart from a
        // clickable caption. The cast assumes that a control in this group is a check box.
        for (TdxLayoutItem *i : item->Group->AllItems())
            captions << (i->Control() ? QStringLiteral("[%1]").arg(qobject_cast<QCheckBox *>(i->Control())->text())
                                      : i->Caption());
        return captions;
    }

    QTemporaryDir files;
};

TEST_F(Attachments, TheOwnerUploadsListsDownloadsViewsHidesAndDeletes)
{
    StartClient();
    TqzBillActionHandler *h = RunPurchase();
    ASSERT_NE(h, nullptr);
    TdxLayoutGroup *area = h->GetFormIntf()->GetAttachmentGroup();
    EXPECT_FALSE(area->isVisibleTo(area->parentWidget())); // a new bill has none
    SavePurchase(h, 10, 2);
    TqzAttachmentController *attachments = h->AttachmentController;
    ASSERT_NE(attachments, nullptr);

    EXPECT_EQ(Upload(h, File(QStringLiteral("x.txt"), "abc")), QStringList());
    ASSERT_EQ(attachments->Count(), 1);
    EXPECT_TRUE(area->isVisibleTo(area->parentWidget()));
    // Five columns are joined into one string and checked together. The last one, TOALL, is 1: a
    // new file starts out public, as the check box also shows below.
    EXPECT_EQ(Value(QStringLiteral("SELECT FILENAME || '|' || FILETYPE || '|' || FILESIZE || '|' || FILEOWNER || '|' || "
                                   "TOALL FROM ATTACHMENT WHERE BILLID = %1")
                        .arg(h->BillId))
                  .toString(),
              QStringLiteral("x.txt|312|3|0|1"));
    // Listed again from the server as it was shown after the upload.
    h->RefreshAttachment();
    ASSERT_EQ(attachments->Count(), 1);
    TqzAttachmentItem *item = attachments->Item(0);
    EXPECT_EQ(Captions(item), (QStringList{"x.txt(0.0K) 下载", "查看", "删除", "[公开]"}));
    EXPECT_EQ(item->FileItem->CaptionImageIndex(), 312);
    EXPECT_TRUE(item->ToAllCheckBox->isChecked());

    const QString saved = files.filePath(QStringLiteral("saved.txt"));
    // Two windows are expected, the save dialog and then the success message; only the message
    // leaves a text in the result.
    EXPECT_EQ(Answered({Choose(saved), ModalAnswers::Button(0)}, [&] { item->OnFileItemClick(); }),
              QStringList{QStringLiteral("成功下载附件！")});
    QFile download(saved);
    ASSERT_TRUE(download.open(QIODevice::ReadOnly));
    EXPECT_EQ(download.readAll(), QByteArray("abc"));
    // A file from the server must not be executable after the download, whoever the user is.
    EXPECT_FALSE(download.permissions() & (QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther));

    QString opened;
    // The function is static and so outlasts this test, while the lambda refers to a local
    // variable. Each test that views a file therefore sets its own first.
    TqzAttachmentController::OpenWithShell() = [&](const QString &path) { opened = path; };
    item->OnViewItemClick();
    EXPECT_EQ(QFileInfo(opened).fileName(), QStringLiteral("x.txt"));
    EXPECT_EQ(QFileInfo(opened).absolutePath(), QFileInfo(TqzAttachmentController::ViewFolder()).absoluteFilePath());
    // The viewing folder is this user's alone.
    EXPECT_FALSE(QFileInfo(TqzAttachmentController::ViewFolder()).permissions() &
                 (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                  QFileDevice::WriteOther | QFileDevice::ExeOther));

    // The click alone saves the change; no save of the bill is needed before the table and the
    // item both read 0.
    item->ToAllCheckBox->click();
    EXPECT_EQ(Value(QStringLiteral("SELECT TOALL FROM ATTACHMENT WHERE BILLID = %1").arg(h->BillId)).toInt(), 0);
    EXPECT_EQ(item->ToAll, 0);

    // Cancelled, then confirmed.
    EXPECT_EQ(Answered({ModalAnswers::Button(1)}, [&] { item->OnDeleteItemClick(); }),
              QStringList{QStringLiteral("确定要删除此附件吗？")});
    // The cancelled question must leave the stored row; only button 0 in the next step deletes it.
    EXPECT_EQ(Stored(h->BillId), 1);
    EXPECT_EQ(Answered({ModalAnswers::Button(0)}, [&] { item->OnDeleteItemClick(); }),
              QStringList{QStringLiteral("确定要删除此附件吗？")});
    EXPECT_EQ(attachments->Count(), 0);
    EXPECT_EQ(Stored(h->BillId), 0);
    // Read from the server again, the list is still empty, so the deletion was not only on screen.
    // Without files the whole group is hidden.
    h->RefreshAttachment();
    EXPECT_FALSE(area->isVisibleTo(area->parentWidget()));
}

TEST_F(Attachments, AnUnsavedBillAndExecutablesAreRefused)
{
    StartClient();
    TqzBillActionHandler *h = RunPurchase();
    ASSERT_NE(h, nullptr);
    // Only a message box is answered, so the refusal must come before any file dialog opens.
    // EqzAbort then ends the call after the user has seen the message.
    EXPECT_EQ(Answered({ModalAnswers::Button(0)}, [&] { EXPECT_THROW(h->AttachFile(), EqzAbort); }),
              QStringList{QStringLiteral("此单尚未保存，请先保存单据!")});
    EXPECT_EQ(Stored(h->BillId), 0);

    SavePurchase(h, 1, 2);
    // Storing an executable is allowed and asks nothing. The refusal comes only when it is to be
    // viewed, and the upper-case extension changes nothing in that.
    EXPECT_EQ(Upload(h, File(QStringLiteral("setup.EXE"), "MZ")), QStringList());
    ASSERT_EQ(h->AttachmentController->Count(), 1);
    TqzAttachmentItem *item = h->AttachmentController->Item(0);
    EXPECT_EQ(item->FileItem->CaptionImageIndex(), 311);
    bool opened = false;
    TqzAttachmentController::OpenWithShell() = [&](const QString &) { opened = true; };
    EXPECT_EQ(Answered({ModalAnswers::Button(0)}, [&] { EXPECT_THROW(item->OnViewItemClick(), EqzAbort); }),
              QStringList{QStringLiteral("不能查看可执行文件，请下载到本地后执行!")});
    // Viewing has to stop before the opening function is reached, not just show a message.
    EXPECT_FALSE(opened);
}

// A name stored by some other client stays inside the viewing folder.
TEST_F(Attachments, AStoredPathIsViewedUnderItsBareName)
{
    StartClient();
    TqzBillActionHandler *h = RunPurchase();
    ASSERT_NE(h, nullptr);
    SavePurchase(h, 1, 2);
    // The row is written straight to the table, past the client's upload. Its name would climb
    // three folders up if it were joined to the viewing folder as it stands; BareFileName leaves
    // x.txt.
    ExecSQL(QStringLiteral("INSERT INTO ATTACHMENT (ID_, BILLID, FILENAME, FILETYPE, FILESIZE, FILEOWNER, TOALL, FILE_) "
                           "VALUES (96001, %1, '../../../x.txt', '312', 2, 0, 1, 'hi')")
                .arg(h->BillId));
    h->RefreshAttachment();
    ASSERT_EQ(h->AttachmentController->Count(), 1);
    QString opened;
    TqzAttachmentController::OpenWithShell() = [&](const QString &path) { opened = path; };
    h->AttachmentController->Item(0)->OnViewItemClick();
    // The full path is compared, so the file can lie in no other folder.
    EXPECT_EQ(opened, TqzAttachmentController::ViewFolder() + QStringLiteral("/x.txt"));
    QFile file(opened);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("hi"));
}

TEST_F(Attachments, TheSizeDecidesBeforeTheFileIsRead)
{
    StartClient();
    TqzBillActionHandler *h = RunPurchase();
    ASSERT_NE(h, nullptr);
    SavePurchase(h, 1, 2);
    // At 5 MiB no question; a byte more asks, and cancel uploads nothing.
    EXPECT_EQ(Upload(h, File(QStringLiteral("five.bin"), QByteArray(5242880, 'x'))), QStringList());
    // 5 MiB is 5242880 bytes, and that size still passes without a question. With 5242881 the box
    // appears, and button 1 cancels before a row is stored.
    EXPECT_EQ(Upload(h, File(QStringLiteral("more.bin"), QByteArray(5242881, 'y')), {ModalAnswers::Button(1)}),
              QStringList{QStringLiteral("上传的文件大于5M，是否继续？")});
    EXPECT_EQ(Stored(h->BillId), 1);
    // more.bin already exists from the cancelled attempt, so its path is used again without
    // writing the file anew.
    EXPECT_EQ(Upload(h, files.filePath(QStringLiteral("more.bin")), {ModalAnswers::Button(0)}),
              QStringList{QStringLiteral("上传的文件大于5M，是否继续？")});
    EXPECT_EQ(Stored(h->BillId), 2);
    EXPECT_EQ(Value(QStringLiteral("SELECT FILESIZE FROM ATTACHMENT WHERE BILLID = %1 AND FILENAME = 'more.bin'")
                        .arg(h->BillId))
                  .toLongLong(),
              5242881);

    // A file the channel cannot carry in one request is refused with the
    // limit, before anything is read or sent.
    Framework()->GetChannel()->SetMaxPackageSize(2 * 1048576);
    // Taken before the attempt and compared after it: an equal count proves that no update request
    // went out.
    const int updates = Sent(u"UpdateData");
    // The same five.bin was accepted earlier in this test, so the refusal comes from the smaller
    // package size alone. The limit shown, 1.9M, lies below the full 2 MiB of a package.
    EXPECT_EQ(Answered({Choose(files.filePath(QStringLiteral("five.bin"))), ModalAnswers::Button(0)},
                       [&] { EXPECT_THROW(h->AttachFile(), EqzAbort); }),
              QStringList{QStringLiteral("上传的文件不能大于1.9M，此文件为5.0M!")});
    EXPECT_EQ(Sent(u"UpdateData"), updates);

    // A file gone between the choice and the upload.
    const QString gone = File(QStringLiteral("gone.txt"), "abc");
    // The file is removed inside the dialog's answer, after it was chosen but before AttachFile
    // goes on, which is the only moment that gives this case.
    EXPECT_EQ(Answered({[gone](QWidget *w) {
                            DialogTest::Choose(qobject_cast<QFileDialog *>(w), gone);
                            QFile::remove(gone);
                        },
                        ModalAnswers::Button(0)},
                       [&] { EXPECT_THROW(h->AttachFile(), EqzAbort); }),
              QStringList{QStringLiteral("文件“%1”不存在或已被移走，请重新选择!").arg(gone)});
    EXPECT_EQ(Stored(h->BillId), 2);
}

TEST_F(Attachments, AnotherUserSeesPublicFilesOnlyAndCannotChangeThem)
{
    StartClient();
    TqzBillActionHandler *h = RunPurchase();
    ASSERT_NE(h, nullptr);
    SavePurchase(h, 1, 2);
    const qint64 bill = h->BillId;
    Upload(h, File(QStringLiteral("public.txt"), "pub"));
    Upload(h, File(QStringLiteral("private.txt"), "pri"));
    ASSERT_EQ(h->AttachmentController->Count(), 2);
    // private.txt was uploaded second and is item 1; the click takes away its public mark, so one
    // file of each sort is stored.
    h->AttachmentController->Item(1)->ToAllCheckBox->click();
    const qint64 shared = h->AttachmentController->Item(0)->Id;
    // The first client ends here. Bill and file are remembered by id, and h is fetched again from
    // the second client.
    StopClient();

    StartClient(kClerk, kClerkPassword);
    h = RunPurchase();
    ASSERT_NE(h, nullptr);
    h->OpenBill(bill, false);
    ASSERT_EQ(h->AttachmentController->Count(), 1);
    TqzAttachmentItem *item = h->AttachmentController->Item(0);
    EXPECT_EQ(Captions(item), (QStringList{"public.txt(0.0K) 下载", "查看"}));
    // For a file of someone else these two items are not created at all, so code that uses them
    // must allow for null.
    EXPECT_EQ(item->DeleteItem, nullptr);
    EXPECT_EQ(item->ToAllCheckBox, nullptr);
    QString opened;
    TqzAttachmentController::OpenWithShell() = [&](const QString &path) { opened = path; };
    item->OnViewItemClick();
    EXPECT_FALSE(opened.isEmpty());

    // The module's own call, as a changed client would send it.
    IqzBillSupport *support = Framework()->GetBillSupportInterface();
    // Both control values have to be refused by the call itself, since the form's missing links do
    // not stop a client that calls the service directly.
    for (int control : {0, 1})
        try {
            support->AttachmentControl(control, shared, 0);
            // Reached only if the call returned normally, and that counts as a failure.
            ADD_FAILURE() << "control " << control << " was not refused";
        } catch (const std::exception &e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("只有上传者才能修改或删除该附件！")))
                << e.what();
        }
    // The error message is not enough: the public mark and both rows must also be unchanged
    // afterwards.
    EXPECT_EQ(Value(QStringLiteral("SELECT TOALL FROM ATTACHMENT WHERE ID_ = %1").arg(shared)).toInt(), 1);
    EXPECT_EQ(Stored(bill), 2);
}

TEST_F(Attachments, DiscardingABillWithFilesAsksAndTakesThemAlong)
{
    StartClient();
    TqzBillActionHandler *h = RunPurchase();
    ASSERT_NE(h, nullptr);
    SavePurchase(h, 1, 2);
    const qint64 bill = h->BillId;
    Upload(h, File(QStringLiteral("x.txt"), "abc"));
    const QString question = QStringLiteral("此单存在附件，作废此单将会删除附件，是否继续？");
    // Button 1 cancels, so the bill keeps its status and its row in BILL.
    EXPECT_EQ(Answered({ModalAnswers::Button(1)}, [&] { h->DiscardBill(); }), QStringList{question});
    EXPECT_EQ(h->BillStatus, bsNormal);
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM BILL WHERE ID_ = %1").arg(bill)).toInt(), 1);
    EXPECT_EQ(Answered({ModalAnswers::Button(0)}, [&] { h->DiscardBill(); }), QStringList{question});
    EXPECT_EQ(h->BillStatus, bsDiscarded);
    // Once confirmed, the bill's row leaves BILL and its attachment rows go with it, so no file is
    // left pointing at a missing bill.
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM BILL WHERE ID_ = %1").arg(bill)).toInt(), 0);
    EXPECT_EQ(Stored(bill), 0);
}

} // namespace
