/*
 * Holds the client's settings and the session steps that go with them. TqzClientConfig keeps two
 * sets: the computer's own, in an XML file under the home folder, and a second one exchanged as
 * XML text with the server, whose loading needs a login. SettingReader and SettingWriter translate
 * between elements and fields for both, and some setters pass formats and colours on to the
 * framework's styles. TqzClientObject logs in, keeps the distance to the server's clock and loads
 * lookups and images; destroying it destroys the configuration too.
 */
#include "qzClientClasses.h"

#include "qzClientHooks.h"
#include "qzClientModuleManager.h"
#include "qzClientUtils.h"
#include "Selectors/qzBaseInfoSelector.h"
#include "qzEditStyleController.h"
#include "qzFramework.h"
#include "qzFrameworkIntf.h"
#include "qzLogin.h"
#include "qzModuleManager.h"

#include "AES.h"
#include "FBDoubleText.h"
#include "qzDateTime.h"
#include "qzExceptions.h"
#include "qzHomeFolder.h"
#include "qzUtils.h"
#include "qzXml.h"

#include "DADataTable.h"
#include "cxImageList.h"
#include "cxPageControl.h"
#include "cxStyles.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QLoggingCategory>
#include <QtCore/QSaveFile>
#include <QtCore/QUrl>
#include <QtGui/QColor>
#include <QtGui/QDesktopServices>

#include <cmath>
#include <memory>
#include <optional>

namespace {

Q_LOGGING_CATEGORY(lcClientConfig, "qz.client")

const QString configFile = QStringLiteral("Config/qzClient.xml");
const QString commonConfig = QStringLiteral("CommonConfig");

// The home page's image among the host's small images.
constexpr int kHomePageImage = 28;

QString &passwordKey()
{
    // One key serves both directions: SaveXMLConfig enciphers with it and LoadXMLConfig deciphers
    // with it. As a function-local static it exists from the first call on, even during another
    // file's static initialisation.
    static QString key = QStringLiteral("Morvi_Tqel_Bhask");
    return key;
}

std::unique_ptr<TqzClientConfig> &configInstance()
{
    // The pointer starts empty: GetInstance fills it on first use and DestroyInstance empties it,
    // after which a new GetInstance builds a new object.
    static std::unique_ptr<TqzClientConfig> instance;
    return instance;
}

std::unique_ptr<TqzClientObject> &objectInstance()
{
    static std::unique_ptr<TqzClientObject> instance;
    return instance;
}

// The first element of that name below the node, depth first, names
// compared without regard to case.
QDomElement findElement(const QDomNode &node, const QString &name)
{
    // An element is tested before its descendants, and its descendants before its next sibling.
    // With a match inside the first child and another match as the second child, the inner one is
    // returned.
    for (QDomElement child = node.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (child.tagName().compare(name, Qt::CaseInsensitive) == 0)
            return child;
        const QDomElement found = findElement(child, name);
        if (!found.isNull())
            return found;
    }
    return {};
}

// Reads the child elements of one parent; a missing child, or one whose
// text is no valid value, leaves the default given.
class SettingReader
{
public:
    explicit SettingReader(const QDomElement &parent) : m_parent(parent) {}

    bool has(const QString &name) const { return !qzXml::ChildElementNoCase(m_parent, name).isNull(); }
    // An element that exists but is empty gives an empty text, not the default. The number and
    // boolean readers below still fall back on their default then, as an empty text is no value
    // for them.
    QString text(const QString &name, const QString &missing) const
    {
        const QDomElement e = qzXml::ChildElementNoCase(m_parent, name);
        return e.isNull() ? missing : e.text();
    }
    qint64 integer(const QString &name, qint64 missing) const
    {
        bool ok = false;
        // The whole trimmed text has to be a number: " 7333 " gives 7333, while "7333x" and an
        // absent element leave ok false and give the default.
        const qint64 value = text(name, {}).trimmed().toLongLong(&ok);
        return ok ? value : missing;
    }
    bool boolean(const QString &name, bool missing) const
    {
        const QString t = text(name, {}).trimmed();
        if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return false;
        return missing;
    }
    double real(const QString &name, double missing) const
    {
        bool ok = false;
        // The C locale reads a decimal point whatever the user's regional settings, matching what
        // realText writes. Infinity and NaN can be parsed as numbers, so isfinite turns them into
        // the default.
        const double value = QLocale::c().toDouble(text(name, {}).trimmed(), &ok);
        return ok && std::isfinite(value) ? value : missing;
    }
    // A colour: decimal, or "$" and hexadecimal digits. One that does not
    // parse takes its default rather than failing the whole file.
    TColor color(const QString &name, TColor missing) const
    {
        // "$00FFFDF4" is read as hexadecimal and "17" as decimal. A negative number or one that
        // needs more than 32 bits takes the default.
        QString t = text(name, {}).trimmed();
        bool ok = false;
        qint64 value = 0;
        if (t.startsWith(u'$'))
            value = t.mid(1).toLongLong(&ok, 16);
        else
            value = t.toLongLong(&ok, 10);
        return ok && value >= 0 && value <= 0xFFFFFFFFLL ? TColor(value) : missing;
    }

private:
    QDomElement m_parent;
};

// Writes child elements of one parent, each replacing a child of the same
// name (without regard to case) or added after the others.
class SettingWriter
{
public:
    // The document is held by reference and has to outlive the writer. The parent is a QDom handle
    // sharing its node, so changes made through this copy land in the document itself.
    SettingWriter(QDomDocument &document, QDomElement parent) : m_document(document), m_parent(parent) {}

