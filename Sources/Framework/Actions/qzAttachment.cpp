/*
 * Shows the attachments of a bill as rows of links in the bill form's attachment group and moves
 * the files between disk and server. RefreshFiles reads the list and AddFile makes one item per
 * row; the item wires its own links for saving, viewing, deleting and publishing. AttachFile
 * checks a chosen file, and the constructor of TqzEmptyAttachmentItem uploads it before building
 * the same kind of row. File contents travel through a data adapter kept on the bill's data
 * object, while deletion and the public flag go through the bill support interface. The controller
 * owns the items, and they reach the bill through its ActionHandler.
 */
#include "qzAttachment.h"

#include "qzBillActionBase.h"
#include "qzBillDataObject.h"
#include "qzBillIntf.h"

#include "qzClientClasses.h"
#include "qzClientDBUtils.h"
#include "qzClientUtils.h"
#include "qzFramework.h"

#include "qzExceptions.h"

#include "DADataTable.h"
#include "DARemoteDataAdapter.h"
#include "TRODynamicRequest.h"
#include "TROSuperTcpChannel.h"
#include "cxFormatFloat.h"
#include "dxLayoutControl.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QScopeGuard>
#include <QtCore/QSignalBlocker>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtWidgets/QApplication>
#include <QtGui/QDesktopServices>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFileDialog>

namespace {

// Must stay equal to the number FileTypeToInt gives "exe" and "com", because OnViewItemClick
// refuses to open a file by comparing the two.
constexpr int kExecutable = 311;
// In bytes: 5 * 1024 * 1024 = 5242880. The comparison is strict, so a file of exactly this size is
// uploaded without a question.
constexpr qint64 kAskAbove = 5242880;
// What a request carries besides the file: the names, types and values of
// the row's other fields and the message's own header.
constexpr qint64 kRequestEnvelope = 64 * 1024;
const QString kFileFilter = QStringLiteral("所有文件(*.*) (*)");

// Throws instead of returning nullptr, so callers can use the result directly.
IqzBillSupport *billSupport()
{
    IqzBillSupport *support = Framework() ? Framework()->GetBillSupportInterface() : nullptr;
    if (!support)
        throw EqzError(QStringLiteral("没有找到单据模块！"));
    return support;
}

qint64 currentUser()
{
    return ClientConfig()->UserId;
}

// A link: a caption the user clicks, without a control, drawn as a link.
TdxLayoutItem *addLink(TdxLayoutGroup *group, const QString &name, const QString &caption)
{
    // One look is shared by all links and made on the first call. Its parent is qApp, so the
    // application object must exist by then.
    static TdxLayoutLookAndFeel *const look = [] {
        auto *l = new TdxLayoutLookAndFeel(qApp);
        l->ItemCaptionColor = QColor(0, 0, 192);
        l->HotTrack = true;
        return l;
    }();
    TdxLayoutItem *item = group->AddItem(name, caption, nullptr);
    item->SetLookAndFeel(look);
    item->setCursor(Qt::PointingHandCursor);
    return item;
}

} // namespace

// --- the controller -----------------------------------------------------------------

TqzAttachmentController::TqzAttachmentController(TqzBillActionBase *actionHandler)
    : QObject(actionHandler), ActionHandler(actionHandler)
{
}

TqzAttachmentController::~TqzAttachmentController() = default;

// Gives nullptr when the handler, its form or the form's group is missing. Callers take that as
// having nowhere to show rows.
TdxLayoutGroup *TqzAttachmentController::AttachmentGroup() const
{
    IqzBillForm *form = ActionHandler ? ActionHandler->GetFormIntf() : nullptr;
    return form ? form->GetAttachmentGroup() : nullptr;
}

