#pragma once
// The client's singletons: the client object (program folder, help, the
// server's clock) and the client configuration: the client's own settings in
// "Config/qzClient.xml" and the profile's settings that the server keeps
// (the DB config).

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtXml/QDomDocument>

// A colour as the system stores it: 0x00BBGGRR.
using TColor = quint32;

class TqzClientConfig
{
public:
    // The configuration; created on first use.
    static TqzClientConfig *GetInstance();
    static void DestroyInstance();

    // The home folder's "Config/qzClient.xml".
    static QString GetConfigFileName();

    // The key of the remembered password's cipher (128-bit keys); a setting
    // whose default is the built-in "Morvi_Tqel_Bhask".
    static QString PasswordKey();
    static void SetPasswordKey(const QString &key);

    // Loads "Config/qzClient.xml" into the document when it exists.
    TqzClientConfig();
    TqzClientConfig(const TqzClientConfig &) = delete;
    TqzClientConfig &operator=(const TqzClientConfig &) = delete;

    // Reads the settings of the element "CommonConfig" from the file. Without
    // a file: Server "127.0.0.1" and Port 7333, nothing else changes. A file
    // that cannot be read or is no XML keeps the settings as they are (and
    // is logged); the next save writes it anew. AClear empties the document
    // before the file is read.
    void LoadXMLConfig(bool clear);
    // Writes every setting into "CommonConfig" of the document and saves it
    // (GB2312, CR LF, two blanks per level). The remembered password is
    // written enciphered, and only while StorePassword is set; a file that
    // holds one is readable by its owner alone. Raises "不能保存文件：<name>"
    // when the file cannot be written.
    void SaveXMLConfig();

    // The profile's settings (DB config) from and to the XML text the server
    // keeps for shop 2. An element that is missing or holds no valid value
    // takes its default; the dates are the database's day numbers with the
    // time of day as six decimals.
    void ReadDBConfig(const QString &contentXML);
    QString DBConfigText() const;
    // The profile's settings through the system module; loading raises
    // "尚未登录系统，无法读取系统配置" while no user is logged in.
    void LoadDBConfig();
    void SaveDBConfig();

    QString GetMenuData();
    void SaveMenuData(const QString &menuData);

    // Store the format or colour and hand it to the framework's styles when
    // there is a framework.
    void SetPriceFormat(const QString &format);
    void SetQtyFormat(const QString &format);
    void SetMoneyFormat(const QString &format);
    void SetGridEvenColor(TColor color);
    void SetGridOddColor(TColor color);
    void SetGridSelectedColor(TColor color);

    bool GetVIPBirthPrompt() const;
    bool GetCanCompleteLimitWarn() const;
    bool GetCanGoodsOverDateWarn() const { return CanGoodsOverDateWarn; }
    // The id of the payment type marked default and not stopped, from the
    // lookup table "tbl_PAYMENTTYPE"; without one a tip
    // ("请先在基本信息中配置缺省支付方式!") and a silent abort.
    qint64 GetDefaultPaymentTypeId();

    // The document of "Config/qzClient.xml"; other parts keep their own
    // elements in it.
    QDomDocument XmlDocument;

    // Settings of the file.
    qint64 UserId = 0;
    QString Password; // plain in memory, enciphered in the file
    bool StorePassword = false;
    QString UserName;
    QString LastUserName;
    QString Server;
    int Port = 0;
    QString ServerHistory;
    int ServerType = 0;
    QString ProfileName;
    QString ThemeName;
    int LookAndFeel = 3;
    bool DesignMode = false;
    TColor FocusedEditColor = 0x00FFE8E1;
    TColor GridEvenColor = 0x00FFFDF4;
    TColor GridOddColor = 0x00FFFFFF;
    TColor GridSelectedColor = 0x00800000;
    int GridRowHeight = 0;
    bool PromptWhenPrinting = false;
    bool CheckPrice = false;
    bool CanShowLineNumber = true;
    bool ShowTipPannel = true;
    bool ShowTipGroup = true;
    bool ShowWarnGroup = false;
    bool ShowYesterdayGroup = false;
    bool ShowChartGroup = true;
    bool TipInOutBill = true;
    bool TipAccount = true;
    bool VIPBirthPrompt = false;
    bool CanStockWarn = false;
    bool CanOverLimitDayWarn = false;
    bool CanPartnerAccountWarn = false;
    bool CanCompanyAccountWarn = false;
    bool CanCompleteLimitWarn = false;
    bool CanGoodsOverDateWarn = false;
    // The server's port of HTTP functions (the profile list before login).
    int HttpPort = 7332;
    // Milliseconds a remote call waits for its answer before it fails.
    int RequestTimeout = 600000;
    // Where the till's receipts go: 0 the printer, 1 a PDF file each in
    // ReceiptFolder ("Receipts" of the home folder when empty), 2 nowhere.
    int ReceiptOutput = 0;
    QString ReceiptFolder;
    // The home page chart's diagram as the user last chose it (the kit's
    // order: column, bar, line, area, pie); -1 for the chart's own.
    int ChartDiagram = -1;

