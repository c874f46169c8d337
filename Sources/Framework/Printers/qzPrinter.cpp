#include "qzPrinter.h"

#include "Actions/qzBillActionBase.h"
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

#include "qzExceptions.h"
#include "qzHomeFolder.h"
#include "qzUtils.h"
#include "qzXml.h"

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
#include <QtCore/QSaveFile>
#include <QtCore/QScopeGuard>
#include <QtCore/QTimeZone>
#include <QtPrintSupport/QPrintDialog>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QFileDialog>

#include <cmath>

namespace {

const QString kPrintFormatsElement = QStringLiteral("PrintFormats");
const QString kStyleFileFilter = QStringLiteral("报表格式文件(*.rpt);;所有文件(*.*)");
// The smallest bottom margin a printout gets, in millimetres.
constexpr double kMinBottomMargin = 13;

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
    while (!child.firstChild().isNull())
        child.removeChild(child.firstChild());
    child.appendChild(document.createTextNode(text));
}

// The configuration document as it is in memory, written whole.
void savePrintFormats()
{
    const QString fileName = TqzClientObject::GetLocalConfigFileName();
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EqzError(QStringLiteral("不能保存文件：") + fileName);
    if (QFile::exists(fileName))
        file.setPermissions(QFile::permissions(fileName));
    file.write(qzXml::XmlToBytes(ClientConfig()->XmlDocument, qzXml::EncodingGB2312));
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
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw EqzError(QStringLiteral("不能保存文件：") + path);
}

