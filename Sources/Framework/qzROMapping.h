#pragma once
// The client framework's own copies of the remote structures it passes
// between its parts and the outside modules: objects with the same
// properties (Q_PROPERTY) as the structure of the same name, filled from a
// remote structure and turned back into one, property by property of the
// same name (without regard to case), through the structures' generated
// field tables. Ids are 64-bit; texts are QString, amounts ROCurrency, dates
// RODateTime, string arrays QStringList, variant arrays QVariantList and
// streams QByteArray.

#include "ROTypes.h"

#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>

#include <memory>
#include <vector>

class TROArray;
class TROComplexType;
struct ROStructInfo;

// Copies every property of `source` into the property of the same name of
// `target` (without regard to case) that it can be written to.
void qzCopyProperties(const QObject &source, QObject &target);

class TqzROTypes : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TqzROTypes(QObject *parent = nullptr);

    // Every property of the remote structure goes into this object's
    // property of the same name; nullptr changes nothing.
    virtual void FromROTypes(const TROComplexType *complex);
    // A new remote structure of that class with this object's properties;
    // the caller owns it.
    virtual std::unique_ptr<TROComplexType> ToROTypes(const ROStructInfo &structClass) const;
    template <class T>
    std::unique_ptr<T> ToROTypes() const
    {
        return std::unique_ptr<T>(static_cast<T *>(ToROTypes(T::StaticTypeInfo()).release()));
    }

    // Takes the values of another object. This class takes none and raises
    // the assignment error; the copies that can be assigned say from what.
    virtual void Assign(const QObject *source);

protected:
    [[noreturn]] void AssignError(const QObject *source) const;
};

// A list of copies of one class that owns its items.
class TqzROArray : public QObject
{
    Q_OBJECT
public:
    // Items are made of the class, which derives from TqzROTypes and has an
    // invokable constructor.
    explicit TqzROArray(const QMetaObject &itemClass, QObject *parent = nullptr);
    ~TqzROArray() override;

    const QMetaObject &ItemClass() const { return *fItemClass; }
    int GetCount() const { return int(fItems.size()); }
    TqzROTypes *GetItem(int index) const;
    // A new item of the item class, appended.
    TqzROTypes *Add();
    void Clear() { fItems.clear(); }

    // The list becomes one item per element of the remote array of
    // structures, each filled from its element; nullptr empties it.
    virtual void FromROArray(const TROArray *array);
    // From another TqzROArray: its item class and a copy of each of its
    // items. Anything else raises "非法的数组赋值！".
    virtual void Assign(const QObject *source);

private:
    const QMetaObject *fItemClass;
    std::vector<std::unique_ptr<TqzROTypes>> fItems;
};

class TqzLoginResult : public TqzROTypes
{
    Q_OBJECT
    Q_PROPERTY(bool Successful MEMBER Successful)
    Q_PROPERTY(QString ErrorMessage MEMBER ErrorMessage)
public:
    Q_INVOKABLE explicit TqzLoginResult(QObject *parent = nullptr) : TqzROTypes(parent) {}
    // From another login result.
    void Assign(const QObject *source) override;

    bool Successful = false;
    QString ErrorMessage;
};

class TqzEntity : public TqzROTypes
{
    Q_OBJECT
    Q_PROPERTY(qint64 id MEMBER id)
    Q_PROPERTY(QString code MEMBER code)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(RODateTime createtime MEMBER createtime)
    Q_PROPERTY(RODateTime modifytime MEMBER modifytime)
public:
    Q_INVOKABLE explicit TqzEntity(QObject *parent = nullptr) : TqzROTypes(parent) {}
    // id, code, name and the two times of another entity.
    void Assign(const QObject *source) override;

    qint64 id = 0;
    QString code, name;
    RODateTime createtime, modifytime;
};

class TqzSysUser : public TqzEntity
{
    Q_OBJECT
    Q_PROPERTY(QString Password MEMBER Password)
    Q_PROPERTY(bool IsValid MEMBER IsValid)
public:
    Q_INVOKABLE explicit TqzSysUser(QObject *parent = nullptr) : TqzEntity(parent) {}