    // Settings of the profile (DB config).
    qint64 ShopId = 2;
    bool BusinessOpened = true;
    bool CanMultiInfo = true;
    bool CanSameCode = true;
    bool CanSameName = true;
    bool CanSameBarCode = true;
    bool CanNegtiveStock = true;
    double DefaultTaxRate = 0;
    bool DisplayStock = true;
    bool DisplayPartnerFinancial = true;
    bool TipWhenBelowCostPrice = true;
    bool TipWhenNegativeStock = true;
    bool TipWhenOverCredit = true;
    bool NewBillAfterPost = false;
    bool NewBillAfterSave = false;
    bool NewBillNumberAfterPost = false;
    QDateTime LastOpenBusinessDateTime;
    QDateTime PeromidBeginDate;
    bool WarnOnStart = false;
    bool CanPriceTrack = true;
    bool CanDiscountTrack = false;
    bool BarCodeFirst = false;
    bool NewRowAfterFillGoods = false;
    QString PriceFormat = QStringLiteral("0.00");
    QString QtyFormat = QStringLiteral("0.00");
    QString MoneyFormat = QStringLiteral("0.00");
    int PromotionPricePriority = 1;
    int TracePricePriority = 2;
    int PrePricePriority = 3;
    bool StorehouseControl = false;
    int VIPBirthPromptBeforeDays = 1;
    int BillPrintOverLimitOption = 0;
    qint64 BillPrintCountForPrompt = 1;
    int MultiUnitsMode = 0;
    bool ShowDetailForAssign = true;
    bool CanSaleWithZeroCost = false;
    bool CanSaleOverDateGoods = true;
    QString DefaultGoodsUnit;

private:
    bool readDocument(bool clear);
};

TqzClientConfig *ClientConfig();

class TqzClientObject
{
public:
    static TqzClientObject *GetInstance();
    static bool HasInstance();
    // Frees the object and with it the configuration.
    static void FreeObject();

    // Hands the select controller to the selector interfaces.
    TqzClientObject();
    ~TqzClientObject();
    TqzClientObject(const TqzClientObject &) = delete;
    TqzClientObject &operator=(const TqzClientObject &) = delete;

    TqzClientConfig *GetClientConfig() const;

    // The home folder with a trailing separator; its "Config/"; the
    // configuration file.
    static QString GetAppPath();
    static QString GetConfigPath();
    static QString GetLocalConfigFileName();

    // The system clock is never set: the client keeps the server's time as
    // an offset from its own clock. SetLocalSystemTime takes the server's
    // time; ServerNow answers the local clock moved by that offset.
    void SetLocalSystemTime(const QDateTime &serverTime);
    QDateTime ServerNow() const;
    qint64 ServerOffsetMSecs() const { return m_offsetMSecs; }

    // The login dialog (LoginObject()->Login()); after a login the server's
    // time is taken (SetLocalSystemTime).
    bool Login();
    // After the modules of a login are loaded: the base-information lookups
    // and the search caches, and the host's images for the page control
    // (the home page's tab shows image 28).
    static void InitSysData();

    // Opens the help of the program folder, "HELP.html" (the program ships
    // it; no HTML Help viewer runs here), in the desktop's browser; a tip
    // naming the file when it is missing or nothing opens it.
    static void ShowHelp();

    void Logout() {}
    void ProcessURL(const QString &) {}
    void ProcessCommand(const QString &) {}

private:
    qint64 m_offsetMSecs = 0;
};

TqzClientObject *ClientObject();
