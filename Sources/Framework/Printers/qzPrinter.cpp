/*
 * Loads report templates kept as styles on the server, lets the user design, preview and print
 * them, and builds a default layout for new ones. TqzPrinter drives the work: Initialize must run
 * first to set up the tables and styles, and PrepareReport then readies the shared Report before
 * it is laid out and painted. A template creator draws bands on the report's first page from the
 * registered datasets. TqzBillFieldAliases keeps the "FIELD=caption" lists, and TqzBillPrinter
 * joins these parts for bills, adding plug-in datasets, masked cost fields and a limit on repeated
 * prints.
 */
#include "qzPrinter.h"

#include "Actions/qzBillAction.h"
#include "Actions/qzBillActionBase.h"
#include "Actions/qzBillConfig.h"
#include "frxFunctions.h"
#include "fuDesign.h"
#include "fuPreview.h"
#include "fuPrintStyle.h"
#include "fuStyleName.h"
#include "qzClientClasses.h"
#include "qzClientUtils.h"
#include "qzFormAction.h"
#include "qzFramework.h"
#include "qzLogin.h"
#include "qzROMapping.h"

#include "qzExceptions.h"
#include "qzHomeFolder.h"
#include "qzUtils.h"
#include "qzXml.h"

#include "AnsiCodePage.h"
#include "DADataTable.h"
#include "DARemoteDataAdapter.h"
#include "TRODynamicRequest.h"
#include "cxGrid.h"
#include "frxClass.h"
#include "frxDBSet.h"
#include "frxPainter.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QSaveFile>
#include <QtCore/QScopeGuard>
#include <QtCore/QTimeZone>
#include <QtPrintSupport/QPrintDialog>
#include <QtPrintSupport/QPrinterInfo>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QFileDialog>

#include <cmath>

namespace {

const QString kPrintFormatsElement = QStringLiteral("PrintFormats");
const QString kStyleFileFilter = QStringLiteral("报表格式文件(*.rpt);;所有文件(*.*)");
// The smallest bottom margin a printout gets, in millimetres.
constexpr double kMinBottomMargin = 13;

// Searches without regard to case and appends the element when it is missing. QDomElement is a
// handle to a shared node, so changes made through the result reach the document although the
// parent is passed by value.
QDomElement styleChildOrNew(QDomDocument &document, QDomElement parent, const QString &name)
{
    QDomElement child = qzXml::ChildElementNoCase(parent, name);
    if (child.isNull())
        child = parent.appendChild(document.createElement(name)).toElement();
    return child;
}

void setStyleChildText(QDomDocument &document, QDomElement parent, const QString &name, const QString &text)
{
    QDomElement child = styleChildOrNew(document, parent, name);
    // The old content goes first so the new text replaces it: "5" set to "8" reads "8" and not
    // "58".
    while (!child.firstChild().isNull())
        child.removeChild(child.firstChild());
    child.appendChild(document.createTextNode(text));
}

// The configuration document as it is in memory, written whole.
void savePrintFormats()
{
    const QString fileName = TqzClientObject::GetLocalConfigFileName();
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    // QSaveFile writes beside the target and replaces it on commit, so a failed save leaves the
    // former configuration in place.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EqzError(QStringLiteral("不能保存文件：") + fileName);
    if (QFile::exists(fileName))
        file.setPermissions(QFile::permissions(fileName));
    file.write(qzXml::XmlToBytes(ClientConfig()->XmlDocument, qzXml::EncodingGB2312));
    // commit also fails after an earlier write error, which is why the result of write needs no
    // test of its own.
    if (!file.commit())
        throw EqzError(QStringLiteral("不能保存文件：") + fileName);
}

QByteArray readStyleFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EqzError(QStringLiteral("不能读取文件：") + path);
    return file.readAll();
}

void writeStyleFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A short write counts as a failure, so a full disk does not pass for a stored template.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw EqzError(QStringLiteral("不能保存文件：") + path);
}

// Removes the file when the operation ends, however it ends.
struct TempStyleFile
{
    // An empty path means there is nothing to remove.
    QString path;
    ~TempStyleFile()
    {
        if (!path.isEmpty())
            QFile::remove(path);
    }
};

// The report script's format: "%s" takes the next argument as text, a "%f"
// (with an optional width and precision, "%.2f") the number, "%%" is "%".
QString formatReportScript(const QString &format, const QStringList &texts, double number)
{
    // With the texts {"MasterData1"} and the number 77.7, the format "%s: %.1f%%" gives
    // "MasterData1: 77.7%". The same number serves each numeric placeholder.
    QString out;
    int next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        // A percent sign at the very end has no letter after it and is copied as it stands.
        if (c != u'%' || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        qsizetype j = i + 1;
        if (format.at(j) == u'%') {
            out += u'%';
            i = j;
            continue;
        }
        // Without a precision two decimals are written, so 51.8 under "%f" becomes "51.80".
        int precision = 2;
        while (j < format.size() && (format.at(j).isDigit() || format.at(j) == u'.' || format.at(j) == u'-')) {
            if (format.at(j) == u'.') {
                // Reads the digits after the point: "%.3f" gives precision 3, and "%.f" gives 0
                // because the empty text converts to 0. Width digits and minus signs are passed
                // over without effect.
                qsizetype k = j + 1;
                while (k < format.size() && format.at(k).isDigit())
                    ++k;
                precision = format.mid(j + 1, k - j - 1).toInt();
                j = k;
                continue;
            }
            ++j;
        }
        // The format ended inside a placeholder, so the unfinished rest is copied and the loop
        // stops.
        if (j >= format.size()) {
            out += format.mid(i);
            break;
        }
        const QChar spec = format.at(j).toLower();
        if (spec == u's') {
            // The position counts placeholders of either sort: in "%s %f %s" the second text taken
            // is number 2 of the list, as "%f" used up number 1. A text past the end of the list
            // prints as nothing.
            out += next < texts.size() ? texts.at(next) : QString();
            ++next;
        } else if (spec == u'f' || spec == u'g' || spec == u'n') {
            out += QString::number(number, 'f', precision);
            ++next;
        } else if (spec == u'd') {
            // The fraction is cut off and not rounded: 77.7 becomes 77.
            out += QString::number(qint64(number));
            ++next;
        } else {
            // An unknown letter is no placeholder, so its text is copied unchanged and no argument
            // is used up.
            out += format.mid(i, j - i + 1);
        }
        i = j;
    }
    return out;
}

} // namespace

TqzPlugInPrintDataObject::TqzPlugInPrintDataObject(TDADataTable *dataSet, QStringList fieldAliases, QString userName)
    : DataSet(dataSet), FieldAliases(std::move(fieldAliases)), UserName(std::move(userName))
{
}

TqzPrinter::TqzPrinter(TqzFormAction *handler) : Handler(handler) {}

TqzPrinter::~TqzPrinter()
{
    // The preview form was given a pointer to this printer, so it has to go before the printer
    // does.
    FreePreviewForm();
    PluginDataObjects.clear();
}

void TqzPrinter::Initialize()
{
    // Both calls are virtual, and LoadStyles needs the Styles table that InitDataSets sets. Run
    // this on the finished object: inside a constructor the calls would not reach the derived
    // class.
    InitDataSets();
    LoadStyles();
}

bool TqzPrinter::IsStandardStyle(const QString &name)
{
    return name == QStringLiteral("标准样式") || name == QStringLiteral("标准样式(财务)");
}

QString TqzPrinter::TempFolder()
{
    // Ends in a slash so that callers can append a file name directly; the folder is created when
    // missing.
    const QString folder = TqzClientObject::GetAppPath() + QStringLiteral("temp/");
    QDir().mkpath(folder);
    return folder;
}

TDARemoteDataAdapter *TqzPrinter::GetSystemAdapter()
{
    return Framework()->GetSystemInterface()->GetSystemDataAdapter();
}

bool TqzPrinter::locateStyle(const QString &field, const QVariant &value)
{
    // Answers false while the table is missing or closed; on success the cursor stays on the row
    // found.
    return Styles && Styles->Active() && Styles->Locate(field, {value});
}

void TqzPrinter::LoadStyles()
{
    // Cleared before the search, so that when no current style is found the flags of the former
    // one do not linger.
    IsEndless = false;
    PrintBlankLine = false;
    Styles->Close();
    TDARemoteDataAdapter *adapter = GetSystemAdapter();
    adapter->GetDataCall().SetMethodName(QStringLiteral("GetStyles"));
    adapter->GetDataCall().ParamByName(u"AObjectId").SetValue(Handler->GetActionId());
    adapter->Fill({Styles});
    if (Styles->Locate(QStringLiteral("ISDEFAULT"), {1}))
        DefaultStyleId = Styles->FieldByName(QStringLiteral("ID_")).AsLargeInt();
    // Can be asked only after the fill, since GetLocalStyleId checks the stored id against the
    // loaded rows.
    LocalStyleId = GetLocalStyleId();
    // This computer's choice goes before the system default: local 12 and default 7 give 12, local
    // -1 gives 7.
    const qint64 current = LocalStyleId < 0 ? DefaultStyleId : LocalStyleId;
    // Also leaves the cursor on the current style, the row that renaming, exporting and designing
    // then work on.
    if (current > 0 && Styles->Locate(QStringLiteral("ID_"), {current})) {
        IsEndless = Styles->FieldByName(QStringLiteral("ISENDLESS")).AsInteger() == 1;
        PrintBlankLine = Styles->FieldByName(QStringLiteral("PRINTBLANKLINE")).AsInteger() == 1;
    }
}