    void text(const QString &name, const QString &value)
    {
        // A new element is made each time, so the name takes the spelling given here even when the
        // old child differed in case, and whatever the old child contained goes with it. An empty
        // value gives an element without a text node.
        QDomElement element = m_document.createElement(name);
        if (!value.isEmpty())
            element.appendChild(m_document.createTextNode(value));
        const QDomElement old = qzXml::ChildElementNoCase(m_parent, name);
        if (old.isNull())
            m_parent.appendChild(element);
        else
            m_parent.replaceChild(element, old);
    }
    void integer(const QString &name, qint64 value) { text(name, QString::number(value)); }
    void boolean(const QString &name, bool value)
    {
        text(name, value ? QStringLiteral("True") : QStringLiteral("False"));
    }
    // Eight digits with leading zeros, in the form SettingReader::color reads back: 17 becomes
    // "$00000011" and 0x00800000 becomes "$00800000".
    void hex(const QString &name, quint32 value)
    {
        text(name, u'$' + QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')).toUpper());
    }

private:
    QDomDocument &m_document;
    QDomElement m_parent;
};

// A date as the database's day number with the time of day; "0" for none.
QString dayNumberText(const QDateTime &value)
{
    return value.isValid() ? FBDoubleText(TqzUtils::DateTimeToFBDouble(DateTimeFromQDateTime(value))) : QStringLiteral("0");
}

QDateTime dayNumberDate(double number)
{
    return DateTimeToQDateTime(TqzUtils::FBDoubleToDateTime(number));
}

QString realText(double value)
{
    // Fifteen significant digits hide the binary remainder of a double: the sum of 0.1 and 0.2 is
    // written as "0.3". The decimal sign is a point in every locale.
    return QString::number(value, 'g', 15);
}

void setDisplayFormat(std::initializer_list<const char *> styles, const QString &format)
{
    TqzFramework *framework = TqzFramework::CreateInstance();
    // Without a framework or its edit style controller nothing is shown differently; the setters
    // that call this have stored the format in their own field already, so the setting is not
    // lost.
    if (!framework || !framework->GetEditStyleController())
        return;
    for (const char *style : styles)
        framework->GetEditStyleController()->SetStyleDisplayFormat(QLatin1String(style), format);
}

void setColorStyle(const char *style, TColor color)
{
    TqzFramework *framework = TqzFramework::CreateInstance();
    if (!framework)
        return;
    // A TColor has red in its lowest byte, then green, then blue, the reverse of the usual RGB
    // notation: 0x00FFFDF4 gives red 244, green 253 and blue 255.
    if (TcxStyle *target = framework->GetColorStyle(QLatin1String(style)))
        target->Color = QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

} // namespace

// --- TqzClientConfig ---------------------------------------------------------------------

TqzClientConfig *TqzClientConfig::GetInstance()
{
    if (!configInstance())
        configInstance() = std::make_unique<TqzClientConfig>();
    return configInstance().get();
}

void TqzClientConfig::DestroyInstance()
{
    // Pointers that GetInstance or ClientConfig handed out earlier are invalid after this.
    configInstance().reset();
}

QString TqzClientConfig::GetConfigFileName()
{
    return HomeFilePath(configFile);
}

QString TqzClientConfig::PasswordKey()
{
    return passwordKey();
}

// Counts for later calls of PasswordKey. LoadXMLConfig has to run under the key the password was
// saved with, so a key of one's own is set before loading and kept for saving.
void TqzClientConfig::SetPasswordKey(const QString &key)
{
    passwordKey() = key;
}

TqzClientConfig::TqzClientConfig()
{
    // The settings come from the document only through LoadXMLConfig; the
    // document is read here so that other parts find their elements in it.
    readDocument(false);
}

// Reads the file into the document; false when there is no file or it is
// no XML (logged; the document stays as it was and the next save writes the
// file anew).
bool TqzClientConfig::readDocument(bool clear)
{
    const QString fileName = GetConfigFileName();
    QFile file(fileName);
    // A missing file is not logged; LoadXMLConfig supplies a server address and a port for that
    // case itself.
    if (!file.exists())
        return false;
    if (clear)
        XmlDocument = QDomDocument();
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcClientConfig) << "cannot read" << fileName << file.errorString() << "- defaults apply";
        return false;
    }
    try {
        // A parse error is thrown before the assignment takes place, so XmlDocument is not changed
        // by this statement when it fails.
        XmlDocument = qzXml::XmlFromBytes(file.readAll());
    } catch (const std::exception &e) {
        qCWarning(lcClientConfig) << fileName << "is no XML:" << e.what() << "- defaults apply";
        return false;
    }
    return true;
}

