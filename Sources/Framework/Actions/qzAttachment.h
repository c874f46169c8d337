#pragma once
// The files attached to a saved bill, listed in the bill form's attachment
// group: one row per file with a download link, a view link and, for the
// user who uploaded it, a delete link and the switch "公开" (shown to
// every user). The rows come from the ATTACHMENT table; files go up and
// down through the bill module's attachment adapter, changes through its
// AttachmentControl, and the server lets only the uploader (or the
// administrator) change or delete a file.
//
//     TqzAttachmentController attachments(billHandler);
//     attachments.RefreshFiles();   // the rows of the bill on screen
//     attachments.AttachFile();     // asks for a file and uploads it

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class TDADataTable;
class TDARemoteDataAdapter;
class TdxLayoutGroup;
class TdxLayoutItem;
class TqzAttachmentController;
class TqzBillActionBase;

class TqzAttachmentItem
{
public:
    // A row of the listed dataset, shown in the group.
    TqzAttachmentItem(TdxLayoutGroup *group, TDADataTable &dataSet, TqzAttachmentController *controller);
    virtual ~TqzAttachmentItem();
    TqzAttachmentItem(const TqzAttachmentItem &) = delete;
    TqzAttachmentItem &operator=(const TqzAttachmentItem &) = delete;

    // Lays out the current row of the dataset in the group.
    void BuildLayOut(TdxLayoutGroup *group, TDADataTable &dataSet);
    // Reads the row with the file into the item's table.
    void LoadFileFromDataBase();
    // Saves the file under the path.
    void DownloadFile(const QString &fileName);

    // The links and the switch.
    void OnFileItemClick();
    void OnViewItemClick();
    void OnDeleteItemClick();
    void OnToAllCheckBoxClick();

    qint64 Id = 0;
    int ToAll = 0;
    QString FileName;
    QPointer<TdxLayoutGroup> Group;
    QPointer<TdxLayoutItem> FileItem;
    QPointer<TdxLayoutItem> ViewItem;
    QPointer<TdxLayoutItem> DeleteItem;
    QPointer<TdxLayoutItem> CheckBoxItem;
    QPointer<QCheckBox> ToAllCheckBox;
    TqzAttachmentController *Controller;
    // The item's own copy of the attachment row ("Attachment").
    std::unique_ptr<TDADataTable> Table;

protected:
    TqzAttachmentItem(TdxLayoutGroup *group, TqzAttachmentController *controller);
    TDARemoteDataAdapter &adapter();
};

// A file of the user's, uploaded to the bill and shown as a new row.
class TqzEmptyAttachmentItem : public TqzAttachmentItem
{
public:
    TqzEmptyAttachmentItem(TdxLayoutGroup *group, const QString &fileName, TqzAttachmentController *controller);
};

class TqzAttachmentController : public QObject
{
    Q_OBJECT
public:
    explicit TqzAttachmentController(TqzBillActionBase *actionHandler);
    ~TqzAttachmentController() override;

    TqzBillActionBase *ActionHandler;
    // The bill form's attachment group; nullptr when the form has none, and
    // then nothing is listed.
    TdxLayoutGroup *AttachmentGroup() const;

    // Asks for a file and uploads it to the saved bill.
    void AttachFile();
    // Lists the bill's files the user may see.
    void RefreshFiles();
    void ClearFiles();
    void AddFile(TDADataTable &dataSet);
    void DeleteFile(int index);
    // Whether the bill has attachments of any user.
    bool HasAttachment();

    int Count() const { return int(m_items.size()); }
    TqzAttachmentItem *Item(int index) const { return m_items.at(size_t(index)).get(); }
    int IndexOf(const TqzAttachmentItem *item) const;

    // The image index of the file's kind, by its extension.
    static int FileTypeToInt(const QString &fileName);
    // "1023.9K", "1.0M".
    static QString SizeText(qint64 bytes);
    // The name of a stored file without folders, safe to create in a
    // folder of ours.
    static QString BareFileName(const QString &fileName);
    // The largest file that fits into one request of the client's channel.
    static qint64 MaxUploadSize();
    // The folder, readable by this user alone, that viewed files are
    // written to; removed when the program ends.
    static QString ViewFolder();
    // Opens a downloaded file with the program the desktop associates with
    // it (QDesktopServices); tests put their own here.
    static std::function<void(const QString &path)> &OpenWithShell();

private:
    std::vector<std::unique_ptr<TqzAttachmentItem>> m_items;
};