    QString Password;
    bool IsValid = false;
};

class TqzUserInfo : public TqzROTypes
{
    Q_OBJECT
    Q_PROPERTY(QString SessionID MEMBER SessionID)
    Q_PROPERTY(QString UserID MEMBER UserID)
    Q_PROPERTY(QStringList Privileges MEMBER Privileges)
    Q_PROPERTY(QVariantList Attributes MEMBER Attributes)
    Q_PROPERTY(QByteArray UserData MEMBER UserData)
public:
    Q_INVOKABLE explicit TqzUserInfo(QObject *parent = nullptr) : TqzROTypes(parent) {}
    // The ids and the contents of the lists and the data of another one.
    void Assign(const QObject *source) override;

    QString SessionID, UserID;
    QStringList Privileges;
    QVariantList Attributes;
    QByteArray UserData;
};

class TqzGoodsBaseInfo : public TqzEntity
{
    Q_OBJECT
    Q_PROPERTY(QString Special MEMBER Special)
    Q_PROPERTY(QString unitname MEMBER unitname)
    Q_PROPERTY(QString barcode MEMBER barcode)
    Q_PROPERTY(qint64 BaseGoodsId MEMBER BaseGoodsId)
    Q_PROPERTY(QString ExpProperty1 MEMBER ExpProperty1)
    Q_PROPERTY(QString ExpProperty2 MEMBER ExpProperty2)
    Q_PROPERTY(QString ExpProperty3 MEMBER ExpProperty3)
    Q_PROPERTY(QString ExpProperty4 MEMBER ExpProperty4)
    Q_PROPERTY(double MinPrice MEMBER MinPrice)
    Q_PROPERTY(bool SequenceManage MEMBER SequenceManage)
    Q_PROPERTY(qint32 CostEcc MEMBER CostEcc)
    Q_PROPERTY(QString HelpUnit MEMBER HelpUnit)
    Q_PROPERTY(double HelpRate MEMBER HelpRate)
    Q_PROPERTY(qint32 GuaranteeDays MEMBER GuaranteeDays)
    Q_PROPERTY(QString Brand MEMBER Brand)
    Q_PROPERTY(QString ProductArea MEMBER ProductArea)
    Q_PROPERTY(QString StorePlace MEMBER StorePlace)
public:
    Q_INVOKABLE explicit TqzGoodsBaseInfo(QObject *parent = nullptr) : TqzEntity(parent) {}
    // The entity's part, then, from other goods base information, the
    // properties this class adds (those of a derived class stay).
    void Assign(const QObject *source) override;
    bool IsSequence() const { return SequenceManage; }

    QString Special, unitname, barcode;
    qint64 BaseGoodsId = 0;
    QString ExpProperty1, ExpProperty2, ExpProperty3, ExpProperty4;
    double MinPrice = 0;
    bool SequenceManage = false;
    qint32 CostEcc = 0;
    QString HelpUnit;
    double HelpRate = 0;
    qint32 GuaranteeDays = 0;
    QString Brand, ProductArea, StorePlace;
};