// Copies the file's CommonConfig element into the fields. Three cases return early: without a file
// just Port and Server are set; a file that cannot be read and one without that element leave the
// fields as they are. Otherwise the fields below are overwritten, with the default given when an
// element is absent, so their values from an earlier load do not survive.
void TqzClientConfig::LoadXMLConfig(bool clear)
{
    if (!QFile::exists(GetConfigFileName())) {
        Port = 7333;
        Server = QStringLiteral("127.0.0.1");
        return;
    }
    if (!readDocument(clear))
        return;
    const QDomElement common = findElement(XmlDocument, commonConfig);
    if (common.isNull())
        return;
    const SettingReader r(common);

    // The id is kept whole: ids are 64-bit.
    UserId = r.integer(QStringLiteral("UserID"), -1);
    // Cleared first, so that an absent, empty or undecipherable text leaves no earlier password
    // behind.
    Password.clear();
    const QString cipher = r.text(QStringLiteral("Password"), {}).trimmed();
    if (!cipher.isEmpty()) {
        try {
            const QString plain = DecryptString(cipher, PasswordKey());
            // The deciphered text ends at its first zero character: "ab" followed by two zeros
            // gives "ab".
            const qsizetype zero = plain.indexOf(QChar(0));
            Password = zero < 0 ? plain : plain.left(zero);
        } catch (const std::exception &e) {
            // A password that no longer deciphers is forgotten: the user
            // types it again.
            qCWarning(lcClientConfig) << "the remembered password cannot be read:" << e.what();
        }
    }
    StorePassword = r.boolean(QStringLiteral("StorePassword"), false);
    UserName = r.text(QStringLiteral("UserName"), {});
    LastUserName = r.text(QStringLiteral("LastUserName"), {});
    Server = r.text(QStringLiteral("Server"), {});
    Port = int(r.integer(QStringLiteral("Port"), 7333));
    ServerHistory = r.text(QStringLiteral("ServerHistory"), QStringLiteral("127.0.0.1"));
    ServerType = int(r.integer(QStringLiteral("ServerType"), 0));
    ProfileName = r.text(QStringLiteral("ProfileName"), {});
    ThemeName = r.text(QStringLiteral("ThemeName"), QStringLiteral("Whidbey"));
    LookAndFeel = int(r.integer(QStringLiteral("LookAndFeel"), 2));
    DesignMode = r.boolean(QStringLiteral("DesignMode"), false);
    FocusedEditColor = r.color(QStringLiteral("FocusedEditColor"), 0x00FFE8E1);
    // The grid colours go through their setters, which also recolour the framework's styles;
    // assigning the fields would leave the grids' styles as they were.
    SetGridEvenColor(r.color(QStringLiteral("GridEvenColor"), 0x00FFFDF4));
    SetGridOddColor(r.color(QStringLiteral("GridOddColor"), 0x00FFFFFF));
    SetGridSelectedColor(r.color(QStringLiteral("GridSelectedColor"), 0x00800000));
    // SaveXMLConfig writes the row height with hex(), so it is read with color(), which takes both
    // notations: "$00000011" and "17" both give 17. With integer() the "$" form would not parse,
    // and the default would replace the saved height.
    GridRowHeight = int(r.color(QStringLiteral("GridRowHeight"), 17));
    PromptWhenPrinting = r.boolean(QStringLiteral("PromptWhenPrinting"), false);
    CheckPrice = r.boolean(QStringLiteral("CheckPrice"), false);
    CanShowLineNumber = r.boolean(QStringLiteral("CanShowLineNumber"), true);
    ShowTipPannel = r.boolean(QStringLiteral("ShowTipPannel"), true);
    ShowTipGroup = r.boolean(QStringLiteral("ShowTipGroup"), true);
    ShowWarnGroup = r.boolean(QStringLiteral("ShowWarnGroup"), false);
    ShowYesterdayGroup = r.boolean(QStringLiteral("ShowYesterdayGroup"), false);
    ShowChartGroup = r.boolean(QStringLiteral("ShowChartGroup"), true);
    TipInOutBill = r.boolean(QStringLiteral("TipInOutBill"), true);
    TipAccount = r.boolean(QStringLiteral("TipAccount"), true);
    VIPBirthPrompt = r.boolean(QStringLiteral("VIPBirthPrompt"), false);
    CanStockWarn = r.boolean(QStringLiteral("CanStockWarn"), false);
    CanOverLimitDayWarn = r.boolean(QStringLiteral("CanOverLimitDayWarn"), false);
    CanPartnerAccountWarn = r.boolean(QStringLiteral("CanPartnerAccountWarn"), false);
    CanCompanyAccountWarn = r.boolean(QStringLiteral("CanCompanyAccountWarn"), false);
    CanCompleteLimitWarn = r.boolean(QStringLiteral("CanCompleteLimitWarn"), false);
    CanGoodsOverDateWarn = r.boolean(QStringLiteral("CanGoodsOverDateWarn"), false);
    HttpPort = int(r.integer(QStringLiteral("HttpPort"), 7332));
    RequestTimeout = int(r.integer(QStringLiteral("RequestTimeout"), 600000));
    ReceiptOutput = int(r.integer(QStringLiteral("ReceiptOutput"), 0));
    ReceiptFolder = r.text(QStringLiteral("ReceiptFolder"), {});
    ChartDiagram = int(r.integer(QStringLiteral("ChartDiagram"), -1));
}