int TqzAttachmentController::FileTypeToInt(const QString &fileName)
{
    // Windows drops trailing dots and blanks of a name: "x.exe." runs as
    // "x.exe" there, so it counts as one.
    QString name = fileName;
    // Without this, "x.exe." would have an empty suffix and get 310 instead of 311.
    while (name.endsWith(u'.') || name.endsWith(u' '))
        name.chop(1);
    // Only the text after the last dot counts, in lower case: "a.b.PDF" gives "pdf" and so 316. A
    // name without a suffix, or with one not in the table, gets 310.
    const QString ext = QFileInfo(name).suffix().toLower();
    static const QHash<QString, int> kinds{
        {QStringLiteral("xls"), 309},  {QStringLiteral("exe"), 311},  {QStringLiteral("com"), 311},
        {QStringLiteral("txt"), 312},  {QStringLiteral("mp3"), 313},  {QStringLiteral("jpg"), 314},
        {QStringLiteral("png"), 314},  {QStringLiteral("gif"), 314},  {QStringLiteral("bmp"), 314},
        {QStringLiteral("doc"), 315},  {QStringLiteral("pdf"), 316},  {QStringLiteral("rar"), 317},
        {QStringLiteral("avi"), 318},  {QStringLiteral("wmv"), 318},  {QStringLiteral("mpg"), 318},
        {QStringLiteral("mpeg"), 318}, {QStringLiteral("htm"), 319},  {QStringLiteral("html"), 319},
    };
    return kinds.value(ext, 310);
}

// Below 1048576 bytes the size is given in K, from there on in M: 1536 gives "1.5K" and 5242880
// gives "5.0M".
QString TqzAttachmentController::SizeText(qint64 bytes)
{
    if (bytes < 1048576)
        return cxFormatFloat(QStringLiteral("0.0"), double(bytes) / 1024) + u'K';
    return cxFormatFloat(QStringLiteral("0.0"), double(bytes) / 1048576) + u'M';
}

// A stored name comes from whoever uploaded it: only its last part is
// kept, so a name like "..\..\x" or "/etc/x" stays inside our folder.
QString TqzAttachmentController::BareFileName(const QString &fileName)
{
    QString name = fileName;
    // Backslashes become slashes first, so one search finds the last part of either kind of path
    // on any platform: "..\..\x" turns into "../../x" and is cut to "x".
    name.replace(u'\\', u'/');
    name = name.mid(name.lastIndexOf(u'/') + 1);
    name.remove(QChar(0));
    // Tested after the cut and the removal, since both can leave nothing: "docs/" ends up empty.
    // An empty name, "." and ".." cannot name a file, so a fixed name takes their place.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("附件");
    return name;
}

// The largest file that fits in one request next to its envelope. Without a channel 64 MB is
// assumed: 67108864 - 65536 = 67043328 bytes, which SizeText shows as "63.9M".
qint64 TqzAttachmentController::MaxUploadSize()
{
    const auto channel = Framework() ? Framework()->GetChannel() : nullptr;
    const qint64 limit = channel ? channel->MaxPackageSize() : 64 * 1024 * 1024;
    return limit - kRequestEnvelope;
}

// The folder is made on the first call, shared by all later views in this process and removed with
// its contents when the static object is destroyed at a normal exit. If it could not be made,
// later calls throw again, as the static is not built a second time.
QString TqzAttachmentController::ViewFolder()
{
    // QTemporaryDir makes the folder for this user alone (0700).
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/qzAttachments-XXXXXX"));
    if (!folder.isValid())
        throw EqzError(QStringLiteral("无法建立临时文件夹：") + folder.errorString());
    return folder.path();
}

// Returns a reference to the stored function, so assigning to it changes how viewed files are
// opened from then on. The default hands the path to the desktop's own application for it.
std::function<void(const QString &)> &TqzAttachmentController::OpenWithShell()
{
    static std::function<void(const QString &)> open = [](const QString &path) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    };
    return open;
}

// Compares addresses, not attachment ids. The -1 for an unknown item can be passed on to
// DeleteFile, which ignores it.
int TqzAttachmentController::IndexOf(const TqzAttachmentItem *item) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].get() == item)
            return int(i);
    return -1;
}

void TqzAttachmentController::ClearFiles()
{
    while (!m_items.empty())
        DeleteFile(0);
}

// Destroys the item, and its destructor takes the row off the form. The attachment on the server
// is not touched; OnDeleteItemClick deletes that beforehand.
void TqzAttachmentController::DeleteFile(int index)
{
    if (index < 0 || index >= Count())
        return;
    m_items.erase(m_items.begin() + index);
}