class TqzGoodsInfo : public TqzGoodsBaseInfo
{
    Q_OBJECT
    Q_PROPERTY(QString BaseBarCode MEMBER BaseBarCode)
    Q_PROPERTY(QString BaseUnitName MEMBER BaseUnitName)
    Q_PROPERTY(qint64 GoodsClassId MEMBER GoodsClassId)
    Q_PROPERTY(QString GoodsClassName MEMBER GoodsClassName)
    Q_PROPERTY(double MemberPrice MEMBER MemberPrice)
    Q_PROPERTY(QVariant PreDiscount MEMBER PreDiscount)
    Q_PROPERTY(QVariant PrePrice MEMBER PrePrice)
    Q_PROPERTY(QVariant PromotionDiscount MEMBER PromotionDiscount)
    Q_PROPERTY(QVariant PromotionPrice MEMBER PromotionPrice)
    Q_PROPERTY(double RecentCostPrice MEMBER RecentCostPrice)
    Q_PROPERTY(double RetailPrice MEMBER RetailPrice)
    Q_PROPERTY(double SalePrice MEMBER SalePrice)
    Q_PROPERTY(qint64 SelectedPreDiscountId MEMBER SelectedPreDiscountId)
    Q_PROPERTY(qint64 SelectedPrePriceId MEMBER SelectedPrePriceId)
    Q_PROPERTY(double StockPrice MEMBER StockPrice)
    Q_PROPERTY(double StockQty MEMBER StockQty)
    Q_PROPERTY(QVariant TrackedDiscount MEMBER TrackedDiscount)
    Q_PROPERTY(QVariant TrackedPrice MEMBER TrackedPrice)
    Q_PROPERTY(double UnitRate MEMBER UnitRate)
    Q_PROPERTY(QString MULTIUNITDESCRIPT MEMBER MULTIUNITDESCRIPT)
    Q_PROPERTY(QString MULTIUNITQTY MEMBER MULTIUNITQTY)
    Q_PROPERTY(double StockHelpQty MEMBER StockHelpQty)
    Q_PROPERTY(qint64 BatchId MEMBER BatchId)
    Q_PROPERTY(qint64 FactoryId MEMBER FactoryId)
public:
    Q_INVOKABLE explicit TqzGoodsInfo(QObject *parent = nullptr) : TqzGoodsBaseInfo(parent) {}

    QString BaseBarCode, BaseUnitName;
    qint64 GoodsClassId = 0;
    QString GoodsClassName;
    double MemberPrice = 0;
    QVariant PreDiscount, PrePrice, PromotionDiscount, PromotionPrice;
    double RecentCostPrice = 0, RetailPrice = 0, SalePrice = 0;
    qint64 SelectedPreDiscountId = 0, SelectedPrePriceId = 0;
    double StockPrice = 0, StockQty = 0;
    QVariant TrackedDiscount, TrackedPrice;
    double UnitRate = 0;
    QString MULTIUNITDESCRIPT, MULTIUNITQTY;
    double StockHelpQty = 0;
    qint64 BatchId = 0, FactoryId = 0;
};

class TqzGoodsSaleInfo : public TqzROTypes
{
    Q_OBJECT
    Q_PROPERTY(qint64 GoodsId MEMBER GoodsId)
    Q_PROPERTY(QVariant MinPrice MEMBER MinPrice)
    Q_PROPERTY(QVariant PreDiscount MEMBER PreDiscount)
    Q_PROPERTY(QVariant PrePrice MEMBER PrePrice)
    Q_PROPERTY(QVariant PromotionDiscount MEMBER PromotionDiscount)
    Q_PROPERTY(QVariant PromotionPrice MEMBER PromotionPrice)
    Q_PROPERTY(qint32 SelectedDiscountPriority MEMBER SelectedDiscountPriority)
    Q_PROPERTY(qint64 SelectedPreDiscountId MEMBER SelectedPreDiscountId)
    Q_PROPERTY(qint64 SelectedPrePriceId MEMBER SelectedPrePriceId)
    Q_PROPERTY(qint32 SelectedPricePriority MEMBER SelectedPricePriority)
    Q_PROPERTY(QVariant TrackedDiscount MEMBER TrackedDiscount)
    Q_PROPERTY(QVariant TrackedPrice MEMBER TrackedPrice)
public:
    Q_INVOKABLE explicit TqzGoodsSaleInfo(QObject *parent = nullptr) : TqzROTypes(parent) {}

    qint64 GoodsId = 0;
    QVariant MinPrice, PreDiscount, PrePrice, PromotionDiscount, PromotionPrice;
    qint32 SelectedDiscountPriority = 0;
    qint64 SelectedPreDiscountId = 0, SelectedPrePriceId = 0;
    qint32 SelectedPricePriority = 0;
    QVariant TrackedDiscount, TrackedPrice;
};