// Writes into the document read earlier instead of a fresh one, so elements other parts keep in it
// survive. Within CommonConfig just the children named here are replaced; the root and
// CommonConfig are made when absent, as after a first start without a file.
void TqzClientConfig::SaveXMLConfig()
{
    if (XmlDocument.documentElement().isNull())
        XmlDocument.appendChild(XmlDocument.createElement(QStringLiteral("qzClient")));
    QDomElement root = XmlDocument.documentElement();
    QDomElement common = findElement(root, commonConfig);
    if (common.isNull())
        common = root.appendChild(XmlDocument.createElement(commonConfig)).toElement();

    // A password is written only when the user asked to remember it, and
    // never in clear.
    const bool withPassword = StorePassword && !Password.isEmpty();
    SettingWriter w(XmlDocument, common);
    // LoadXMLConfig asks for "UserID": reader and writer both ignore letter case, so the two
    // spellings name one element.
    w.integer(QStringLiteral("UserId"), UserId);
    // The element is written even without a password: the empty text replaces a cipher text saved
    // earlier, so switching StorePassword off also takes the remembered password out of the file.
    w.text(QStringLiteral("Password"), withPassword ? EncryptString(Password, PasswordKey()) : QString());
    w.boolean(QStringLiteral("StorePassword"), StorePassword);
    w.text(QStringLiteral("UserName"), UserName);
    w.text(QStringLiteral("Server"), Server);
    w.text(QStringLiteral("ServerHistory"), ServerHistory);
    w.integer(QStringLiteral("Port"), Port);
    w.integer(QStringLiteral("ServerType"), ServerType);
    w.text(QStringLiteral("ProfileName"), ProfileName);
    w.text(QStringLiteral("ThemeName"), ThemeName);
    w.integer(QStringLiteral("LookAndFeel"), LookAndFeel);
    w.text(QStringLiteral("LastUserName"), LastUserName);
    w.boolean(QStringLiteral("DesignMode"), DesignMode);
    w.hex(QStringLiteral("FocusedEditColor"), FocusedEditColor);
    w.hex(QStringLiteral("GridEvenColor"), GridEvenColor);
    w.hex(QStringLiteral("GridOddColor"), GridOddColor);
    w.hex(QStringLiteral("GridSelectedColor"), GridSelectedColor);
    w.hex(QStringLiteral("GridRowHeight"), quint32(GridRowHeight));
    w.boolean(QStringLiteral("PromptWhenPrinting"), PromptWhenPrinting);
    w.boolean(QStringLiteral("CheckPrice"), CheckPrice);
    w.boolean(QStringLiteral("CanShowLineNumber"), CanShowLineNumber);
    w.boolean(QStringLiteral("ShowTipPannel"), ShowTipPannel);
    w.boolean(QStringLiteral("ShowTipGroup"), ShowTipGroup);
    w.boolean(QStringLiteral("ShowWarnGroup"), ShowWarnGroup);
    w.boolean(QStringLiteral("ShowYesterdayGroup"), ShowYesterdayGroup);
    w.boolean(QStringLiteral("ShowChartGroup"), ShowChartGroup);
    w.boolean(QStringLiteral("TipInOutBill"), TipInOutBill);
    w.boolean(QStringLiteral("TipAccount"), TipAccount);
    w.boolean(QStringLiteral("VIPBirthPrompt"), VIPBirthPrompt);
    w.boolean(QStringLiteral("CanStockWarn"), CanStockWarn);
    w.boolean(QStringLiteral("CanOverLimitDayWarn"), CanOverLimitDayWarn);
    w.boolean(QStringLiteral("CanPartnerAccountWarn"), CanPartnerAccountWarn);
    w.boolean(QStringLiteral("CanCompanyAccountWarn"), CanCompanyAccountWarn);
    w.boolean(QStringLiteral("CanCompleteLimitWarn"), CanCompleteLimitWarn);
    w.boolean(QStringLiteral("CanGoodsOverDateWarn"), CanGoodsOverDateWarn);
    w.integer(QStringLiteral("HttpPort"), HttpPort);
    w.integer(QStringLiteral("RequestTimeout"), RequestTimeout);
    w.integer(QStringLiteral("ReceiptOutput"), ReceiptOutput);
    w.text(QStringLiteral("ReceiptFolder"), ReceiptFolder);
    w.integer(QStringLiteral("ChartDiagram"), ChartDiagram);

    // Written whole into a new file that replaces the old one, so a failed
    // write never leaves half a configuration; a file holding a password is
    // the owner's alone from its first byte.
    // A new home folder has no Config folder yet: the first save makes it.
    const QString fileName = GetConfigFileName();
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EqzError(QStringLiteral("不能保存文件：") + fileName);
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (withPassword)
        file.setPermissions(ownerOnly);
    file.write(qzXml::XmlToBytes(XmlDocument, qzXml::EncodingGB2312));
    // QSaveFile remembers a failed write and then refuses to commit, so this one test covers the
    // write above as well; the old file stays in place in that case.
    if (!file.commit())
        throw EqzError(QStringLiteral("不能保存文件：") + fileName);
    // Applied again under the final name, once commit has put the new file there.
    if (withPassword)
        QFile::setPermissions(fileName, ownerOnly);
}