// The table must stand on the row to show. The item copies what it needs while it is built and
// keeps no reference to the table.
void TqzAttachmentController::AddFile(TDADataTable &dataSet)
{
    TdxLayoutGroup *group = AttachmentGroup();
    if (!group)
        return;
    TdxLayoutGroup *row = group->AddGroup(QStringLiteral("lgAttachment%1").arg(Count()), Qt::Horizontal);
    m_items.push_back(std::make_unique<TqzAttachmentItem>(row, dataSet, this));
}

// A form without an attachment group shows no attachments: nothing is
// asked of the server for it. The rows come from the profile's view
// ATTACHMENTLIST: a client's statement may not read ATTACHMENT, whose files
// only GetBillAttachment hands out.
void TqzAttachmentController::RefreshFiles()
{
    // Comes before the group is checked, so old rows are dropped even when nothing new can be
    // shown.
    ClearFiles();
    TdxLayoutGroup *group = AttachmentGroup();
    if (!group || !ActionHandler)
        return;
    TDADataTable rows;
    // Lists the public files and the user's own: one with toAll 0 and FileOwner 7 appears for user
    // 7 alone. File_ is not selected, since the content is fetched only on download or view.
    OpenBySelect(rows, QStringLiteral("select Id_, cd_, md_, BillId, FileName, FileType, FileSize,FileOwner, toAll "
                                      "From AttachmentList Where BillId=%1 and (toAll = 1 or FileOwner=%2)")
                           .arg(ActionHandler->BillId)
                           .arg(currentUser()));
    if (!rows.Active() || rows.IsEmpty()) {
        group->setVisible(false);
        return;
    }
    group->setVisible(true);
    rows.DisableControls();
    // The guard enables the controls again even if AddFile throws halfway through the rows.
    const auto enable = qScopeGuard([&] { rows.EnableControls(); });
    for (rows.First(); !rows.Eof(); rows.Next())
        AddFile(rows);
}

// Asks by bill alone, without the public-or-own condition of RefreshFiles, so a file another user
// keeps private counts here as well.
bool TqzAttachmentController::HasAttachment()
{
    if (!ActionHandler)
        return false;
    TDADataTable rows;
    OpenBySelect(rows, QStringLiteral("select 1 from AttachmentList where billid = %1").arg(ActionHandler->BillId));
    return rows.Active() && !rows.IsEmpty();
}