class TqzBillPostInfo : public TqzROTypes
{
    Q_OBJECT
    Q_PROPERTY(RODateTime BillDate MEMBER BillDate)
    Q_PROPERTY(qint64 BillId MEMBER BillId)
    Q_PROPERTY(qint64 BillTypeId MEMBER BillTypeId)
    Q_PROPERTY(bool IgnorOverCredit MEMBER IgnorOverCredit)
    Q_PROPERTY(bool IsRedWord MEMBER IsRedWord)
    Q_PROPERTY(bool NewBillNumberAfterPost MEMBER NewBillNumberAfterPost)
    Q_PROPERTY(RODateTime PeromidBeginDate MEMBER PeromidBeginDate)
    Q_PROPERTY(qint64 RedWordBillId MEMBER RedWordBillId)
    Q_PROPERTY(qint64 ShopId MEMBER ShopId)
    Q_PROPERTY(qint64 UserId MEMBER UserId)
public:
    Q_INVOKABLE explicit TqzBillPostInfo(QObject *parent = nullptr) : TqzROTypes(parent) {}

    RODateTime BillDate;
    qint64 BillId = 0, BillTypeId = 0;
    bool IgnorOverCredit = false, IsRedWord = false, NewBillNumberAfterPost = false;
    RODateTime PeromidBeginDate;
    qint64 RedWordBillId = 0, ShopId = 0, UserId = 0;
};

class TqzAuditedError : public TqzROTypes
{
    Q_OBJECT
    Q_PROPERTY(QString ErrorText MEMBER ErrorText)
    Q_PROPERTY(QByteArray Data MEMBER Data)
    Q_PROPERTY(QVariant Param1 MEMBER Param1)
public:
    Q_INVOKABLE explicit TqzAuditedError(QObject *parent = nullptr) : TqzROTypes(parent) {}

    QString ErrorText;
    QByteArray Data;
    QVariant Param1;
};

class TqzBillInfo : public TqzROTypes
{
    Q_OBJECT
    Q_PROPERTY(QString BillCode MEMBER BillCode)
    Q_PROPERTY(RODateTime BillDate MEMBER BillDate)
    Q_PROPERTY(qint64 BillId MEMBER BillId)
    Q_PROPERTY(qint64 BillMakerId MEMBER BillMakerId)
    Q_PROPERTY(QString BillMakerName MEMBER BillMakerName)
    Q_PROPERTY(QString BillTypeCode MEMBER BillTypeCode)
    Q_PROPERTY(qint64 BillTypeId MEMBER BillTypeId)
    Q_PROPERTY(QString BillTypeName MEMBER BillTypeName)
    Q_PROPERTY(ROCurrency CurMoney MEMBER CurMoney)
    Q_PROPERTY(ROCurrency LeftMoney MEMBER LeftMoney)
    Q_PROPERTY(ROCurrency TaxMoney MEMBER TaxMoney)
    Q_PROPERTY(ROCurrency TotalMoney MEMBER TotalMoney)
    Q_PROPERTY(qint64 PosId MEMBER PosId)
    Q_PROPERTY(qint64 OperatorId MEMBER OperatorId)
    Q_PROPERTY(qint64 PartnerId MEMBER PartnerId)
    Q_PROPERTY(qint64 CardId MEMBER CardId)
public:
    Q_INVOKABLE explicit TqzBillInfo(QObject *parent = nullptr) : TqzROTypes(parent) {}

    QString BillCode;
    RODateTime BillDate;
    qint64 BillId = 0, BillMakerId = 0;
    QString BillMakerName, BillTypeCode;
    qint64 BillTypeId = 0;
    QString BillTypeName;
    ROCurrency CurMoney, LeftMoney, TaxMoney, TotalMoney;
    qint64 PosId = 0, OperatorId = 0, PartnerId = 0, CardId = 0;
};