// Looks up PrintFormats, then the action's id, then the optional child element in the local
// configuration, and returns the style chosen on this computer or -1. It moves the styles cursor,
// because the result must be a row that is loaded.
qint64 TqzPrinter::GetLocalStyleId()
{
    QDomDocument &document = ClientConfig()->XmlDocument;
    const QDomElement formats = qzXml::ChildElementNoCase(document.documentElement(), kPrintFormatsElement);
    QDomElement action = qzXml::ChildElementNoCase(formats, QString::number(Handler->GetActionId()));
    if (!action.isNull() && !LocalStyleChild().isEmpty())
        action = qzXml::ChildElementNoCase(action, LocalStyleChild());
    if (formats.isNull() || action.isNull())
        return -1;
    bool ok = false;
    qint64 styleId = qzXml::ChildElementNoCase(action, QStringLiteral("StyleId")).text().trimmed().toLongLong(&ok);
    // An unreadable number such as "12a" becomes -1, and the search can still go on by the stored
    // name.
    if (!ok)
        styleId = -1;
    const QString styleName = qzXml::ChildElementNoCase(action, QStringLiteral("StyleName")).text();
    if (locateStyle(QStringLiteral("ID_"), styleId))
        return styleId;
    if (!styleName.isEmpty() && locateStyle(QStringLiteral("NAME_"), styleName)) {
        // The server gave the style a new id: follow it by name.
        const qint64 id = Styles->FieldByName(QStringLiteral("ID_")).AsLargeInt();
        // The new id is written back at once, so the next lookup finds the style by id again.
        setStyleChildText(document, action, QStringLiteral("StyleId"), QString::number(id));
        savePrintFormats();
        return id;
    }
    return -1;
}

void TqzPrinter::SetAsDefault(const QString &systemName, const QString &localName)
{
    if (!Styles->Active() || Styles->IsEmpty())
        return;
    // The Locate calls below move the cursor; the guard returns it to the user's row and enables
    // the controls again, also when saving throws.
    const TDABookmark bookmark = Styles->GetBookmark();
    Styles->DisableControls();
    auto restore = qScopeGuard([&] {
        if (Styles->BookmarkValid(bookmark))
            Styles->GotoBookmark(bookmark);
        Styles->EnableControls();
    });
    if (Styles->Locate(QStringLiteral("NAME_"), {systemName}))
        DefaultStyleId = Styles->FieldByName(QStringLiteral("ID_")).AsLargeInt();
    SaveStyle();
    QDomDocument &document = ClientConfig()->XmlDocument;
    // An empty configuration gets a root element first, as the entries below need a parent.
    if (document.documentElement().isNull())
        document.appendChild(document.createElement(QStringLiteral("qzClient")));
    const QString actionElement = QString::number(Handler->GetActionId());
    if (Styles->Locate(QStringLiteral("NAME_"), {localName})) {
        QDomElement formats = styleChildOrNew(document, document.documentElement(), kPrintFormatsElement);
        QDomElement action = styleChildOrNew(document, formats, actionElement);
        if (!LocalStyleChild().isEmpty())
            action = styleChildOrNew(document, action, LocalStyleChild());
        // Both id and name are stored: GetLocalStyleId falls back on the name when the id is no
        // longer found.
        const qint64 id = Styles->FieldByName(QStringLiteral("ID_")).AsLargeInt();
        setStyleChildText(document, action, QStringLiteral("ActionName"), Handler->GetActionName());
        setStyleChildText(document, action, QStringLiteral("StyleId"), QString::number(id));
        setStyleChildText(document, action, QStringLiteral("StyleName"), Styles->FieldByName(QStringLiteral("NAME_")).AsString());
        LocalStyleId = id;
    } else {
        // No style of that name means no choice for this computer, so the stored entry is removed.
        // The plain lookup is used here so that removing creates no empty elements.
        QDomElement formats = qzXml::ChildElementNoCase(document.documentElement(), kPrintFormatsElement);
        QDomElement action = qzXml::ChildElementNoCase(formats, actionElement);
        removeLocalStyle(formats, action);
        LocalStyleId = 0;
    }
    savePrintFormats();
}

void TqzPrinter::removeLocalStyle(QDomElement &formats, QDomElement &action)
{
    if (action.isNull())
        return;
    // The bill's default and its labels' default share the action's
    // element: each removes only its own children, and the element goes
    // once it holds nothing else.
    if (!LocalStyleChild().isEmpty()) {
        const QDomElement own = qzXml::ChildElementNoCase(action, LocalStyleChild());
        if (!own.isNull())
            action.removeChild(own);
    } else {
        for (const char *child : {"ActionName", "StyleId", "StyleName"}) {
            const QDomElement own = qzXml::ChildElementNoCase(action, QLatin1String(child));
            if (!own.isNull())
                action.removeChild(own);
        }
    }
    if (action.firstChildElement().isNull())
        formats.removeChild(action);
}

bool TqzPrinter::StyleExists(const QString &name) const
{
    if (!Styles || !Styles->Active() || Styles->IsEmpty())
        return false;
    // Rows are read by index and compared exactly, so names that differ in letter case count as
    // different.
    for (int i = 0; i < Styles->RecordCount(); ++i) {
        const int field = Styles->Fields().IndexOf(QStringLiteral("NAME_"));
        if (Styles->RowValues(i).value(field).toString() == name)
            return true;
    }
    return false;
}

bool TqzPrinter::LoadCurrentStyle()
{
    const qint64 id = GetCurrentStyleId();
    LoadPrintStyle(id);
    return id > 0;
}

void TqzPrinter::LoadChosenStyle(qint64 styleId)
{
    // An id of 0 or more picks that style; a negative one, as Print passes with -1, picks the
    // current style.
    if (styleId >= 0)
        LoadPrintStyle(styleId);
    else if (!LoadCurrentStyle())
        throw EqzError(QStringLiteral("没有指定打印格式！"));
}

void TqzPrinter::LoadReportBytes(const QByteArray &bytes, const QString &styleName)
{
    try {
        Report->LoadFromBytes(bytes);
    } catch (const EfrxError &e) {
        // The engine's error is turned into the program's own, with the style's name added so that
        // the user knows which template to repair.
        throw EqzError(QStringLiteral("打印样式<%1>无法读取：%2").arg(styleName, e.Message()));
    }
}

void TqzPrinter::LoadPrintStyle(qint64 styleId)
{
    LoadStyleFrom(QStringLiteral("PRINTSTYLES"), QStringLiteral("GetStyle"), styleId);
}

void TqzPrinter::LoadStyleFrom(const QString &logicalName, const QString &method, qint64 styleId)
{
    // Declared before the steps that can throw, so the file is removed on each way out; the unique
    // number keeps two loads from sharing a file.
    TempStyleFile file{TempFolder() + QString::number(GetUniqueId()) + QStringLiteral(".rpt")};
    // A table of its own receives the template, so the rows and cursor of Styles stay as they are.
    TDADataTable style(logicalName);
    TDARemoteDataAdapter *adapter = GetSystemAdapter();
    adapter->GetDataCall().SetMethodName(method);
    adapter->GetDataCall().ParamByName(u"AStyleId").SetValue(styleId);
    adapter->Fill({&style});
    if (style.IsEmpty()) {
        ShowTip(QStringLiteral("设定的打印样式不存在，请先增加打印样式！"));
        // The lines below read the first row, so Abort must leave the method here and not return.
        Abort();
    }
    style.First();
    // A style just added has a row but no template; until Design has stored one, printing it ends
    // here.
    if (style.FieldByName(QStringLiteral("STYLE")).IsNull()) {
        ShowTip(QStringLiteral("设定的打印样式无内容，请先设计打印样式！"));
        Abort();
    }
    // Through a file, as the template is stored: the bytes are kept whole.
    writeStyleFile(file.path, style.FieldByName(QStringLiteral("STYLE")).Value().toByteArray());
    LoadReportBytes(readStyleFile(file.path), style.FieldByName(QStringLiteral("NAME_")).AsString());
}

void TqzPrinter::AddStyle()
{
    QString name;
    // Taken before Append, because the new row would make the test fail; the first style becomes
    // the default.
    const bool wasEmpty = Styles->IsEmpty();
    if (!GetStyleName(name))
        return;
    if (StyleExists(name)) {
        ShowTip(QStringLiteral("已经有一个名为<%s>的打印样式！"), {name});
        return;
    }
    const qint64 id = Framework()->GetId();
    const QDateTime now = QDateTime::currentDateTime();
    Styles->Append();
    Styles->FieldByName(QStringLiteral("ID_")).SetValue(id);
    Styles->FieldByName(QStringLiteral("CD_")).SetValue(now);
    Styles->FieldByName(QStringLiteral("MD_")).SetValue(now);
    Styles->FieldByName(QStringLiteral("NAME_")).SetValue(name);
    // The owner is the action's id, the same value LoadStyles sends to ask for its styles.
    Styles->FieldByName(QStringLiteral("OWNER")).SetValue(Handler->GetActionId());
    Styles->FieldByName(QStringLiteral("ISDEFAULT")).SetValue(wasEmpty ? 1 : 0);
    Styles->FieldByName(QStringLiteral("ISENDLESS")).SetValue(0);
    Styles->FieldByName(QStringLiteral("PRINTBLANKLINE")).SetValue(0);
    Styles->Post();
    GetSystemAdapter()->ApplyUpdates({Styles});
    if (wasEmpty)
        DefaultStyleId = id;
}