// Fills the server-side settings from their XML text. An element that is missing takes the default
// given here, so a text that lacks a setting still loads and no value from a former call remains.
// The name of the root element is not checked.
void TqzClientConfig::ReadDBConfig(const QString &contentXML)
{
    const QDomDocument document = qzXml::XmlFromText(contentXML);
    const SettingReader r(document.documentElement());
    // The element names belong to the stored text, odd spellings such as CanNegtiveStock and
    // PeromidBeginDate included. DBConfigText writes the same ones; changing a name on one side
    // alone would make the saved value come back as its default.
    BusinessOpened = r.boolean(QStringLiteral("BusinessOpened"), true);
    CanMultiInfo = r.boolean(QStringLiteral("CanMultiInfo"), true);
    CanSameCode = r.boolean(QStringLiteral("CanSameCode"), true);
    CanSameName = r.boolean(QStringLiteral("CanSameName"), true);
    CanSameBarCode = r.boolean(QStringLiteral("CanSameBarCode"), true);
    CanNegtiveStock = r.boolean(QStringLiteral("CanNegtiveStock"), true);
    DefaultTaxRate = r.real(QStringLiteral("DefaultTaxRate"), 0);
    DisplayStock = r.boolean(QStringLiteral("DisplayStock"), true);
    DisplayPartnerFinancial = r.boolean(QStringLiteral("DisplayPartnerFinancial"), true);
    TipWhenBelowCostPrice = r.boolean(QStringLiteral("TipWhenBelowCostPrice"), true);
    TipWhenNegativeStock = r.boolean(QStringLiteral("TipWhenNegativeStock"), true);
    TipWhenOverCredit = r.boolean(QStringLiteral("TipWhenOverCredit"), true);
    NewBillAfterPost = r.boolean(QStringLiteral("NewBillAfterPost"), false);
    NewBillAfterSave = r.boolean(QStringLiteral("NewBillAfterSave"), false);
    NewBillNumberAfterPost = r.boolean(QStringLiteral("NewBillNumberAfterPost"), false);
    // Dates travel as the day number dayNumberText writes, so they are read as a real number and
    // then converted. An absent element counts as 0.
    LastOpenBusinessDateTime = dayNumberDate(r.real(QStringLiteral("LastOpenBusinessDateTime"), 0));
    PeromidBeginDate = dayNumberDate(r.real(QStringLiteral("PeromidBeginDate"), 0));
    WarnOnStart = r.boolean(QStringLiteral("WarnOnStart"), false);
    CanPriceTrack = r.boolean(QStringLiteral("CanPriceTrack"), true);
    CanDiscountTrack = r.boolean(QStringLiteral("CanDiscountTrack"), false);
    BarCodeFirst = r.boolean(QStringLiteral("BarCodeFirst"), false);
    NewRowAfterFillGoods = r.boolean(QStringLiteral("NewRowAfterFillGoods"), false);
    // The formats go through their setters, so that they also reach the display styles of the
    // edits.
    SetPriceFormat(r.text(QStringLiteral("PriceFormat"), QStringLiteral("0.00")));
    SetQtyFormat(r.text(QStringLiteral("QtyFormat"), QStringLiteral("0.00")));
    SetMoneyFormat(r.text(QStringLiteral("MoneyFormat"), QStringLiteral("0.00")));
    PromotionPricePriority = int(r.integer(QStringLiteral("PromotionPricePriority"), 1));
    TracePricePriority = int(r.integer(QStringLiteral("TracePricePriority"), 2));
    PrePricePriority = int(r.integer(QStringLiteral("PrePricePriority"), 3));
    StorehouseControl = r.boolean(QStringLiteral("StorehouseControl"), false);
    VIPBirthPromptBeforeDays = int(r.integer(QStringLiteral("VIPBirthPromptBeforeDays"), 1));
    BillPrintOverLimitOption = int(r.integer(QStringLiteral("BillPrintOverLimitOption"), 0));
    BillPrintCountForPrompt = r.integer(QStringLiteral("BillPrintCountForPrompt"), 1);
    MultiUnitsMode = int(r.integer(QStringLiteral("MultiUnitsMode"), 0));
    ShowDetailForAssign = r.boolean(QStringLiteral("ShowDetailForAssign"), true);
    CanSaleWithZeroCost = r.boolean(QStringLiteral("CanSaleWithZeroCost"), false);
    CanSaleOverDateGoods = r.boolean(QStringLiteral("CanSaleOverDateGoods"), true);
    DefaultGoodsUnit = r.text(QStringLiteral("DefaultGoodsUnit"), {});
}