class TqzGoodsStockInfo : public TqzROTypes
{
    Q_OBJECT
    Q_PROPERTY(ROCurrency CostPrice MEMBER CostPrice)
    Q_PROPERTY(ROCurrency CostSum MEMBER CostSum)
    Q_PROPERTY(double Qty MEMBER Qty)
    Q_PROPERTY(double HelpQty MEMBER HelpQty)
public:
    Q_INVOKABLE explicit TqzGoodsStockInfo(QObject *parent = nullptr) : TqzROTypes(parent) {}

    ROCurrency CostPrice, CostSum;
    double Qty = 0, HelpQty = 0;
};

class TqzMultiUnitInfo : public TqzROTypes
{
    Q_OBJECT
    Q_PROPERTY(QString MultiUnitDescript MEMBER MultiUnitDescript)
    Q_PROPERTY(QString MultiUnitQty MEMBER MultiUnitQty)
public:
    Q_INVOKABLE explicit TqzMultiUnitInfo(QObject *parent = nullptr) : TqzROTypes(parent) {}

    QString MultiUnitDescript, MultiUnitQty;
};

class TqzServerVersionInfo : public TqzROTypes
{
    Q_OBJECT
    Q_PROPERTY(QString Version MEMBER Version)
    Q_PROPERTY(QString ProfileVersion MEMBER ProfileVersion)
public:
    Q_INVOKABLE explicit TqzServerVersionInfo(QObject *parent = nullptr) : TqzROTypes(parent) {}

    QString Version, ProfileVersion;
};

class TqzQueryParam : public TqzROTypes
{
    Q_OBJECT
    Q_PROPERTY(QString ParamName MEMBER ParamName)
    Q_PROPERTY(qint32 Condition MEMBER Condition)
    Q_PROPERTY(bool IsBetween MEMBER IsBetween)
    Q_PROPERTY(bool IsTextCondition MEMBER IsTextCondition)
    Q_PROPERTY(QVariant ParamValue MEMBER ParamValue)
    Q_PROPERTY(QVariant ParamValue_2 MEMBER ParamValue_2)
public:
    Q_INVOKABLE explicit TqzQueryParam(QObject *parent = nullptr) : TqzROTypes(parent) {}
    // Every property of another query parameter.
    void Assign(const QObject *source) override;

    QString ParamName;
    qint32 Condition = 0;
    bool IsBetween = false, IsTextCondition = false;
    QVariant ParamValue, ParamValue_2;
};

class TqzBillPrintedInfo : public TqzROTypes
{
    Q_OBJECT
    Q_PROPERTY(RODateTime LastPrintDate MEMBER LastPrintDate)
    Q_PROPERTY(QString LastOperatorName MEMBER LastOperatorName)
    Q_PROPERTY(qint32 PrintCount MEMBER PrintCount)
public:
    Q_INVOKABLE explicit TqzBillPrintedInfo(QObject *parent = nullptr) : TqzROTypes(parent) {}

    RODateTime LastPrintDate;
    QString LastOperatorName;
    qint32 PrintCount = 0;
};

class TqzUserArray : public TqzROArray
{
    Q_OBJECT
public:
    explicit TqzUserArray(QObject *parent = nullptr) : TqzROArray(TqzSysUser::staticMetaObject, parent) {}
    TqzSysUser *GetItem(int index) const { return static_cast<TqzSysUser *>(TqzROArray::GetItem(index)); }
};

class TqzGoodsArray : public TqzROArray
{
    Q_OBJECT
public:
    explicit TqzGoodsArray(QObject *parent = nullptr) : TqzROArray(TqzGoodsInfo::staticMetaObject, parent) {}
    TqzGoodsInfo *GetItem(int index) const { return static_cast<TqzGoodsInfo *>(TqzROArray::GetItem(index)); }
};

class TqzQueryParamArray : public TqzROArray
{
    Q_OBJECT
public:
    explicit TqzQueryParamArray(QObject *parent = nullptr) : TqzROArray(TqzQueryParam::staticMetaObject, parent) {}
};