bool TqzPrinter::GetStyleName(QString &name)
{
    // The name passed in is the current one, so renaming a standard style is refused before the
    // dialog opens. The argument is overwritten only when the dialog is accepted.
    if (IsStandardStyle(name)) {
        ShowTip(QStringLiteral("标准样式不允许修改名称!"));
        return false;
    }
    TfmStyleName dialog;
    dialog.SetStyleName(name);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    name = dialog.StyleName();
    return true;
}

void TqzPrinter::RenameStyle()
{
    if (!Styles->Active() || Styles->IsEmpty())
        return;
    QString name = Styles->FieldByName(QStringLiteral("NAME_")).AsString();
    if (!GetStyleName(name))
        return;
    // The current row counts too: keeping the name is refused as well.
    if (StyleExists(name)) {
        ShowTip(QStringLiteral("已经有一个名为<%s>的打印样式！"), {name});
        return;
    }
    Styles->Edit();
    Styles->FieldByName(QStringLiteral("NAME_")).SetValue(name);
    Styles->Post();
    GetSystemAdapter()->ApplyUpdates({Styles});
}

void TqzPrinter::DeleteStyle()
{
    if (!Styles->Active() || Styles->IsEmpty())
        return;
    // The stored defaults are left alone; the next LoadStyles uses the system default once the
    // local style is found by neither id nor name.
    Styles->Delete();
    GetSystemAdapter()->ApplyUpdates({Styles});
}

void TqzPrinter::SaveStyle()
{
    if (!Styles->Active())
        return;
    // An edit still open is posted first, so that it is part of the changes tested and sent below.
    if (Styles->State() == TDADatasetState::Edit || Styles->State() == TDADatasetState::Insert)
        Styles->Post();
    if (Styles->HasDelta())
        GetSystemAdapter()->ApplyUpdates({Styles});
}