// Removes the file when the operation ends, however it ends.
struct TempStyleFile
{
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
    QString out;
    int next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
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
        int precision = 2;
        while (j < format.size() && (format.at(j).isDigit() || format.at(j) == u'.' || format.at(j) == u'-')) {
            if (format.at(j) == u'.') {
                qsizetype k = j + 1;
                while (k < format.size() && format.at(k).isDigit())
                    ++k;
                precision = format.mid(j + 1, k - j - 1).toInt();
                j = k;
                continue;
            }
            ++j;
        }
        if (j >= format.size()) {
            out += format.mid(i);
            break;
        }
        const QChar spec = format.at(j).toLower();
        if (spec == u's') {
            out += next < texts.size() ? texts.at(next) : QString();
            ++next;
        } else if (spec == u'f' || spec == u'g' || spec == u'n') {
            out += QString::number(number, 'f', precision);
            ++next;
        } else if (spec == u'd') {
            out += QString::number(qint64(number));
            ++next;
        } else {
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
    FreePreviewForm();
    PluginDataObjects.clear();
}

void TqzPrinter::Initialize()
{
    InitDataSets();
    LoadStyles();
}

bool TqzPrinter::IsStandardStyle(const QString &name)
{
    return name == QStringLiteral("标准样式") || name == QStringLiteral("标准样式(财务)");
}

QString TqzPrinter::TempFolder()
{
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
    return Styles && Styles->Active() && Styles->Locate(field, {value});
}

void TqzPrinter::LoadStyles()
{
    IsEndless = false;
    PrintBlankLine = false;
    Styles->Close();
    TDARemoteDataAdapter *adapter = GetSystemAdapter();
    adapter->GetDataCall().SetMethodName(QStringLiteral("GetStyles"));
    adapter->GetDataCall().ParamByName(u"AObjectId").SetValue(Handler->GetActionId());
    adapter->Fill({Styles});
    if (Styles->Locate(QStringLiteral("ISDEFAULT"), {1}))
        DefaultStyleId = Styles->FieldByName(QStringLiteral("ID_")).AsLargeInt();
    LocalStyleId = GetLocalStyleId();
    const qint64 current = LocalStyleId < 0 ? DefaultStyleId : LocalStyleId;
    if (current > 0 && Styles->Locate(QStringLiteral("ID_"), {current})) {
        IsEndless = Styles->FieldByName(QStringLiteral("ISENDLESS")).AsInteger() == 1;
        PrintBlankLine = Styles->FieldByName(QStringLiteral("PRINTBLANKLINE")).AsInteger() == 1;
    }
}

qint64 TqzPrinter::GetLocalStyleId()
{
    QDomDocument &document = ClientConfig()->XmlDocument;
    const QDomElement formats = qzXml::ChildElementNoCase(document.documentElement(), kPrintFormatsElement);
    QDomElement action = qzXml::ChildElementNoCase(formats, QString::number(Handler->GetActionId()));
    if (formats.isNull() || action.isNull())
        return -1;
    bool ok = false;
    qint64 styleId = qzXml::ChildElementNoCase(action, QStringLiteral("StyleId")).text().trimmed().toLongLong(&ok);
    if (!ok)
        styleId = -1;
    const QString styleName = qzXml::ChildElementNoCase(action, QStringLiteral("StyleName")).text();
    if (locateStyle(QStringLiteral("ID_"), styleId))
        return styleId;
    if (!styleName.isEmpty() && locateStyle(QStringLiteral("NAME_"), styleName)) {
        // The server gave the style a new id: follow it by name.
        const qint64 id = Styles->FieldByName(QStringLiteral("ID_")).AsLargeInt();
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
    if (document.documentElement().isNull())
        document.appendChild(document.createElement(QStringLiteral("qzClient")));
    const QString actionElement = QString::number(Handler->GetActionId());
    if (Styles->Locate(QStringLiteral("NAME_"), {localName})) {
        QDomElement formats = styleChildOrNew(document, document.documentElement(), kPrintFormatsElement);
        QDomElement action = styleChildOrNew(document, formats, actionElement);
        const qint64 id = Styles->FieldByName(QStringLiteral("ID_")).AsLargeInt();
        setStyleChildText(document, action, QStringLiteral("ActionName"), Handler->GetActionName());
        setStyleChildText(document, action, QStringLiteral("StyleId"), QString::number(id));
        setStyleChildText(document, action, QStringLiteral("StyleName"), Styles->FieldByName(QStringLiteral("NAME_")).AsString());
        LocalStyleId = id;
    } else {
        QDomElement formats = qzXml::ChildElementNoCase(document.documentElement(), kPrintFormatsElement);
        const QDomElement action = qzXml::ChildElementNoCase(formats, actionElement);
        if (!action.isNull())
            formats.removeChild(action);
        LocalStyleId = 0;
    }
    savePrintFormats();
}

bool TqzPrinter::StyleExists(const QString &name) const
{
    if (!Styles || !Styles->Active() || Styles->IsEmpty())
        return false;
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

void TqzPrinter::LoadReportBytes(const QByteArray &bytes, const QString &styleName)
{
    try {
        Report->LoadFromBytes(bytes);
    } catch (const EfrxError &e) {
        throw EqzError(QStringLiteral("打印样式<%1>无法读取：%2").arg(styleName, e.Message()));
    }
}

void TqzPrinter::LoadPrintStyle(qint64 styleId)
{
    TempStyleFile file{TempFolder() + QString::number(GetUniqueId()) + QStringLiteral(".rpt")};
    TDADataTable style(QStringLiteral("PRINTSTYLES"));
    TDARemoteDataAdapter *adapter = GetSystemAdapter();
    adapter->GetDataCall().SetMethodName(QStringLiteral("GetStyle"));
    adapter->GetDataCall().ParamByName(u"AStyleId").SetValue(styleId);
    adapter->Fill({&style});
    if (style.IsEmpty()) {
        ShowTip(QStringLiteral("设定的打印样式不存在，请先增加打印样式！"));
        Abort();
    }
    style.First();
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
    Styles->Delete();
    GetSystemAdapter()->ApplyUpdates({Styles});
}

void TqzPrinter::SaveStyle()
{
    if (!Styles->Active())
        return;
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
    if (!TemplateCreatorClass)
        return;
    const std::unique_ptr<TqzTemplateCreator> creator = TemplateCreatorClass(this);
    creator->Execute();
}

void TqzPrinter::writeReportIntoStyle(const QString &file)
{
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
    const QDateTime age = blank ? QDateTime() : QFileInfo(file.path).lastModified();
    const QByteArray before = blank ? QByteArray() : readStyleFile(file.path);
    if (blank)
        InitReportDataSets();
    ProcessAlias();
    if (blank) {
        CreateTemplateReport();
        Report->SaveToFile(file.path);
    }
    PrepareReportData();
    ShowDesigner();
    // The designer saves into the file: a changed file is the new template.
    // A save within the file time's resolution is caught by the content.
    const QFileInfo now(file.path);
    if (blank || now.lastModified() != age || readStyleFile(file.path) != before) {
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
    form.exec();
}

bool TqzPrinter::SelectStyle()
{
    LoadStyles();
    TfmPrintStyle form;
    form.SetPrinterObject(this);
    if (form.exec() != QDialog::Accepted)
        return false;
    DefaultStyleId = Styles->FieldByName(QStringLiteral("ID_")).AsLargeInt();
    IsEndless = Styles->FieldByName(QStringLiteral("ISENDLESS")).AsInteger() == 1;
    PrintBlankLine = Styles->FieldByName(QStringLiteral("PRINTBLANKLINE")).AsInteger() == 1;
    return true;
}

QPrinter &TqzPrinter::PrintDevice()
{
    if (!m_device)
        m_device = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_device;
}

QString TqzPrinter::GetLastprinterName()
{
    QPrinter &device = PrintDevice();
    return device.outputFileName().isEmpty() ? device.printerName() : device.outputFileName();
}

void TqzPrinter::Print()
{
    BeforePrint();
    {
        auto after = qScopeGuard([this] { AfterPrint(); });
        PrepareReport(-1);
        Report->PrepareReport();
    }
    QPrinter &device = PrintDevice();
    if (ClientConfig()->PromptWhenPrinting) {
        QPrintDialog dialog(&device);
        if (dialog.exec() != QDialog::Accepted)
            return;
    }
    frxPaintPages(device, Report->PreparedPages());
    LogPrint();
}

void TqzPrinter::PrintPreview()
{
    PrintPreviewStyle(-1);
}

void TqzPrinter::PrintPreviewStyle(qint64 styleId)
{
    PrepareReport(styleId);
    Report->PrepareReport();
    PreparePreviewForm();
    m_previewForm->ShowReport();
}

void TqzPrinter::PreparePreviewForm()
{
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
    delete m_previewForm.data();
}

void TqzPrinter::DoLogPrint()
{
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
    return PluginDataObjects.back().get();
}

TfrxReportPage *TqzPrinter::GetMainPage()
{
    for (const auto &page : Report->Pages())
        return page.get();
    auto page = std::make_unique<TfrxReportPage>();
    QStringList names;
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
    TfrxBand *data = detail ? detail : master;
    if (!data)
        return;
    if (!footer && !summary)
        return;
    if (!columnFooter)
        columnFooter = footer ? footer : summary;
    const bool fillBlank = PrintBlankLine && !IsEndless;
    double height = 0;
    if (fillBlank) {
        for (TfrxBand *band : {footer, summary, groupFooter}) {
            if (band && band->Visible)
                height += band->Height;
        }
        height += data->Height;
    }
    // The engine fills the blank rows itself; a site's script only names
    // its procedures.
    data->FillBlankRows = fillBlank;
    data->BlankReserve = fillBlank ? height : 0;

    const QString scriptFile = TqzClientObject::GetConfigPath() + QStringLiteral("ReportScript.txt");
    if (!QFile::exists(scriptFile))
        return;
    const QString format = QString::fromUtf8(readStyleFile(scriptFile));
    // Without a data header there is no name to give: the text stays empty.
    const QStringList names{data->Name, header ? header->Name : QString(), master ? master->Name : QString(),
                            columnFooter->Name};
    if (fillBlank)
        data->OnAfterPrint = QStringLiteral("BandOnAfterPrint");
    TfrxReportPage *page = GetMainPage();
    page->OnBeforePrint = QStringLiteral("PageOnBeforePrint");
    page->OnAfterPrint = QStringLiteral("PageOnAfterPrint");
    if (master)
        master->OnAfterCalcHeight = QStringLiteral("MasterDataOnAfterCalcHeight");
    columnFooter->OnAfterCalcHeight = QStringLiteral("ColumnFooterOnAfterCalcHeight");
    Report->ScriptText = formatReportScript(format, names, fillBlank ? height : 0);
}

void TqzPrinter::ProcessReportMargin()
{
    TfrxReportPage *page = GetMainPage();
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
            if (!memo || !memo->Text.contains(name))
                continue;
            memo->DataField.clear();
            memo->DataSetName.clear();
            memo->FormatKind = TfrxFormatKind::Text;
            memo->Format.clear();
            memo->Text = QStringLiteral("***\r\n");
        }
    }
}

void TqzPrinter::ProcessAutoHeight()
{
    for (TfrxBand *band : {GetMasterBand(), GetDetailBand()}) {
        if (!band)
            continue;
        for (const auto &object : band->Objects()) {
            if (auto *memo = dynamic_cast<TfrxMemoView *>(object.get())) {
                memo->StretchMode = TfrxStretchMode::ActualHeight;
                memo->VAlign = TfrxVAlign::Center;
            }
        }
    }
}

TfrxMemoView *TqzPrinter::GetMemoByFieldName(const QString &fieldName, bool isAlias)
{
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
    if (!view || !dataSet || view->SortedItemCount() == 0)
        return;
    QStringList fields;
    QList<TDASortDirection> directions;
    for (int i = 0; i < view->SortedItemCount(); ++i) {
        const TcxGridDBColumn *column = view->SortedItem(i);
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
    return band->Add(std::move(memo));
}

namespace {

TfrxBand *addTemplateBand(TfrxReport *report, TfrxReportPage *page, TfrxBandType type, double height)
{
    std::unique_ptr<TfrxBand> band = frxCreateBand(type);
    band->Name = report->UniqueName(frxBandTypeName(type));
    band->Height = height;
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
    PageHeader = addTemplateBand(GetReport(), MainPage, TfrxBandType::PageHeader, 10);
    TfrxDBDataset *header = GetHeaderDataSet();
    if (!header)
        return;
    const int n = header->FieldCount();
    PageHeader->Height = (n / 3 + 1) * 26 + 30;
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

void TqzTemplateCreator::CreateDataBands()
{
    MasterData = addTemplateBand(GetReport(), MainPage, TfrxBandType::MasterData, kTemplateRowHeight);
    Detail = GetDetailDataSet();
    if (!Detail || Detail->FieldCount() == 0)
        return;
    MasterData->DataSetName = Detail->UserName;
    const int n = Detail->FieldCount();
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
    CreateDataHeader();
}

void TqzTemplateCreator::CreateDataHeader()
{
    DataHeader = addTemplateBand(GetReport(), MainPage, TfrxBandType::Header, kTemplateRowHeight);
    if (!Detail || Detail->FieldCount() == 0 || !MasterData)
        return;
    const auto &cells = MasterData->Objects();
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
        if (!band)
            continue;
        band->Top = top;
        top += band->Height + 20;
    }
}

TfrxDBDataset *TqzBillTemplateCreator::GetHeaderDataSet()
{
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