void TqzAttachmentController::AttachFile()
{
    if (!ActionHandler)
        return;
    // The attachment row stores the BillId, so the bill itself must already be on the server.
    TDADataTable saved;
    OpenBySelect(saved, QStringLiteral("select 1 from bill where Id_=%1").arg(ActionHandler->BillId));
    if (!saved.Active() || saved.IsEmpty()) {
        ShowTip(QStringLiteral("此单尚未保存，请先保存单据!"));
        Abort();
    }
    QFileDialog dialog(nullptr, QStringLiteral("上传附件"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(kFileFilter);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    // The size decides before anything is read: a file the channel cannot
    // carry in one request is refused with the limit.
    const QFileInfo file(path);
    if (!file.isFile()) {
        ShowTip(QStringLiteral("文件“%1”不存在或已被移走，请重新选择!").arg(QDir::toNativeSeparators(path)));
        Abort();
    }
    const qint64 limit = MaxUploadSize();
    // The hard limit is tested before the 5 MB question, so the user is not asked about a file
    // that would be refused anyway.
    if (file.size() > limit) {
        ShowTip(QStringLiteral("上传的文件不能大于%1，此文件为%2!").arg(SizeText(limit), SizeText(file.size())));
        Abort();
    }
    if (file.size() > kAskAbove && !AskWithCancel(QStringLiteral("上传的文件大于5M，是否继续？")))
        return;
    TdxLayoutGroup *group = AttachmentGroup();
    // The constructor does the whole upload before push_back runs, so a failure in it leaves the
    // list as it was. Without a group the file is still uploaded, only no row is built.
    m_items.push_back(std::make_unique<TqzEmptyAttachmentItem>(group, path, this));
    if (group)
        group->setVisible(true);
}

// --- one attachment ---------------------------------------------------------------------

TqzAttachmentItem::TqzAttachmentItem(TdxLayoutGroup *group, TqzAttachmentController *controller)
    : Group(group), Controller(controller), Table(std::make_unique<TDADataTable>(QStringLiteral("Attachment")))
{
}

// The delegated constructor has finished when BuildLayOut runs, so if that throws, the destructor
// still runs and removes the partly built row.
TqzAttachmentItem::TqzAttachmentItem(TdxLayoutGroup *group, TDADataTable &dataSet,
                                     TqzAttachmentController *controller)
    : TqzAttachmentItem(group, controller)
{
    BuildLayOut(group, dataSet);
}

// The row's widgets go at once (a click may be what removes them, so they
// are deleted once its event is over).
TqzAttachmentItem::~TqzAttachmentItem()
{
    if (!Group)
        return;
    // The click handlers capture this item, while the widgets live on until deleteLater takes
    // effect. Cutting the connections keeps a late click from reaching a destroyed item.
    for (QObject *sender : std::initializer_list<QObject *>{FileItem, ViewItem, DeleteItem, ToAllCheckBox})
        if (sender)
            QObject::disconnect(sender, nullptr, nullptr, nullptr);
    Group->hide();
    // Without a parent the group is no longer deleted along with the form, so the deleteLater
    // below is what frees it.
    Group->setParent(nullptr);
    Group->deleteLater();
}

// The adapter is fetched on first use and then kept on the bill's data object, so the items of one
// bill share it. It is tested again after the fetch, because the bill module may have given none.
TDARemoteDataAdapter &TqzAttachmentItem::adapter()
{
    TqzBillDataObject *data = Controller->ActionHandler ? Controller->ActionHandler->BillDataObject : nullptr;
    if (!data)
        throw EqzError(QStringLiteral("没有单据数据对象！"));
    if (!data->GetAttachmentDataAdapter())
        data->SetAttachmentDataAdapter(billSupport()->GetBillAttachmentAdapter());
    if (!data->GetAttachmentDataAdapter())
        throw EqzError(QStringLiteral("没有附件数据适配器！"));
    return *data->GetAttachmentDataAdapter();
}

// Serves both a row of the list and the row just uploaded, so both tables need the fields read
// here. The content field is not among them.
void TqzAttachmentItem::BuildLayOut(TdxLayoutGroup *group, TDADataTable &dataSet)
{
    if (!group)
        return;
    if (TdxLayoutGroup *area = Controller->AttachmentGroup())
        area->setVisible(true);
    // Set before the widgets are added, so the destructor can remove them. For a new upload this
    // is the first time the item gets a group.
    Group = group;
    Id = dataSet.FieldByName(QStringLiteral("Id_")).AsLargeInt();
    FileName = dataSet.FieldByName(QStringLiteral("FileName")).AsString();
    ToAll = dataSet.FieldByName(QStringLiteral("toAll")).Value().toInt();
    const QString size = TqzAttachmentController::SizeText(dataSet.FieldByName(QStringLiteral("FileSize")).Value().toLongLong());

    // A file of 1536 bytes named a.pdf reads "a.pdf(1.5K) 下载".
    FileItem = addLink(group, QStringLiteral("liFile"),
                       QStringLiteral("%1(%2) %3").arg(FileName, size, QStringLiteral("下载")));
    // The stored file type doubles as the image index, so the numbers in FileTypeToInt must match
    // the image list.
    FileItem->SetCaptionImageIndex(dataSet.FieldByName(QStringLiteral("FileType")).Value().toInt());
    QObject::connect(FileItem, &TdxLayoutItem::CaptionClicked, FileItem, [this] {
        RunEventHandler([this] { OnFileItemClick(); });
    });
    ViewItem = addLink(group, QStringLiteral("liView"), QStringLiteral("查看"));
    QObject::connect(ViewItem, &TdxLayoutItem::CaptionClicked, ViewItem, [this] {
        RunEventHandler([this] { OnViewItemClick(); });
    });
    const TDAField &owner = dataSet.FieldByName(QStringLiteral("FileOwner"));
    // Only the owner gets the delete link and the public box; a row without an owner offers them
    // to nobody. For other users both stay unset, which is why the destructor tests each pointer.
    if (!owner.IsNull() && owner.AsLargeInt() == currentUser()) {
        DeleteItem = addLink(group, QStringLiteral("liDelete"), QStringLiteral("删除"));
        QObject::connect(DeleteItem, &TdxLayoutItem::CaptionClicked, DeleteItem, [this] {
            RunEventHandler([this] { OnDeleteItemClick(); });
        });
        ToAllCheckBox = new QCheckBox(QStringLiteral("公开"));
        ToAllCheckBox->setFixedWidth(48);
        ToAllCheckBox->setAttribute(Qt::WA_TranslucentBackground);
        ToAllCheckBox->setChecked(ToAll == 1);
        CheckBoxItem = group->AddItem(QStringLiteral("liToAll"), QString(), ToAllCheckBox);
        // Uses clicked, which setChecked does not emit, so setting the box from code never sends a
        // request to the server.
        QObject::connect(ToAllCheckBox, &QCheckBox::clicked, ToAllCheckBox, [this] {
            RunEventHandler([this] { OnToAllCheckBoxClick(); });
        });
    }
    group->AddStretch();
}

// Sets the method and the id every time, because the adapter is shared and may last have served
// another item.
void TqzAttachmentItem::LoadFileFromDataBase()
{
    TDARemoteDataAdapter &files = adapter();
    files.GetDataCall().SetMethodName(QStringLiteral("GetBillAttachment"));
    files.GetDataCall().ParamByName(u"AttachmentId").SetValue(Id);
    Table->Close();
    files.Fill({Table.get()});
}

// The target is opened only after the content has arrived, so a failed request leaves an existing
// file of that name untouched. Failures are thrown; the click handlers go through downloaded(),
// which turns them into a message.
void TqzAttachmentItem::DownloadFile(const QString &fileName)
{
    BeginWait();
    const auto restore = qScopeGuard([] { EndWait(); });
    LoadFileFromDataBase();
    if (!Table->Active() || Table->IsEmpty())
        throw EqzError(QStringLiteral("附件“%1”已不存在！").arg(FileName));
    // Taken out before the table is closed, which lets go of the table's rows.
    const QByteArray content = Table->FieldByName(QStringLiteral("File_")).AsBytes();
    Table->Close();
    // Written for reading and writing only: a downloaded file is never
    // made executable.
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EqzError(file.errorString());
    // Done while the file is still empty, so no content is written under wider default
    // permissions.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The flush matters because write may only fill a buffer. A full disk then shows up here as an
    // error and not unnoticed when the file is closed.
    if (file.write(content) != content.size() || !file.flush())
        throw EqzError(file.errorString());
}

namespace {

// Download and view report a failure as "发生错误：" and its text.
bool downloaded(TqzAttachmentItem &item, const QString &path)
{
    try {
        item.DownloadFile(path);
        return true;
    } catch (const EqzAbort &) {
        // An abort is passed on as it is, so it does not appear as a failed download.
        throw;
    } catch (const std::exception &e) {
        ShowTip(QStringLiteral("发生错误：") + GetErrorMessage(QString::fromUtf8(e.what())));
        return false;
    }
}

} // namespace

void TqzAttachmentItem::OnFileItemClick()
{
    QFileDialog dialog(nullptr, QStringLiteral("保存附件"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(kFileFilter);
    // The bare name keeps a stored path from steering the dialog to another folder.
    dialog.selectFile(TqzAttachmentController::BareFileName(FileName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    if (downloaded(*this, dialog.selectedFiles().constFirst()))
        ShowTip(QStringLiteral("成功下载附件！"));
}

// Viewed files go to a folder of this user's alone, under their bare name.
void TqzAttachmentItem::OnViewItemClick()
{
    // The type is worked out again from the name instead of being taken from the stored FileType.
    if (TqzAttachmentController::FileTypeToInt(FileName) == kExecutable) {
        ShowTip(QStringLiteral("不能查看可执行文件，请下载到本地后执行!"));
        Abort();
    }
    const QString path = TqzAttachmentController::ViewFolder() + u'/' + TqzAttachmentController::BareFileName(FileName);
    if (downloaded(*this, path))
        TqzAttachmentController::OpenWithShell()(path);
}

void TqzAttachmentItem::OnToAllCheckBoxClick()
{
    // The box has already changed when clicked arrives, so this is the wanted state, while ToAll
    // still holds the last one the server accepted.
    const int toAll = ToAllCheckBox && ToAllCheckBox->isChecked() ? 1 : 0;
    try {
        // The first argument picks the operation: 0 sets the public flag, 1 deletes, as
        // OnDeleteItemClick uses it.
        billSupport()->AttachmentControl(0, Id, toAll);
    } catch (...) {
        // The box shows what the server keeps.
        if (ToAllCheckBox) {
            const QSignalBlocker quiet(ToAllCheckBox.data());
            ToAllCheckBox->setChecked(ToAll == 1);
        }
        throw;
    }
    // Changed only after the server has accepted, so the catch above can always go back to it.
    ToAll = toAll;
}

void TqzAttachmentItem::OnDeleteItemClick()
{
    if (!AskWithCancel(QStringLiteral("确定要删除此附件吗？")))
        return;
    // The server goes first: if it throws, the row stays on the form.
    billSupport()->AttachmentControl(1, Id, 0);
    // Frees this item: nothing of it is touched afterwards.
    Controller->DeleteFile(Controller->IndexOf(this));
}

// --- a new upload ------------------------------------------------------------------------

TqzEmptyAttachmentItem::TqzEmptyAttachmentItem(TdxLayoutGroup *group, const QString &fileName,
                                               TqzAttachmentController *controller)
    : TqzAttachmentItem(nullptr, controller)
{
    // Used without a test, so the controller must have a handler; AttachFile returns early without
    // one. The base gets no group, so a failure before the upload ends leaves no row behind.
    TqzBillActionBase *handler = controller->ActionHandler;
    // Needed before the load, which asks by Id. The same number then becomes the key of the new
    // row.
    Id = Framework()->GetId();
    // The table takes its fields from the answer for an id no row has.
    LoadFileFromDataBase();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowTip(QStringLiteral("无法读取文件“%1”：%2").arg(QDir::toNativeSeparators(fileName), file.errorString()));
        Abort();
    }
    const QByteArray content = file.readAll();
    file.close();
    const QString bareName = TqzAttachmentController::BareFileName(QFileInfo(fileName).fileName());
    // One reading serves both cd_ and md_, so they are equal in a new row.
    const QDateTime now = ClientObject()->ServerNow();
    TDADataTable &row = *Table;
    row.Append();
    row.FieldByName(QStringLiteral("Id_")).SetValue(Id);
    row.FieldByName(QStringLiteral("cd_")).SetValue(now);
    row.FieldByName(QStringLiteral("md_")).SetValue(now);
    row.FieldByName(QStringLiteral("BillId")).SetValue(handler->BillId);
    row.FieldByName(QStringLiteral("FileOwner")).SetValue(currentUser());
    row.FieldByName(QStringLiteral("FileName")).SetValue(bareName);
    // Counts the bytes actually read, so it agrees with File_ even if the file changed after
    // AttachFile looked at its size.
    row.FieldByName(QStringLiteral("FileSize")).SetValue(qint64(content.size()));
    // A new attachment starts out public; its owner can clear the box afterwards.
    row.FieldByName(QStringLiteral("ToAll")).SetValue(1);
    row.FieldByName(QStringLiteral("FileType")).SetValue(TqzAttachmentController::FileTypeToInt(bareName));
    row.FieldByName(QStringLiteral("File_")).SetValue(content);
    row.Post();
    // Comes before the layout, so a row appears only for a file the server has taken.
    adapter().ApplyUpdates({Table.get()});
    if (group) {
        TdxLayoutGroup *rowGroup =
            group->AddGroup(QStringLiteral("lgAttachment%1").arg(Id), Qt::Horizontal);
        // Reads its values from the table's current row, so it must run before the table is
        // closed.
        BuildLayOut(rowGroup, row);
    }
    // The content stays on the server; the next download reads it again.
    Table->Close();
}