void TqzClientConfig::LoadDBConfig()
{
    // SaveDBConfig passes the same 2, so loading and saving address the same shop id. It is set
    // before the login test and therefore holds even when this raises.
    ShopId = 2;
    if (!TqzLoginObject::IsLoggedIn())
        throw EqzError(QStringLiteral("尚未登录系统，无法读取系统配置"));
    ReadDBConfig(Framework()->GetSystemInterface()->LoadDBConfig(ShopId));
}

void TqzClientConfig::SaveDBConfig()
{
    Framework()->GetSystemInterface()->SaveDBConfig(2, DBConfigText());
}

// Builds the text in a document of its own; XmlDocument and the settings file are not touched. A
// setting added here needs its line in ReadDBConfig too, and the other way round, or it is lost
// between saving and loading.
QString TqzClientConfig::DBConfigText() const
{
    QDomDocument document;
    QDomElement root = document.appendChild(document.createElement(QStringLiteral("Root"))).toElement();
    SettingWriter w(document, root);
    w.boolean(QStringLiteral("BusinessOpened"), BusinessOpened);
    w.boolean(QStringLiteral("CanMultiInfo"), CanMultiInfo);
    w.boolean(QStringLiteral("CanSameCode"), CanSameCode);
    w.boolean(QStringLiteral("CanSameName"), CanSameName);
    w.boolean(QStringLiteral("CanSameBarCode"), CanSameBarCode);
    w.boolean(QStringLiteral("CanNegtiveStock"), CanNegtiveStock);
    w.text(QStringLiteral("DefaultTaxRate"), realText(DefaultTaxRate));
    w.boolean(QStringLiteral("DisplayStock"), DisplayStock);
    w.boolean(QStringLiteral("DisplayPartnerFinancial"), DisplayPartnerFinancial);
    w.boolean(QStringLiteral("TipWhenBelowCostPrice"), TipWhenBelowCostPrice);
    w.boolean(QStringLiteral("TipWhenNegativeStock"), TipWhenNegativeStock);
    w.boolean(QStringLiteral("TipWhenOverCredit"), TipWhenOverCredit);
    w.boolean(QStringLiteral("NewBillAfterPost"), NewBillAfterPost);
    w.boolean(QStringLiteral("NewBillAfterSave"), NewBillAfterSave);
    w.boolean(QStringLiteral("NewBillNumberAfterPost"), NewBillNumberAfterPost);
    w.text(QStringLiteral("LastOpenBusinessDateTime"), dayNumberText(LastOpenBusinessDateTime));
    w.text(QStringLiteral("PeromidBeginDate"), dayNumberText(PeromidBeginDate));
    w.boolean(QStringLiteral("WarnOnStart"), WarnOnStart);
    w.boolean(QStringLiteral("CanPriceTrack"), CanPriceTrack);
    w.boolean(QStringLiteral("CanDiscountTrack"), CanDiscountTrack);
    w.boolean(QStringLiteral("BarCodeFirst"), BarCodeFirst);
    w.boolean(QStringLiteral("NewRowAfterFillGoods"), NewRowAfterFillGoods);
    w.text(QStringLiteral("PriceFormat"), PriceFormat);
    w.text(QStringLiteral("QtyFormat"), QtyFormat);
    w.text(QStringLiteral("MoneyFormat"), MoneyFormat);
    w.integer(QStringLiteral("PromotionPricePriority"), PromotionPricePriority);
    w.integer(QStringLiteral("TracePricePriority"), TracePricePriority);
    w.integer(QStringLiteral("PrePricePriority"), PrePricePriority);
    w.boolean(QStringLiteral("StorehouseControl"), StorehouseControl);
    w.integer(QStringLiteral("VIPBirthPromptBeforeDays"), VIPBirthPromptBeforeDays);
    w.integer(QStringLiteral("BillPrintOverLimitOption"), BillPrintOverLimitOption);
    w.integer(QStringLiteral("BillPrintCountForPrompt"), BillPrintCountForPrompt);
    w.integer(QStringLiteral("MultiUnitsMode"), MultiUnitsMode);
    w.boolean(QStringLiteral("ShowDetailForAssign"), ShowDetailForAssign);
    w.boolean(QStringLiteral("CanSaleWithZeroCost"), CanSaleWithZeroCost);
    w.boolean(QStringLiteral("CanSaleOverDateGoods"), CanSaleOverDateGoods);
    w.text(QStringLiteral("DefaultGoodsUnit"), DefaultGoodsUnit);
    // One compact text: the declaration and the elements without line ends.
    QString text = qzXml::XmlToText(document, qzXml::EncodingGB2312);
    QString compact;
    // Trimming each line takes the indentation away too, so an element on an indented line joins
    // directly to the one before it.
    for (const QString &line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        compact += line.trimmed();
    return compact;
}

QString TqzClientConfig::GetMenuData()
{
    return Framework()->GetFrameworkService()->GetMenuData({}, {});
}

void TqzClientConfig::SaveMenuData(const QString &menuData)
{
    Framework()->GetFrameworkService()->SaveMenuData({}, {}, menuData);
}

void TqzClientConfig::SetPriceFormat(const QString &format)
{
    PriceFormat = format;
    setDisplayFormat({"StylePrice"}, format);
}

void TqzClientConfig::SetQtyFormat(const QString &format)
{
    QtyFormat = format;
    // Two styles share the quantity format and are changed together, so they cannot drift apart;
    // SetMoneyFormat does the same for its pair.
    setDisplayFormat({"StyleQty", "StyleQtyEx"}, format);
}

void TqzClientConfig::SetMoneyFormat(const QString &format)
{
    MoneyFormat = format;
    setDisplayFormat({"StyleMoney", "StyleMoneyEx"}, format);
}

void TqzClientConfig::SetGridEvenColor(TColor color)
{
    GridEvenColor = color;
    setColorStyle("ColEven", color);
}

void TqzClientConfig::SetGridOddColor(TColor color)
{
    GridOddColor = color;
    setColorStyle("ColOdd", color);
}

void TqzClientConfig::SetGridSelectedColor(TColor color)
{
    GridSelectedColor = color;
    setColorStyle("ColSelected", color);
}

bool TqzClientConfig::GetVIPBirthPrompt() const
{
    // The setting counts only while the retail module is loaded. The field keeps the user's
    // choice, which SaveXMLConfig writes unchanged, so it is in force again once the module is
    // there. The tests run from left to right, so the module manager is not asked for before the
    // framework is known to exist.
    TqzFramework *framework = TqzFramework::CreateInstance();
    return VIPBirthPrompt && framework && framework->GetModuleManager() &&
           framework->GetModuleManager()->RetailLoaded();
}

bool TqzClientConfig::GetCanCompleteLimitWarn() const
{
    // The same rule with the repair module: the field is the stored choice, this answer is whether
    // it applies now. Reading the field directly would miss the module test.
    TqzFramework *framework = TqzFramework::CreateInstance();
    return CanCompleteLimitWarn && framework && framework->GetModuleManager() &&
           framework->GetModuleManager()->RepairLoaded();
}

// The table's current row and its controls are left as they were, the row
// found or not.
qint64 TqzClientConfig::GetDefaultPaymentTypeId()
{
    TDADataTable *table = Framework()->GetLookupInterface()->GetTableByName(QStringLiteral("tbl_PAYMENTTYPE"));
    std::optional<qint64> found;
    // A missing or closed table is treated like one without a default: found stays empty and the
    // user gets the message below.
    if (table && table->Active()) {
        // The scan moves the table's current row; with the controls disabled, bound controls do
        // not follow it through the rows.
        table->DisableControls();
        const int recNo = table->RecNo();
        for (table->First(); !table->Eof(); table->Next()) {
            // The first row that is the default and not stopped wins. With a stopped default in
            // row 1 and an active default in row 2, the ID_ of row 2 is returned.
            if (table->FieldByName(QStringLiteral("IsDefault")).AsInteger() == 1 &&
                table->FieldByName(QStringLiteral("Stoped")).AsInteger() == 0) {
                found = table->FieldByName(QStringLiteral("ID_")).AsLargeInt();
                break;
            }
        }
        // The row is put back before the controls are enabled again, so they do not show the row
        // where the scan ended. A number of 0 or less names no row to return to.
        if (recNo > 0)
            table->SetRecNo(recNo);
        table->EnableControls();
    }
    if (!found) {
        ShowTip(QStringLiteral("请先在基本信息中配置缺省支付方式!"));
        Abort();
    }
    // This counts on Abort leaving by an exception when nothing was found, as reading an empty
    // optional is undefined.
    return *found;
}

TqzClientConfig *ClientConfig()
{
    return TqzClientConfig::GetInstance();
}

// --- TqzClientObject ---------------------------------------------------------------------

TqzClientObject *TqzClientObject::GetInstance()
{
    // The pointer is stored only after the constructor has finished. Neither the constructor nor
    // what it calls may therefore ask for ClientObject(): the pointer is still empty then, and a
    // second object would be started.
    if (!objectInstance())
        objectInstance() = std::make_unique<TqzClientObject>();
    return objectInstance().get();
}

bool TqzClientObject::HasInstance()
{
    // Asks without creating, unlike GetInstance, so code that runs late can test for the object
    // without bringing it back.
    return bool(objectInstance());
}

void TqzClientObject::FreeObject()
{
    objectInstance().reset();
}

// The edit controls reach the select controller through the selector
// interfaces' slot; one set there already (a test's) is kept.
TqzClientObject::TqzClientObject()
{
    if (!SelectController())
        SetSelectController(BaseInfoSelectController());
}

TqzClientObject::~TqzClientObject()
{
    // The configuration ends with the client object, though neither needs the other to be created.
    // A later ClientConfig() call builds a new one, which has read the document but takes no
    // settings from it until LoadXMLConfig runs.
    TqzClientConfig::DestroyInstance();
}

TqzClientConfig *TqzClientObject::GetClientConfig() const
{
    return TqzClientConfig::GetInstance();
}

QString TqzClientObject::GetAppPath()
{
    // The slash at the end is part of the result; GetConfigPath appends its folder straight to it.
    return HomeFolder() + u'/';
}

QString TqzClientObject::GetConfigPath()
{
    return GetAppPath() + QStringLiteral("Config/");
}

QString TqzClientObject::GetLocalConfigFileName()
{
    return TqzClientConfig::GetConfigFileName();
}

// With our clock at 10:00:00 and the server's at 10:02:30 the offset is 150000 ms, and ServerNow
// answers 10:07:30 when ours shows 10:05:00. An invalid time sets the offset to 0, so that
// ServerNow follows the local clock.
void TqzClientObject::SetLocalSystemTime(const QDateTime &serverTime)
{
    // The server's clock is kept as the distance from ours; the computer's
    // own clock is left alone.
    m_offsetMSecs = serverTime.isValid() ? QDateTime::currentDateTime().msecsTo(serverTime) : 0;
}

QDateTime TqzClientObject::ServerNow() const
{
    // The offset is added to the local clock as it stands at each call, so moving that clock after
    // login moves this answer by the same amount until SetLocalSystemTime runs again.
    return QDateTime::currentDateTime().addMSecs(m_offsetMSecs);
}

bool TqzClientObject::Login()
{
    // The server's time is asked for only after a successful login; a refused one returns first
    // and leaves the offset as it was.
    if (!LoginObject()->Login())
        return false;
    SetLocalSystemTime(Framework()->GetFrameworkService()->GetServerTime());
    return true;
}

// Needs the framework and its lookup interface. The select controller, the module host, its image
// list and the page control may each be absent, in which case just the steps that use them are
// skipped.
void TqzClientObject::InitSysData()
{
    TqzFramework *framework = Framework();
    framework->GetLookupInterface()->LoadLookups();
    if (IqzBaseInfoSelectController *controller = SelectController())
        controller->InitFindCache();
    TqzClientModuleManager *host = framework->ModuleHost();
    TcxPageControl *pages = framework->GetPageControl();
    if (TcxImageList *images = host ? host->GetSmallImageList() : nullptr) {
        ClientHooks().SmallImages = images->Images();
        // Tab 0 is taken to be the home page, so that page has to be the first one by the time
        // this runs; with no pages yet, no icon is set.
        if (pages && pages->count() > 0)
            pages->setTabIcon(0, images->Image(kHomePageImage));
    }
}

void TqzClientObject::ShowHelp()
{
    // With no application path set, the help file is looked for in the current working folder.
    const QString help = QDir(GlobClientAppPath.isEmpty() ? QStringLiteral(".") : GlobClientAppPath)
                             .filePath(QStringLiteral("HELP.html"));
    // The file is tested before it is opened, so that a missing file and a missing browser give
    // different messages. Both name the path, which lets the user open the file by hand in the
    // second case.
    if (!QFile::exists(help))
        ShowTip(QStringLiteral("找不到帮助文件：") + help);
    else if (!QDesktopServices::openUrl(QUrl::fromLocalFile(help)))
        ShowTip(QStringLiteral("没有可以打开帮助文件的浏览器，请直接打开：") + help);
}

TqzClientObject *ClientObject()
{
    return TqzClientObject::GetInstance();
}