void TqzPrinter::ExportStyle()
{
    if (!Styles->Active() || Styles->IsEmpty())
        return;
    QFileDialog dialog(nullptr, QString(), QString(), kStyleFileFilter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.selectFile(Handler->GetActionName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QFileInfo chosen(dialog.selectedFiles().constFirst());
    // The suffix is replaced or added: both "list.fr3" and "list" are saved as "list.rpt".
    const QString path = chosen.path() + u'/' + chosen.completeBaseName() + QStringLiteral(".rpt");
    writeStyleFile(path, Styles->FieldByName(QStringLiteral("STYLE")).Value().toByteArray());
}

void TqzPrinter::ImportStyle()
{
    if (!Styles->Active() || Styles->IsEmpty())
        return;
    QFileDialog dialog(nullptr, QString(), QString(), kStyleFileFilter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QByteArray bytes = readStyleFile(dialog.selectedFiles().constFirst());
    // A file that is no template of ours would break every later print of
    // the style: it is refused before anything is stored.
    TfrxReport check;
    try {
        // Loaded into a separate report, so a bad file leaves both the style row and the shared
        // Report untouched.
        check.LoadFromBytes(bytes);
    } catch (const EfrxError &e) {
        throw EqzError(QStringLiteral("打印样式<%1>无法读取：%2")
                           .arg(Styles->FieldByName(QStringLiteral("NAME_")).AsString(), e.Message()));
    }
    Styles->Edit();
    Styles->FieldByName(QStringLiteral("STYLE")).SetValue(bytes);
    Styles->Post();
    SaveStyle();
}

void TqzPrinter::CreateTemplateReport()
{
    // A printer without a creator class leaves the page as it was loaded.
    if (!TemplateCreatorClass)
        return;
    const std::unique_ptr<TqzTemplateCreator> creator = TemplateCreatorClass(this);
    creator->Execute();
}

void TqzPrinter::writeReportIntoStyle(const QString &file)
{
    // Writes to the row the cursor is on, so nothing between opening the designer and this call
    // may move it off the designed style.
    Styles->Edit();
    Styles->FieldByName(QStringLiteral("STYLE")).SetValue(readStyleFile(file));
    Styles->FieldByName(QStringLiteral("MD_")).SetValue(QDateTime::currentDateTime());
    Styles->Post();
    GetSystemAdapter()->ApplyUpdates({Styles});
}

void TqzPrinter::Design()
{
    if (!Styles->Active() || Styles->IsEmpty())
        return;
    // A printer that cannot design yet (a query not run) says so here.
    if (!BeforeDesign())
        return;
    const bool blank = Styles->FieldByName(QStringLiteral("STYLE")).IsNull();
    // The designer works on this file; the guard object deletes it when Design returns or throws.
    TempStyleFile file{TqzClientObject::GetAppPath() + QString::number(GetUniqueId()) + QStringLiteral(".rpt")};
    const QString styleName = Styles->FieldByName(QStringLiteral("NAME_")).AsString();
    if (blank) {
        // The empty page every new style starts from, in the program folder.
        const QString blankFile = GlobClientAppPath + QStringLiteral("blank.fr3");
        if (QFile::exists(blankFile))
            LoadReportBytes(readStyleFile(blankFile), QStringLiteral("blank.fr3"));
        Report->FileName = file.path;
    } else {
        InitReportDataSets();
        writeStyleFile(file.path, Styles->FieldByName(QStringLiteral("STYLE")).Value().toByteArray());
        LoadReportBytes(readStyleFile(file.path), styleName);
        Report->FileName = file.path;
    }
    // Time and content are noted before the designer opens; a blank style needs neither, because
    // it is stored in any case.
    const QDateTime age = blank ? QDateTime() : QFileInfo(file.path).lastModified();
    const QByteArray before = blank ? QByteArray() : readStyleFile(file.path);
    if (blank)
        InitReportDataSets();
    // Captions come before the default layout, since the creator binds its text objects to the
    // names the dataset shows.
    ProcessAlias();
    if (blank) {
        CreateTemplateReport();
        // Gives the designer a file that already holds the default layout, so closing it without
        // saving still stores that layout.
        Report->SaveToFile(file.path);
    }
    PrepareReportData();
    ShowDesigner();
    // The designer saves into the file: a changed file is the new template.
    // A save within the file time's resolution is caught by the content.
    const QFileInfo now(file.path);
    if (blank || now.lastModified() != age || readStyleFile(file.path) != before) {
        // Read back from the file, so changes left unsaved in the designer do not get into the
        // style.
        Report->LoadFromFile(file.path);
        for (TfrxComponent *component : Report->AllComponents()) {
            if (auto *memo = dynamic_cast<TfrxMemoView *>(component))
                memo->FontCharset = 1;
        }
        Report->SaveToFile(file.path);
        writeReportIntoStyle(file.path);
    }
}

void TqzPrinter::ShowDesigner()
{
    TfmDesign form(Report);
    form.setWindowState(Qt::WindowMaximized);
    // exec returns when the designer is closed, so Design can compare the file right after this
    // call.
    form.exec();
}

bool TqzPrinter::SelectStyle()
{
    LoadStyles();
    TfmPrintStyle form;
    form.SetPrinterObject(this);
    if (form.exec() != QDialog::Accepted)
        return false;
    // The row under the cursor is the user's choice; its flags are copied at once because
    // PrepareReport reads the members and not the row.
    DefaultStyleId = Styles->FieldByName(QStringLiteral("ID_")).AsLargeInt();
    IsEndless = Styles->FieldByName(QStringLiteral("ISENDLESS")).AsInteger() == 1;
    PrintBlankLine = Styles->FieldByName(QStringLiteral("PRINTBLANKLINE")).AsInteger() == 1;
    return true;
}

QPrinter &TqzPrinter::PrintDevice()
{
    // Made on first use and then kept, so the printer picked in one dialog is still set for the
    // next print and can be named in the log.
    if (!m_device)
        m_device = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_device;
}

QString TqzPrinter::GetLastprinterName()
{
    QPrinter &device = PrintDevice();
    // Output to a file is reported under the file's name, output to a printer under the printer's.
    return device.outputFileName().isEmpty() ? device.printerName() : device.outputFileName();
}

namespace {

// A device that prints nowhere: a printer this machine does not have, or
// (where it has no printing system at all, Qt's fallback) a PDF file not
// named.
bool noSuchPrinter(const QPrinter &device)
{
    if (device.outputFormat() == QPrinter::PdfFormat)
        return device.outputFileName().isEmpty();
    return !QPrinterInfo::availablePrinterNames().contains(device.printerName());
}

} // namespace

bool TqzPrinter::PrintPages(const TfrxPreparedPages &pages, QWidget *parent)
{
    // Returns false when the user cancels a dialog and true once the pages are painted; a failure
    // leaves as an exception. Callers log the print on true.
    QPrinter &device = PrintDevice();
    const auto ask = [&] {
        QPrintDialog dialog(&device, parent);
        dialog.setWindowTitle(QStringLiteral("打印"));
        return dialog.exec() == QDialog::Accepted;
    };
    bool asked = false;
    // The file the user chose in the dialog is not printed over again
    // without it, where he sees its name and may choose another.
    const bool overwrites = device.outputFormat() == QPrinter::PdfFormat && !m_chosenFile.isEmpty() &&
                            device.outputFileName() == m_chosenFile && QFile::exists(m_chosenFile);
    // The dialog opens when the configuration asks for it, or when asking is allowed and the
    // device is missing or would overwrite the chosen file. With AskForPrinter off, the
    // configuration alone can open it.
    if (ClientConfig()->PromptWhenPrinting || (AskForPrinter && (noSuchPrinter(device) || overwrites))) {
        if (!ask())
            return false;
        asked = true;
    }
    // Works on each way out after this dialog, a paint error included: a PDF choice is remembered,
    // a real printer clears the remembered file.
    const auto remember = qScopeGuard([&] {
        if (asked)
            m_chosenFile = device.outputFormat() == QPrinter::PdfFormat ? device.outputFileName() : QString();
    });
    // With asking switched off no dialog can mend a missing printer, so it is an error.
    if (!AskForPrinter && noSuchPrinter(device))
        throw EqzError(QStringLiteral("没有可用的打印机"));
    try {
        frxPaintPages(device, pages);
    } catch (const EfrxError &e) {
        // Someone who has just chosen the device, or cannot be asked, gets the error itself;
        // otherwise one more choice is offered, and a second failure is passed on.
        if (asked || !AskForPrinter)
            throw;
        ShowTip(QStringLiteral("%1：%2，请选择其他打印机或打印到PDF文件。")
                    .arg(QString::fromUtf8(e.what()), device.printerName()));
        if (!ask())
            return false;
        frxPaintPages(device, pages);
    }
    return true;
}

void TqzPrinter::Print()
{
    BeforePrint();
    bool prepared = false;
    {
        // The inner block ends the guard early: AfterPrint runs as soon as the pages are prepared,
        // before a dialog opens or painting starts, which need just the prepared pages.
        auto after = qScopeGuard([this] { AfterPrint(); });
        PrepareReport(-1);
        prepared = Report->PrepareReport();
    }
    // A dialog page of the style closed without going on prints nothing.
    if (!prepared)
        return;
    if (PrintPages(Report->PreparedPages()))
        LogPrint();
}

void TqzPrinter::PrintPreview()
{
    PrintPreviewStyle(-1);
}

void TqzPrinter::PrintPreviewStyle(qint64 styleId)
{
    PrepareReport(styleId);
    if (!Report->PrepareReport())
        return;
    // PrepareReport may have made the form already; this call then just hands it the report and
    // bar style again.
    PreparePreviewForm();
    m_previewForm->ShowReport();
}

void TqzPrinter::PreparePreviewForm()
{
    // The form is made once and reused, while the style and report below are set on each call.
    if (!m_previewForm) {
        m_previewForm = new TfmPreview(Handler, this);
        m_previewForm->setWindowState(Qt::WindowMaximized);
        m_previewForm->setWindowTitle(QStringLiteral("打印预览--") + Handler->GetActionName());
    }
    SetPreviewFormStyle();
    m_previewForm->SetReport(Report);
}

void TqzPrinter::SetPreviewFormStyle()
{
    if (m_previewForm)
        m_previewForm->SetBarStyle(ClientConfig()->LookAndFeel);
}

void TqzPrinter::FreePreviewForm()
{
    // Deleting a null pointer does nothing, so no test is needed when no preview was opened.
    delete m_previewForm.data();
}

void TqzPrinter::DoLogPrint()
{
    // Uses a request of its own, which leaves the data adapter's call untouched.
    TRODynamicRequest request(Framework()->GetROSystemService());
    request.SetMethodName(QStringLiteral("LogPrint"));
    request.ParamByName(u"AOperatorId").SetValue(LoginObject()->GetLoginInfo()->UserId);
    request.ParamByName(u"AActionName").SetValue(Handler->GetActionName());
    request.ParamByName(u"APrinterName").SetValue(GetLastprinterName());
    if (auto *bill = qobject_cast<TqzBillActionBase *>(Handler))
        request.ParamByName(u"ABillId").SetValue(bill->BillId);
    else
        request.ParamByName(u"ABillId").SetValue(QVariant());
    request.Execute();
}

bool TqzPrinter::ReportUserFunction(const QString &methodName, const QVariantList &params, QVariant &result)
{
    // False means the function is not one of ours. A call without an argument is worked out for 0,
    // as value(0) of an empty list converts to 0.
    if (methodName.compare(QStringLiteral("MoneyToChinese"), Qt::CaseInsensitive) != 0)
        return false;
    result = MoneyToChinese(params.value(0).toDouble());
    return true;
}

TqzPlugInPrintDataObject *TqzPrinter::RegisterPluginPrintDataObject(TDADataTable *dataSet,
                                                                    const QStringList &fieldAliases,
                                                                    const QString &userName)
{
    PluginDataObjects.push_back(std::make_unique<TqzPlugInPrintDataObject>(dataSet, fieldAliases, userName));
    // The list owns the object; the pointer stays good while other objects are added and ends when
    // the list is cleared, as the bill printer does before it registers datasets anew.
    return PluginDataObjects.back().get();
}

TfrxReportPage *TqzPrinter::GetMainPage()
{
    // Returns the first page, if there is one; the part below makes a page for an empty report.
    for (const auto &page : Report->Pages())
        return page.get();
    auto page = std::make_unique<TfrxReportPage>();
    QStringList names;
    // Takes the first free name: with a component called Page1 already there, the page becomes
    // Page2.
    for (int n = 1;; ++n) {
        const QString name = QStringLiteral("Page") + QString::number(n);
        if (!Report->FindComponent(name)) {
            page->Name = name;
            break;
        }
    }
    return Report->AddPage(std::move(page));
}

TfrxBand *TqzPrinter::GetBandByType(TfrxBandType type)
{
    // Gives null when the page has no such band, so callers test the result.
    return GetMainPage()->FindBand(type);
}

TfrxBand *TqzPrinter::GetHeader() { return GetBandByType(TfrxBandType::Header); }
TfrxBand *TqzPrinter::GetMasterBand() { return GetBandByType(TfrxBandType::MasterData); }
TfrxBand *TqzPrinter::GetDetailBand() { return GetBandByType(TfrxBandType::DetailData); }
TfrxBand *TqzPrinter::GetColumnFooter() { return GetBandByType(TfrxBandType::ColumnFooter); }
TfrxBand *TqzPrinter::GetFooter() { return GetBandByType(TfrxBandType::Footer); }
TfrxBand *TqzPrinter::GetGroupFooter() { return GetBandByType(TfrxBandType::GroupFooter); }
TfrxBand *TqzPrinter::GetPageFooter() { return GetBandByType(TfrxBandType::PageFooter); }

TfrxBand *TqzPrinter::GetSummary()
{
    TfrxBand *summary = GetBandByType(TfrxBandType::ReportSummary);
    // The summary can stand in for the column footer, whose name goes into the script, so it must
    // have one.
    if (summary && summary->Name.isEmpty())
        summary->Name = Report->UniqueName(QStringLiteral("ReportSummary"));
    return summary;
}

void TqzPrinter::CreateReportScript()
{
    TfrxBand *header = GetHeader();
    TfrxBand *master = GetMasterBand();
    TfrxBand *detail = GetDetailBand();
    TfrxBand *columnFooter = GetColumnFooter();
    TfrxBand *footer = GetFooter();
    TfrxBand *summary = GetSummary();
    TfrxBand *groupFooter = GetGroupFooter();
    // A report with a detail band repeats that one line by line; the master band counts when there
    // is no detail.
    TfrxBand *data = detail ? detail : master;
    if (!data)
        return;
    // Blank rows are set up together with a closing band; with neither footer nor summary the
    // bands stay as the template has them.
    if (!footer && !summary)
        return;
    if (!columnFooter)
        columnFooter = footer ? footer : summary;
    // Endless paper has no page end to fill up to, so it overrides the style's wish for blank
    // lines.
    const bool fillBlank = PrintBlankLine && !IsEndless;
    double height = 0;
    if (fillBlank) {
        // Adds up what must still fit under the rows: a footer of 20, a summary of 30 and a hidden
        // group footer of 15 with a data row of 25.9 reserve 75.9.
        for (TfrxBand *band : {footer, summary, groupFooter}) {
            if (band && band->Visible)
                height += band->Height;
        }
        height += data->Height;
    }
    // The engine fills the blank rows itself; a site's script only names
    // its procedures.
    data->FillBlankRows = fillBlank;
    // Set to 0 when not filling, so a value from the template or an earlier run does not stay
    // behind.
    data->BlankReserve = fillBlank ? height : 0;

    const QString scriptFile = TqzClientObject::GetConfigPath() + QStringLiteral("ReportScript.txt");
    // The script file is optional; the filling set above works without it.
    if (!QFile::exists(scriptFile))
        return;
    const QString format = QString::fromUtf8(readStyleFile(scriptFile));
    // Without a data header there is no name to give: the text stays empty.
    const QStringList names{data->Name, header ? header->Name : QString(), master ? master->Name : QString(),
                            columnFooter->Name};
    // The procedures named here and below must exist in the script file under these very names.
    if (fillBlank)
        data->OnAfterPrint = QStringLiteral("BandOnAfterPrint");
    TfrxReportPage *page = GetMainPage();
    page->OnBeforePrint = QStringLiteral("PageOnBeforePrint");
    page->OnAfterPrint = QStringLiteral("PageOnAfterPrint");
    if (master)
        master->OnAfterCalcHeight = QStringLiteral("MasterDataOnAfterCalcHeight");
    columnFooter->OnAfterCalcHeight = QStringLiteral("ColumnFooterOnAfterCalcHeight");
    // The texts are taken by position, so the file's "%s" must ask for data band, header, master
    // band and column footer in that order.
    Report->ScriptText = formatReportScript(format, names, fillBlank ? height : 0);
}

void TqzPrinter::ProcessReportMargin()
{
    TfrxReportPage *page = GetMainPage();
    // Raises a small margin and keeps a larger one: 5 becomes 13, 20 stays 20.
    if (page->BottomMargin < kMinBottomMargin)
        page->BottomMargin = kMinBottomMargin;
}

void TqzPrinter::ProcessCostPermit()
{
    QStringList fields;
    GetCostPermitFields(fields);
    for (const QString &field : fields) {
        const QString name = GetReportFieldName(field);
        if (name.isEmpty())
            continue;
        for (TfrxComponent *component : Report->AllComponents()) {
            auto *memo = dynamic_cast<TfrxMemoView *>(component);
            // Matches the name anywhere in the text, so a sum or another expression over the field
            // is masked as well.
            if (!memo || !memo->Text.contains(name))
                continue;
            MaskMemo(memo);
        }
    }
}

void TqzPrinter::MaskMemo(TfrxMemoView *memo)
{
    // The binding and format go along with the text, so that nothing in the object refers to the
    // field any longer.
    memo->DataField.clear();
    memo->DataSetName.clear();
    memo->FormatKind = TfrxFormatKind::Text;
    memo->Format.clear();
    memo->Text = QStringLiteral("***\r\n");
}

void TqzPrinter::ProcessAutoHeight()
{
    for (TfrxBand *band : {GetMasterBand(), GetDetailBand()}) {
        if (!band)
            continue;
        for (const auto &object : band->Objects()) {
            if (auto *memo = dynamic_cast<TfrxMemoView *>(object.get())) {
                // Applied after the template is loaded, so it overrides the stretch and alignment
                // set there for text objects lying directly in the two data bands.
                memo->StretchMode = TfrxStretchMode::ActualHeight;
                memo->VAlign = TfrxVAlign::Center;
            }
        }
    }
}

TfrxMemoView *TqzPrinter::GetMemoByFieldName(const QString &fieldName, bool isAlias)
{
    // Text objects are bound by caption, so a plain field name is translated first; the first
    // object bound to it is returned, or null.
    const QString key = isAlias ? fieldName : GetAliasFieldName(fieldName);
    for (TfrxComponent *component : Report->AllComponents()) {
        auto *memo = dynamic_cast<TfrxMemoView *>(component);
        if (memo && memo->DataField.compare(key, Qt::CaseInsensitive) == 0)
            return memo;
    }
    return nullptr;
}

void TqzPrinter::ProcessSort()
{
    SortLikeTheGrid([](const QString &field) { return field; });
}

void TqzPrinter::SortLikeTheGrid(const std::function<QString(const QString &)> &printFieldOf)
{
    TcxGridDBTableView *view = GetSortView();
    TDADataTable *dataSet = GetSortDataSet();
    // With no view, no table or no sorted column the rows keep the order the server gave them.
    if (!view || !dataSet || view->SortedItemCount() == 0)
        return;
    QStringList fields;
    QList<TDASortDirection> directions;
    for (int i = 0; i < view->SortedItemCount(); ++i) {
        const TcxGridDBColumn *column = view->SortedItem(i);
        // The two lists run in parallel, and their order is the sort's priority: the grid's first
        // sorted column stays the leading key.
        fields << printFieldOf(column->FieldName);
        directions << (column->SortOrder() == TcxSortOrder::Ascending ? TDASortDirection::Ascending
                                                                     : TDASortDirection::Descending);
    }
    dataSet->Sort(fields, directions);
}

// The default layout. Sizes are the engine's units; every text is "宋体".

namespace {

constexpr double kTemplateRowHeight = 25.9;

} // namespace

TqzTemplateCreator::TqzTemplateCreator(TqzPrinter *printer) : Printer(printer) {}

TqzTemplateCreator::~TqzTemplateCreator() = default;

TfrxReport *TqzTemplateCreator::GetReport() const
{
    return Printer->Report;
}

TqzFormAction *TqzTemplateCreator::GetHandler()
{
    return Printer->Handler;
}

TfrxReportPage *TqzTemplateCreator::GetMainPage()
{
    // An existing page is reused as it is; a new one gets the first free name and a bottom margin
    // of 13, which ProcessReportMargin would otherwise raise it to.
    TfrxReport *report = GetReport();
    if (!report->Pages().empty())
        return report->Pages().front().get();
    auto page = std::make_unique<TfrxReportPage>();
    for (int n = 1;; ++n) {
        const QString name = QStringLiteral("Page") + QString::number(n);
        if (!report->FindComponent(name)) {
            page->Name = name;
            break;
        }
    }
    page->BottomMargin = 13;
    return report->AddPage(std::move(page));
}

void TqzTemplateCreator::InitPage()
{
    MainPage = GetMainPage();
}

TfrxDBDataset *TqzTemplateCreator::GetFrxDataSet(const QString &userName)
{
    // Finds registered datasets only, so InitReportDataSets has to come before the creator runs.
    return GetReport()->DataSets().Find(userName);
}

TfrxMemoView *TqzTemplateCreator::AddMemo(TfrxBand *band, double left, double top, double width, double height)
{
    auto memo = std::make_unique<TfrxMemoView>();
    memo->Name = GetReport()->UniqueName(QStringLiteral("Memo"));
    memo->Left = left;
    memo->Top = top;
    memo->Width = width;
    memo->Height = height;
    memo->FontName = QStringLiteral("宋体");
    memo->FontSize = 9;
    // The band takes ownership; the returned pointer lets the caller set text, frame and alignment
    // afterwards.
    return band->Add(std::move(memo));
}

namespace {

TfrxBand *addTemplateBand(TfrxReport *report, TfrxReportPage *page, TfrxBandType type, double height)
{
    std::unique_ptr<TfrxBand> band = frxCreateBand(type);
    band->Name = report->UniqueName(frxBandTypeName(type));
    band->Height = height;
    // The page owns the band from here on, and the caller keeps a plain pointer.
    return page->Add(std::move(band));
}

// What a text object bound to a field shows: [数据集."字段"].
QString fieldReference(const QString &dataSet, const QString &field)
{
    return QStringLiteral("[%1.\"%2\"]").arg(dataSet, field);
}

// The alias a report shows field k by.
QString templateAliasAt(const TfrxDBDataset *dataSet, int k)
{
    // An index past the last field gives an empty text.
    return dataSet->FieldNames().value(k);
}

} // namespace

void TqzTemplateCreator::CreateReportTitle()
{
    ReportTitle = addTemplateBand(GetReport(), MainPage, TfrxBandType::ReportTitle, 60);
    TfrxMemoView *title = AddMemo(ReportTitle, 0, 0, MainPage->PrintableWidth(), ReportTitle->Height);
    title->Text = GetHandler()->GetActionName();
    title->HAlign = TfrxHAlign::Center;
    title->VAlign = TfrxVAlign::Center;
    title->FontSize = 20;
    title->Bold = true;
}

void TqzTemplateCreator::CreatePageHeader()
{
    // The height of 10 stands when there is no header dataset; otherwise it is worked out below.
    PageHeader = addTemplateBand(GetReport(), MainPage, TfrxBandType::PageHeader, 10);
    TfrxDBDataset *header = GetHeaderDataSet();
    if (!header)
        return;
    const int n = header->FieldCount();
    // Three fields share a row: 7 fields give 7 / 3 + 1 = 3 rows and a height of 3 * 26 + 30 =
    // 108. With 6 fields it is also 3, which leaves one row spare.
    PageHeader->Height = (n / 3 + 1) * 26 + 30;
    // On a width of 770 x is 210. Column 1 then starts at 270 with a caption 70 wide, its value
    // runs from 350 to 490, and column 2 starts at 490.
    const double x = (MainPage->PrintableWidth() - 50) / 3 - 30;
    for (int k = 0; k < n; ++k) {
        const int row = k / 3;
        const int column = k % 3;
        const QString alias = templateAliasAt(header, k);
        TfrxMemoView *caption = AddMemo(PageHeader, column * x + 10 * column + 50, row * kTemplateRowHeight + 10, x / 3,
                                        kTemplateRowHeight);
        caption->Text = alias;
        caption->HAlign = TfrxHAlign::Right;
        caption->VAlign = TfrxVAlign::Center;
        caption->Frame = 0;
        TfrxMemoView *value = AddMemo(PageHeader, caption->Left + caption->Width + 10, caption->Top, 2 * x / 3,
                                      kTemplateRowHeight);
        value->VAlign = TfrxVAlign::Center;
        value->DataSetName = header->UserName;
        value->DataField = alias;
        value->Text = fieldReference(header->UserName, alias);
        value->Frame = fsBottom;
    }
}

TfrxBand *TqzTemplateCreator::AddBand(TfrxBandType type, double height)
{
    // Puts the band on MainPage, so InitPage must have run before.
    return addTemplateBand(GetReport(), MainPage, type, height);
}

void TqzTemplateCreator::CreateDataBands()
{
    MasterData = addTemplateBand(GetReport(), MainPage, TfrxBandType::MasterData, kTemplateRowHeight);
    // Kept in the member because CreateDataHeader reads it too.
    Detail = GetDetailDataSet();
    // Leaving here also keeps the width below from being divided by zero; the data band stays
    // without cells and no column header is made.
    if (!Detail || Detail->FieldCount() == 0)
        return;
    MasterData->DataSetName = Detail->UserName;
    const int n = Detail->FieldCount();
    // Leaves 50 free on either side: a width of 770 with 5 fields gives cells of 134, and field 2
    // starts at 50 + 268 = 318.
    const double width = (MainPage->PrintableWidth() - 100) / n;
    for (int k = 0; k < n; ++k) {
        TfrxMemoView *memo = AddMemo(MasterData, 50 + k * width, 0, width, kTemplateRowHeight);
        memo->DataSetName = Detail->UserName;
        memo->DataField = templateAliasAt(Detail, k);
        memo->Text = fieldReference(Detail->UserName, memo->DataField);
        memo->StretchMode = TfrxStretchMode::ActualHeight;
        memo->HAlign = TfrxHAlign::Left;
        memo->VAlign = TfrxVAlign::Center;
        memo->Frame = fsAll;
    }
    // Called after the cells exist, as the header copies their positions; ArrangeBands later puts
    // it above them.
    CreateDataHeader();
}

void TqzTemplateCreator::CreateDataHeader()
{
    DataHeader = addTemplateBand(GetReport(), MainPage, TfrxBandType::Header, kTemplateRowHeight);
    if (!Detail || Detail->FieldCount() == 0 || !MasterData)
        return;
    const auto &cells = MasterData->Objects();
    // Cell k belongs to field k because the data band got one text object per field in this order;
    // the second limit guards against a band with fewer objects.
    for (int k = 0; k < Detail->FieldCount() && k < int(cells.size()); ++k) {
        const TfrxView *cell = cells.at(size_t(k)).get();
        TfrxMemoView *memo = AddMemo(DataHeader, cell->Left, cell->Top, cell->Width, cell->Height);
        memo->Text = templateAliasAt(Detail, k);
        memo->HAlign = TfrxHAlign::Center;
        memo->VAlign = TfrxVAlign::Center;
        memo->Frame = fsAll;
    }
}

void TqzTemplateCreator::CreatePageFooter()
{
    // The page total printed here is known once the report has been laid out, which the two passes
    // set by PrepareReport make possible.
    PageFooter = addTemplateBand(GetReport(), MainPage, TfrxBandType::PageFooter, kTemplateRowHeight);
    auto memo = std::make_unique<TfrxMemoView>();
    memo->Width = MainPage->PrintableWidth();
    memo->Height = kTemplateRowHeight;
    memo->HAlign = TfrxHAlign::Center;
    memo->VAlign = TfrxVAlign::Center;
    memo->FontName = QStringLiteral("宋体");
    memo->FontSize = 9;
    memo->Text = QStringLiteral("第[Page]页 共[TotalPages]页");
    PageFooter->Add(std::move(memo));
}

void TqzTemplateCreator::CreateReportSummary()
{
    ReportSummary = addTemplateBand(GetReport(), MainPage, TfrxBandType::ReportSummary, kTemplateRowHeight);
}

void TqzTemplateCreator::Execute()
{
    // Gives the later steps their MainPage, so it must come first. ArrangeBands must come last,
    // when the bands and their final heights are known.
    InitPage();
    CreateReportTitle();
    CreatePageHeader();
    CreateDataBands();
    CreatePageFooter();
    CreateReportSummary();
    ArrangeBands();
}

void TqzTemplateCreator::ArrangeBands()
{
    // Bands lie one below the other in the order they print: the column
    // header above the rows it heads.
    double top = 0;
    for (TfrxBand *band : {ReportTitle, PageHeader, DataHeader, MasterData, PageFooter, ReportSummary}) {
        // A creator may leave bands out, as the one for labels does, and a missing band takes up
        // no space.
        if (!band)
            continue;
        band->Top = top;
        // Leaves a gap of 20: a title of 60 puts the page header at 80, and a header 108 high puts
        // the column header at 208.
        top += band->Height + 20;
    }
}

TfrxDBDataset *TqzBillTemplateCreator::GetHeaderDataSet()
{
    // Found by the name the dataset shows in reports; without it no header can be laid out, so
    // this throws and does not return null.
    TfrxDBDataset *dataSet = GetFrxDataSet(QStringLiteral("单据主体"));
    if (!dataSet)
        throw EqzError(QStringLiteral("找不到单据主体数据集！"));
    return dataSet;
}

TfrxDBDataset *TqzBillTemplateCreator::GetDetailDataSet()
{
    TfrxDBDataset *dataSet = GetFrxDataSet(QStringLiteral("单据明细"));
    if (!dataSet)
        throw EqzError(QStringLiteral("找不到单据明细数据集！"));
    return dataSet;
}

// Field aliases of the bill's report datasets.

namespace {

// The order must match the dataset list in LoadFieldAliases: bill, detail, partner, extra.
const QString kBillFieldFiles[] = {QStringLiteral("BillFields.txt"), QStringLiteral("BillDetailFields.txt"),
                                   QStringLiteral("BillPartnerFields.txt"), QStringLiteral("BillExtraFields.txt")};

// The entry of the field in a "FIELD=别名" list, -1 when none.
qsizetype aliasEntry(const QStringList &list, const QString &field)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString &line = list.at(i);
        const qsizetype equals = line.indexOf(u'=');
        // In "Price=单价" the name is "Price"; a line without an equals sign is taken as a name as a
        // whole.
        const QStringView name = equals < 0 ? QStringView(line) : QStringView(line).left(equals);
        if (name.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString aliasOf(const TfrxDBDataset *dataSet, const QString &field)
{
    if (!dataSet)
        return QString();
    const qsizetype i = aliasEntry(dataSet->FieldAliases, field);
    // Takes what follows the first equals sign, so a caption may contain one: "A=b=c" gives "b=c".
    return i < 0 ? QString() : dataSet->FieldAliases.at(i).section(u'=', 1);
}

void setAlias(TfrxDBDataset *dataSet, const QString &field, const QString &alias)
{
    if (!dataSet)
        return;
    QStringList &list = dataSet->FieldAliases;
    const qsizetype i = aliasEntry(list, field);
    // An empty caption removes the entry and a new field is appended. An existing one keeps its
    // spelling and place: with "Price=单价" in the list, setting PRICE to 进价 gives "Price=进价".
    if (alias.isEmpty()) {
        if (i >= 0)
            list.removeAt(i);
    } else if (i >= 0) {
        list[i] = list.at(i).section(u'=', 0, 0) + u'=' + alias;
    } else {
        list << field + u'=' + alias;
    }
}

// The file of that name in the folder, found without regard to letter case;
// the name as spelled when there is none.
QString fileNoCase(const QString &folder, const QString &name)
{
    // The exact name is tried first; the folder is searched only when that fails, as on a file
    // system that tells letter cases apart.
    if (!QFile::exists(folder + name)) {
        for (const QString &entry : QDir(folder).entryList(QDir::Files))
            if (entry.compare(name, Qt::CaseInsensitive) == 0)
                return folder + entry;
    }
    return folder + name;
}

// One entry a line, as the platform's string lists read a text file in the
// system code page; blank lines are no entries.
QStringList readAliasFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EqzError(QStringLiteral("不能读取文件：") + path);
    QStringList lines;
    for (const QString &line : AnsiCodePage::toUnicode(file.readAll()).split(u'\n')) {
        QString entry = line;
        // Lines are split at the line feed, so a file with Windows line ends leaves a carriage
        // return to cut off.
        if (entry.endsWith(u'\r'))
            entry.chop(1);
        if (!entry.isEmpty())
            lines << entry;
    }
    return lines;
}

} // namespace

TqzBillFieldAliases::TqzBillFieldAliases(TfrxDBDataset *master, TfrxDBDataset *extra, TfrxDBDataset *partner,
                                         TfrxDBDataset *detail)
    : Master(master), Extra(extra), Partner(partner), Detail(detail)
{
    // The lists are read during construction, so an unreadable file makes the construction itself
    // fail.
    LoadFieldAliases();
}

void TqzBillFieldAliases::LoadFieldAliases()
{
    // A site's own lists in the home folder's Config/; the ones the program
    // ships, in the program folder's Config/, when the home has none (a
    // home given with --home starts empty).
    const QString home = TqzClientObject::GetAppPath() + QStringLiteral("Config/");
    const QString shipped = GlobClientAppPath + QStringLiteral("Config/");
    TfrxDBDataset *const sets[] = {Master, Detail, Partner, Extra};
    // All four are read before any list changes: a missing file changes
    // nothing.
    QStringList lists[4];
    for (int i = 0; i < 4; ++i) {
        QString path = fileNoCase(home, kBillFieldFiles[i]);
        // The choice is made file by file, so a site may supply one list of its own and take the
        // others from the program folder.
        if (!QFile::exists(path) && !GlobClientAppPath.isEmpty())
            path = fileNoCase(shipped, kBillFieldFiles[i]);
        lists[i] = readAliasFile(path);
    }
    for (int i = 0; i < 4; ++i)
        if (sets[i])
            sets[i]->FieldAliases = lists[i];
}

void TqzBillFieldAliases::Clear()
{
    // Empties the bill and detail lists; partner and extra captions stay.
    for (TfrxDBDataset *set : {Master, Detail})
        if (set)
            set->FieldAliases.clear();
}

void TqzBillFieldAliases::AddBillAlias(const QString &field, const QString &alias)
{
    // Appends without looking for the field; lookups return the first entry, so use SetBillAlias
    // to change a caption that is already there.
    if (Master)
        Master->FieldAliases << field + u'=' + alias;
}

void TqzBillFieldAliases::AddDetailAlias(const QString &field, const QString &alias)
{
    // Works like AddBillAlias: a second entry for the same field stays hidden behind the first.
    if (Detail)
        Detail->FieldAliases << field + u'=' + alias;
}

void TqzBillFieldAliases::SetBillAlias(const QString &field, const QString &alias) { setAlias(Master, field, alias); }
void TqzBillFieldAliases::SetDetailAlias(const QString &field, const QString &alias) { setAlias(Detail, field, alias); }
void TqzBillFieldAliases::SetPartnerAlias(const QString &field, const QString &alias) { setAlias(Partner, field, alias); }
QString TqzBillFieldAliases::GetBillAlias(const QString &field) const { return aliasOf(Master, field); }
QString TqzBillFieldAliases::GetDetailAlias(const QString &field) const { return aliasOf(Detail, field); }
QString TqzBillFieldAliases::GetPartnerAlias(const QString &field) const { return aliasOf(Partner, field); }

void TqzBillFieldAliases::RemoveBillAlias(const QString &field)
{
    if (Master)
        DeleteString(Master->FieldAliases, field);
}

void TqzBillFieldAliases::RemoveBillAlias(const QStringList &fields)
{
    for (const QString &field : fields)
        RemoveBillAlias(field);
}

void TqzBillFieldAliases::RemoveDetailAlias(const QString &field)
{
    if (Detail)
        DeleteString(Detail->FieldAliases, field);
}

void TqzBillFieldAliases::RemoveDetailAlias(const QStringList &fields)
{
    for (const QString &field : fields)
        RemoveDetailAlias(field);
}

void TqzBillFieldAliases::DeleteString(QStringList &list, const QString &field)
{
    const qsizetype i = aliasEntry(list, field);
    // Removes the first entry of that field, found without regard to letter case; an unknown field
    // changes nothing.
    if (i >= 0)
        list.removeAt(i);
}

QString TqzBillFieldAliases::GetDetailFieldNameByCaption(const QString &caption) const
{
    if (!Detail)
        return QString();
    // The reverse lookup: goes through the captions in list order and returns the field of the
    // first match, or an empty text when there is none.
    for (const QString &line : Detail->FieldAliases) {
        if (line.section(u'=', 1).compare(caption, Qt::CaseInsensitive) == 0)
            return line.section(u'=', 0, 0);
    }
    return QString();
}

// The bill printer.

namespace {

IqzClientBillPrint *billPrint()
{
    IqzClientBillPrint *print = Framework()->GetBillPrintInterface();
    if (!print)
        throw EqzError(QStringLiteral("系统模块没有提供单据打印功能！"));
    return print;
}

// How report texts name a field of a dataset: 单据明细."数量".
QString reportFieldName(const TfrxDBDataset *dataSet, const QString &field)
{
    // Without a dataset the name is empty.
    return dataSet ? dataSet->UserName + QStringLiteral(".\"") + field + u'"' : QString();
}

} // namespace

TqzBillPrinter::TqzBillPrinter(TqzBillActionHandler *handler) : TqzPrinter(handler), m_bill(handler)
{
    IqzClientBillPrint *print = billPrint();
    Report = print->GetBillReport();
    // The report outlives the printer: its event asks no printer that has
    // gone.
    Report->OnUserFunction = [self = QPointer<TqzBillPrinter>(this)](const QString &name, const QVariantList &args,
                                                                    QVariant &result) {
        return self && self->ReportUserFunction(name, args, result);
    };
    TemplateCreatorClass = TemplateCreatorClassOf<TqzBillTemplateCreator>();
    MasterDataSet = print->GetReportDataSet(QStringLiteral("frxMaster"));
    DetailDataSet = print->GetReportDataSet(QStringLiteral("frxDetail"));
    PartnerDataSet = print->GetReportDataSet(QStringLiteral("frxPartner"));
    // The partner dataset may be missing and is tested where it is used; the other two are used
    // without a test later on.
    if (!MasterDataSet || !DetailDataSet)
        throw EqzError(QStringLiteral("系统模块没有提供单据打印数据集！"));
}

TqzBillPrinter::~TqzBillPrinter()
{
    // The report keeps no dataset of ours once we are gone.
    if (Report) {
        // The report holds plain pointers to these datasets, which are destroyed with this object.
        for (const auto &set : m_pluginSets)
            Report->DataSets().Remove(set.get());
    }
}

void TqzBillPrinter::InitDataSets()
{
    IqzClientBillPrint *print = billPrint();
    IqzBillSupport *support = m_bill->BillSupport();
    DataAdapter = support->GetBillDataAdapter();
    DataStreamer = support->GetBillDataStreamer();
    Styles = Framework()->GetSystemInterface()->GetSystemDataTable(QStringLiteral("cdsStyles"));
    BillTable = print->GetPrintDataSet(QStringLiteral("cdsBill"));
    DetailTable = print->GetPrintDataSet(QStringLiteral("cdsBilldetail"));
    PartnerTable = print->GetPrintDataSet(QStringLiteral("cdsPartner"));
    ExtraTable = print->GetPrintDataSet(QStringLiteral("cdsBillExtra"));
    MasterAliasSet = print->GetPrintComponent(QStringLiteral("mdsBillMasterAlias"));
    DetailAliasSet = print->GetPrintComponent(QStringLiteral("mdsBillDetailAlias"));
    ExtraDataSet = print->GetReportDataSet(QStringLiteral("frxBillExtra"));
    // The extra report dataset is left out of this test, so its users check it for null.
    if (!DataAdapter || !Styles || !BillTable || !DetailTable || !PartnerTable || !ExtraTable || !MasterAliasSet ||
        !DetailAliasSet)
        throw EqzError(QStringLiteral("系统模块没有提供单据打印数据集！"));
}

TqzBillFieldAliases *TqzBillPrinter::GetAliases()
{
    // Built on first use and then kept, so the files are read once here. It must not be asked for
    // before InitDataSets, which sets the extra dataset passed in.
    if (!Aliases)
        Aliases = std::make_unique<TqzBillFieldAliases>(MasterDataSet, ExtraDataSet, PartnerDataSet, DetailDataSet);
    return Aliases.get();
}

void TqzBillPrinter::FilterAlias()
{
    billPrint()->FilterAlias(Handler->GetActionId());
}

void TqzBillPrinter::InitReportDataSets()
{
    TfrxDataSetList &sets = Report->DataSets();
    // The plug-in datasets leave the report before they are destroyed below; the other way round
    // the report would hold dead pointers.
    for (const auto &set : m_pluginSets)
        sets.Remove(set.get());
    sets.Clear();
    m_pluginSets.clear();
    PluginDataObjects.clear();
    // The list is emptied just before, so what the bill registers in this call is what the loop
    // below turns into datasets.
    m_bill->RegisterPluginPrintDataObjects();
    sets.Add(MasterDataSet);
    sets.Add(DetailDataSet);
    // Partner and extra data join the report for bills that have them; clearUnregisteredSets later
    // deals with templates that still name them.
    if (m_bill->BillConfig && m_bill->BillConfig->HasBillExtra) {
        if (PartnerDataSet)
            sets.Add(PartnerDataSet);
        if (ExtraDataSet)
            sets.Add(ExtraDataSet);
    }
    GetAliases();
    for (const auto &item : PluginDataObjects) {
        auto set = std::make_unique<TfrxDBDataset>(item->UserName, item->DataSet);
        set->FieldAliases = item->FieldAliases;
        // Limits the dataset to the rows its table holds now; a closed table has no count to take.
        if (item->DataSet && item->DataSet->Active())
            set->RangeEndCount = item->DataSet->RecordCount();
        // The report gets a plain pointer while m_pluginSets owns the dataset, so both lines are
        // needed to keep it alive.
        sets.Add(set.get());
        m_pluginSets.push_back(std::move(set));
    }
}

void TqzBillPrinter::LoadBillData()
{
    for (TDADataTable *table : {BillTable, DetailTable, PartnerTable, ExtraTable})
        table->Close();
    // The last print's order is not this one's: the lines come in the
    // server's order and are sorted afresh.
    DetailTable->SetIndexFieldNames(QString());
    TRODynamicRequest &request = DataAdapter->GetDataCall();
    request.SetMethodName(QStringLiteral("GetBillPrintData"));
    request.ParamByName(u"ABillId").SetValue(m_bill->BillId);
    // One request fills the four tables together, so they describe the same bill.
    DataAdapter->Fill({BillTable, DetailTable, PartnerTable, ExtraTable});
    for (TDADataTable *table : {BillTable, DetailTable, PartnerTable, ExtraTable})
        table->First();
    GetAliases();
    // Must follow each fill: after a bill of 10 lines, one of 3 would otherwise keep the old end
    // of 10.
    DetailDataSet->RangeEndCount = DetailTable->RecordCount();
    // Runs after the bill's own tables are filled and stand on their first rows.
    m_bill->PreparePluginPrintData();
}

QString TqzBillPrinter::GetReportFieldName(const QString &fieldName)
{
    return reportFieldName(DetailDataSet, GetAliases()->GetDetailAlias(fieldName));
}

QString TqzBillPrinter::GetReportBillFieldName(const QString &fieldName)
{
    return reportFieldName(MasterDataSet, GetAliases()->GetBillAlias(fieldName));
}

void TqzBillPrinter::ProcessAlias()
{
    m_bill->InitFieldAlias(GetAliases());
}

void TqzBillPrinter::GetCostPermitFields(QStringList &fields)
{
    m_bill->GetCostPermitFields(fields);
}

void TqzBillPrinter::ProcessCostPermit()
{
    // A masked field is found by its caption and also by its own name, and
    // in text objects bound to it: a template that names the field itself
    // must not show what the screen hides.
    struct Masked
    {
        TfrxDBDataset *dataSet;
        QStringList fields;
        // Translates a field by the list of its own dataset, since lines and header have separate
        // captions.
        std::function<QString(const QString &)> alias;
    };
    QStringList lineFields;
    QStringList headerFields;
    m_bill->GetCostPermitFields(lineFields);
    m_bill->GetBillCostPermitFields(headerFields);
    const Masked masked[] = {
        {DetailDataSet, lineFields, [this](const QString &f) { return GetAliases()->GetDetailAlias(f); }},
        {MasterDataSet, headerFields, [this](const QString &f) { return GetAliases()->GetBillAlias(f); }},
    };
    // Collected once for both sets, as masking changes the objects but neither adds nor removes
    // any.
    const auto components = Report->AllComponents();
    for (const Masked &set : masked) {
        for (const QString &field : set.fields) {
            const QString alias = set.alias(field);
            // For a field COSTPRICE with the caption 成本价, both 单据明细."COSTPRICE" and 单据明细."成本价" are
            // searched for.
            QStringList names{reportFieldName(set.dataSet, field)};
            if (!alias.isEmpty())
                names << reportFieldName(set.dataSet, alias);
            for (TfrxComponent *component : components) {
                auto *memo = dynamic_cast<TfrxMemoView *>(component);
                if (!memo)
                    continue;
                // A bound object must belong to the same dataset, so a field of the same name
                // elsewhere stays readable.
                bool hit = memo->DataSetName == set.dataSet->UserName &&
                           (memo->DataField.compare(field, Qt::CaseInsensitive) == 0 ||
                            (!alias.isEmpty() && memo->DataField == alias));
                for (const QString &name : names)
                    hit = hit || memo->Text.contains(name, Qt::CaseInsensitive);
                if (hit)
                    MaskMemo(memo);
            }
        }
    }
}

TcxGridDBTableView *TqzBillPrinter::GetSortView()
{
    IqzBillForm *form = m_bill->GetFormIntf();
    // Without an open form there is no grid to follow, and ProcessSort then keeps the server's
    // order.
    return form ? qobject_cast<TcxGridDBTableView *>(form->GetFormComponent(QStringLiteral("cvBillDetail"))) : nullptr;
}

void TqzBillPrinter::ProcessSort()
{
    TcxGridDBTableView *view = GetSortView();
    if (!view || !DetailTable || view->SortedItemCount() == 0)
        return;
    // The grid's own rows are needed to tell whether a column's field is calculated.
    TDADataTable *lines = m_bill->GetDetailDataSet();
    QStringList fields;
    QList<TDASortDirection> directions;
    for (int i = 0; i < view->SortedItemCount(); ++i) {
        const TcxGridDBColumn *column = view->SortedItem(i);
        const QString field = column->FieldName;
        // A calculated field has no column in the print data.
        const int index = lines ? lines->Fields().IndexOf(field) : -1;
        // Leaves out this column and keeps the rest: a sort by a calculated field and then
        // GOODSINPUT becomes a sort by GOODSCODE.
        if (index >= 0 && lines->Field(index).Calculated())
            continue;
        QString sortField;
        if (field.compare(QStringLiteral("GOODSINPUT"), Qt::CaseInsensitive) == 0) {
            // The input column holds no field of the print data, so its sort goes by the goods
            // code.
            sortField = QStringLiteral("GOODSCODE");
        } else if (field.compare(QStringLiteral("GOODS_ID"), Qt::CaseInsensitive) == 0) {
            // Several columns show the same GOODS_ID field, so the column's object name decides
            // what to sort by; a column not in this table adds no key.
            static const std::pair<const char *, const char *> byColumn[] = {
                {"cvBillDetailBARCODE", "BARCODE"},
                {"cvBillDetailGOODSNAME", "GOODSNAME"},
                {"cvBillDetailUNIT", "GOODSUNIT"},
                {"cvBillDetailSpecial", "SPECIAL"},
            };
            for (const auto &[name, print] : byColumn)
                if (column->objectName().compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                    sortField = QLatin1String(print);
        } else if (DetailTable->Fields().IndexOf(field) >= 0) {
            sortField = field;
        }
        // A field unknown to the print data is passed over, as sorting by it would name a column
        // that is not there.
        if (sortField.isEmpty())
            continue;
        fields << sortField;
        directions << (column->SortOrder() == TcxSortOrder::Ascending ? TDASortDirection::Ascending
                                                                     : TDASortDirection::Descending);
    }
    if (!fields.isEmpty())
        DetailTable->Sort(fields, directions);
}

void TqzBillPrinter::clearUnregisteredSets()
{
    // Without the bill's extra data the partner and extra sets are not in
    // the report: what a template prints of them is empty.
    QStringList absent;
    // Relies on InitReportDataSets having registered the datasets, since being found in the report
    // is what counts here.
    for (const TfrxDBDataset *set : {PartnerDataSet, ExtraDataSet})
        if (set && !Report->DataSets().Find(set->UserName))
            absent << set->UserName;
    if (absent.isEmpty())
        return;
    for (TfrxComponent *component : Report->AllComponents()) {
        auto *memo = dynamic_cast<TfrxMemoView *>(component);
        if (!memo)
            continue;
        for (const QString &name : absent) {
            // Escaped so that a dataset name with a point or bracket is matched literally.
            const QString quoted = QRegularExpression::escape(name);
            // Covers both ways of writing a field, in square and in angle brackets: for a dataset
            // P the text "Tel: [P."Phone"]" becomes "Tel: ".
            const QRegularExpression reference(QStringLiteral("\\[\\s*%1\\.\"[^\"]*\"\\s*\\]|<\\s*%1\\.\"[^\"]*\"\\s*>")
                                                   .arg(quoted));
            memo->Text.remove(reference);
            // The binding has to go too, since it names the same missing dataset.
            if (memo->DataSetName == name) {
                memo->DataSetName.clear();
                memo->DataField.clear();
            }
        }
    }
}

void TqzBillPrinter::PrepareReport(qint64 styleId)
{
    // Registers the datasets before the template is loaded; the template is then followed by the
    // rows and their order.
    InitReportDataSets();
    LoadChosenStyle(styleId);
    PrepareReportData();
    ProcessSort();
    // Set up after the sort, so RestoreSort runs on each way out from here on.
    auto restore = qScopeGuard([this] { RestoreSort(); });
    PreparePreviewForm();
    // Must come before the masking, which looks fields up by the captions set here.
    m_bill->InitFieldAlias(GetAliases());
    ProcessCostPermit();
    clearUnregisteredSets();
    Report->TwoPass = true;
    // The steps from here on adjust the loaded template and have to be repeated for each load.
    ProcessAutoHeight();
    CreateReportScript();
    ProcessReportMargin();
    TfrxReportPage *page = GetMainPage();
    page->EndlessHeight = IsEndless;
    page->Duplex = TfrxDuplexMode::None;
}

void TqzBillPrinter::BeforePrint()
{
    TqzPrinter::BeforePrint();
    const std::unique_ptr<TqzBillPrintedInfo> info = billPrint()->GetBillPrintedInfo(m_bill->BillId);
    // The prompt begins when the count reaches the limit: with a limit of 3, a bill printed twice
    // passes and one printed three times is stopped for the check below.
    if (!info || info->PrintCount < ClientConfig()->BillPrintCountForPrompt)
        return;
    const QString text = QStringLiteral("此单据已经被打印%1次,最近一次由[%2]于[%3]打印")
                             .arg(info->PrintCount)
                             .arg(info->LastOperatorName,
                                  info->LastPrintDate.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    // Option 1 asks whether to go on, 2 refuses, and another value prints without a word.
    switch (ClientConfig()->BillPrintOverLimitOption) {
    case 1:
        if (!TqzClientUtils::ChoiceYesNo(text + QStringLiteral(", 是否继续打印？"), QStringLiteral("提示")))
            Abort();
        break;
    case 2:
        ShowTip(text + QStringLiteral(", 不允许再次打印！"));
        Abort();
    default:
        break;
    }
}

void TqzBillPrinter::Print()
{
    BeforePrint();
    // The guard lasts to the end of the method, unlike in the base class, so AfterPrint refreshes
    // the print count after LogPrint has been called.
    auto after = qScopeGuard([this] { AfterPrint(); });
    PrepareReport(-1);
    // False here means the report was not laid out, so nothing is printed or logged, yet
    // AfterPrint still runs.
    if (!Report->PrepareReport())
        return;
    if (PrintPages(Report->PreparedPages()))
        LogPrint();
}

void TqzBillPrinter::AfterPrint()
{
    TqzPrinter::AfterPrint();
    m_bill->RefreshPrintCount();
}
