// Saving bills: the deltas of one bill's datasets applied in one
// transaction under the server lock of saving, the opening-stock
// procedures of the profile after them, and the bill's code when asked.
//
// A posted bill is never changed by a save. The status is looked at before
// the lock is taken (a refused save waits for nobody) and again under the
// lock inside the transaction: between the two a posting may have finished,
// and the posting takes the save lock first, so under it the status is the
// one the save works on. Each delta row must belong to the bill being
// saved: the rows are found by their key alone, so a row of another bill
// named in a delta would otherwise be changed or deleted with this one.

#include "qzBillService_Impl.h"

#include "qzBillRows.h"
#include "qzDeltaGuard.h"

#include "ExceptionText.h"
#include "qzExceptions.h"
#include "qzGuardedActions.h"
#include "qzServerLocks.h"

#include "DACommand.h"
#include "DADelta.h"
#include "DASchema.h"
#include "DATypes.h"
#include "IBCQuery.h"

#include <QtCore/QScopeGuard>

#include <algorithm>
#include <cmath>

namespace {

const QString kSaveLockMessage = QStringLiteral("服务器正在处理其它客户端的保存操作，请稍后再试！");
// As the profile's guard says it of a client's own statements.
const QString kMakerRefusal = QStringLiteral("单据的制单人只能是当前登录的用户，保存后不能修改！");
constexpr int kSavingLockWaitMs = 5000;

// Whether a status sent for a bill is the draft's (0), read as the engine
// reads it into the column: a number, or the text of one whatever its
// blanks and decimals ("0", " 0", "0.0"). A text that is no number is not.
bool isDraftStatus(const QVariant &status)
{
    if (status.isNull())
        return true;
    bool number = false;
    const double value = status.typeId() == QMetaType::QString ? status.toString().trimmed().toDouble(&number)
                                                               : status.toDouble(&number);
    return number && value == 0;
}

bool isOpeningStockType(const QString &typeCode, bool discarding)
{
    if (typeCode.compare(QLatin1String("INIGOODSSTOCK"), Qt::CaseInsensitive) == 0)
        return true;
    return !discarding && (typeCode.compare(QLatin1String("INIANGENCYIN"), Qt::CaseInsensitive) == 0
                           || typeCode.compare(QLatin1String("INIANGENCYOUT"), Qt::CaseInsensitive) == 0);
}

} // namespace

QString TqzBillService::ReadBillTypeCodeOfBill(qint64 billId)
{
    return FirstValue(QStringLiteral("SELECT T.CODE_ FROM BILLTYPE T WHERE T.ID_ = "
                                     "(SELECT B.BILLTYPE_ID FROM BILL B WHERE B.ID_ = :ID)"),
                      billId)
        .toString();
}

void TqzBillService::RunBeforeSaveIniStock()
{
    TDACommand command(Connection(), Schema()->CommandByName(QStringLiteral("P_BEFORE_SAVEINISTOCK")));
    command.ParamByName(QStringLiteral("ASHOPID")).SetValue(IdValue(SessionShopId()));
    command.Execute();
}

void TqzBillService::RunAfterSaveIniStock()
{
    RefuseByCheck("P_AFTER_SAVEINISTOCK", "ERRORTEXT", {{"ASHOPID", IdValue(SessionShopId())}});
}

void TqzBillService::RefuseByCheck(const char *dataset, const char *textField,
                                   std::initializer_list<std::pair<const char *, QVariant>> params)
{
    const auto check = NewDataSet(QLatin1String(dataset));
    for (const auto &[name, value] : params)
        check->ParamByName(QLatin1String(name)).SetValue(value);
    check->Open();
    const QString error = check->Eof() ? QString() : check->FieldByName(QLatin1String(textField)).AsString();
    if (!error.isEmpty())
        throw EqzError(error);
}

void TqzBillService::RefuseUnlessEditable(qint64 billId)
{
    RefuseBillNotEditable(Connection(), billId);
}

TqzDeltaAuthorities TqzBillService::SaveAuthorities(qint64 billId, bool openingStock)
{
    if (TqzDeltaAuthorities order = PostedOrderAuthorities(billId); !order.isEmpty() || !openingStock)
        return order;
    // The profile's guards keep the opening stock's bills from the client
    // user; the save writes them, for a user with the permit, after the
    // checks of editing and of the rows' bill.
    TqzDeltaAuthorities authorities;
    for (const TqzBillRowTable &t : BillRowTables())
        authorities.append({QLatin1String(t.table), [](TDADelta &) {}});
    return authorities;
}

TqzDeltaAuthorities TqzBillService::PostedOrderAuthorities(qint64 billId)
{
    // A posted order keeps what was delivered on it: the save writes its
    // rows, which the client user may not once the bill is posted, after
    // the checks of editing and of the rows' bill above. It stays a posted
    // order: its status and auditor change by posting alone
    // (RefuseStatusChanges), and its type by nothing, since another type
    // would make it a posted bill of the books that no posting wrote.
    TqzDeltaAuthorities authorities;
    if (!IsPostedOrder(Connection(), billId))
        return authorities;
    for (const TqzBillRowTable &t : BillRowTables()) {
        if (QLatin1String(t.table) != QLatin1String("BILL")) {
            authorities.append({QLatin1String(t.table), [](TDADelta &) {}});
            continue;
        }
        authorities.append({QLatin1String(t.table), [](TDADelta &delta) {
                                const QString type = QStringLiteral("BILLTYPE_ID");
                                if (!delta.HasField(type))
                                    return;
                                for (int i = 0; i < delta.Count(); ++i)
                                    if (delta.Change(i).ChangeType == TDAChangeType::Update
                                        && !TDAValue::Equal(delta.OldValue(i, type), delta.NewValue(i, type)))
                                        throw EqzError(QStringLiteral("已审核的订单不能改为其他类型的单据！"));
                            }});
    }
    return authorities;
}

void TqzBillService::RefuseStatusChanges(const QList<TDADelta *> &deltas)
{
    // A bill becomes posted or red-worded by posting alone, which writes
    // its auditor too, and stops being so by the red word alone: a new
    // bill is a draft, whatever form the status takes in the delta, and a
    // save changes no stored bill's status (a posted order, which a save
    // may write, would otherwise become a draft again).
    for (TDADelta *delta : deltas) {
        const TDASchemaDataTable *definition = Schema()->FindDataset(delta->LogicalName());
        if (!definition || definition->TargetTable.trimmed().compare(QLatin1String("BILL"), Qt::CaseInsensitive) != 0)
            continue;
        for (int i = 0; i < delta->Count(); ++i) {
            const TDADeltaChange &change = delta->Change(i);
            if (change.ChangeType == TDAChangeType::Delete)
                continue;
            const bool update = change.ChangeType == TDAChangeType::Update;
            if (delta->HasField(QStringLiteral("BILLSTATUS"))) {
                const QVariant status = delta->NewValue(i, QStringLiteral("BILLSTATUS"));
                if (update ? !TDAValue::Equal(status, delta->OldValue(i, QStringLiteral("BILLSTATUS"))) : !isDraftStatus(status))
                    throw EqzError(QStringLiteral("单据只能通过审核或红冲改变状态，不能直接保存！"));
            }
            if (delta->HasField(QStringLiteral("AUDITOR_ID"))) {
                const QVariant auditor = delta->NewValue(i, QStringLiteral("AUDITOR_ID"));
                if (update ? !TDAValue::Equal(auditor, delta->OldValue(i, QStringLiteral("AUDITOR_ID")))
                           : !TDAValue::IsNull(auditor))
                    throw EqzError(QStringLiteral("单据的审核人只能由审核（qzBillService.PostBill）写入，不能直接修改！"));
            }
            // The maker is who made the bill: the session's user for a new
            // one (taken when the bill names none), kept by every change.
            TqzDeltaGuard::KeepMaker(*delta, i, QStringLiteral("BILLMAKER_ID"), SessionUserId(), kMakerRefusal);
        }
    }
}

void TqzBillService::RefuseRowsOfOtherBills(qint64 billId, const ROBinary &deltas, const QStringList &names)
{
    ::RefuseRowsOfOtherBills(Connection(), billId, ReadDeltas(deltas, names));
}

bool TqzBillService::SavesOpeningStock(qint64 billId, const ROBinary &deltas, bool discarding)
{
    // The type as stored, and every type the deltas would give the bill.
    if (isOpeningStockType(ReadBillTypeCodeOfBill(billId), discarding))
        return true;
    for (const std::unique_ptr<TDADelta> &delta : ReadDeltas(deltas, {QStringLiteral("Bill")})) {
        if (!delta->HasField(QStringLiteral("BILLTYPE_ID")))
            continue;
        for (int i = 0; i < delta->Count(); ++i) {
            const QVariant type = delta->NewValue(i, QStringLiteral("BILLTYPE_ID"));
            if (!type.isNull()
                && isOpeningStockType(FirstValue(QStringLiteral("SELECT CODE_ FROM BILLTYPE WHERE ID_ = :ID"),
                                                 type.toLongLong())
                                          .toString(),
                                      discarding))
                return true;
        }
    }
    return false;
}

void TqzBillService::RequireOpeningStockPermit(const QList<qint64> &billIds, const QList<qint64> &typeIds)
{
    bool opening = false;
    for (const qint64 bill : billIds)
        opening = opening || isOpeningStockType(ReadBillTypeCodeOfBill(bill), false);
    for (const qint64 type : typeIds)
        opening = opening
                  || isOpeningStockType(FirstValue(QStringLiteral("SELECT CODE_ FROM BILLTYPE WHERE ID_ = :ID"), type).toString(),
                                        false);
    if (opening)
        RequirePermit(qzGuardedActions::OpenBusiness);
}

std::function<void()> TqzBillService::LockBillSaving(qint64 billId, bool wholeKind)
{
    // Saves and postings of different bills touch different rows and work
    // side by side; a save and a posting of one bill wait for each other
    // (the bill's key of the save lock). A save that gives the shop's
    // opening stock writes the stock rows postings write, so it waits for
    // every bill's work and keeps the others out while it works, as retail
    // saving and posting do.
    if (wholeKind) {
        ServerLocks().Lock(sltSaveBill, kSaveLockMessage, kSavingLockWaitMs);
        return [] { ServerLocks().Unlock(sltSaveBill); };
    }
    ServerLocks().Lock(sltSaveBill, billId, kSaveLockMessage, kSavingLockWaitMs);
    return [billId] { ServerLocks().Unlock(sltSaveBill, billId); };
}

QString TqzBillService::SaveBillData(qint64 ABillId, const ROBinary &ADeltas, bool AFillCode)
{
    // A posted bill is refused before the lock: it waits for nobody.
    RefuseUnlessEditable(ABillId);
    const bool openingStock = SavesOpeningStock(ABillId, ADeltas, false);
    if (openingStock)
        RequirePermit(qzGuardedActions::OpenBusiness);

    QStringList order;
    for (const TqzBillRowTable &t : BillRowTables())
        order << QLatin1String(t.dataset);

    const auto release = qScopeGuard(LockBillSaving(ABillId, SavesOpeningStock(ABillId, ADeltas, false)));
    QString code;
    TqzSaveOptions options;
    options.prepare = [&](const QList<TDADelta *> &deltas) { RefuseStatusChanges(deltas); };
    options.first = [&] {
        code.clear();
        RefuseUnlessEditable(ABillId);
        RefuseRowsOfOtherBills(ABillId, ADeltas, order);
        options.authorities = SaveAuthorities(ABillId, openingStock);
    };
    options.then = [&] {
        if (isOpeningStockType(ReadBillTypeCodeOfBill(ABillId), false)) {
            RunBeforeSaveIniStock();
            RunAfterSaveIniStock();
        }
        if (AFillCode) {
            // The code lock is held only while the number is drawn: the
            // counter counts in a transaction of its own, so no other save
            // draws the same number whether or not this one commits.
            code = AssignNewBillCode(ABillId);
        }
    };
    // The transaction is rolled back before the lock is released.
    ApplyDeltas(ADeltas, order, options);
    return code;
}

void TqzBillService::SaveDiscardedBillData(qint64 ABillId, const ROBinary &ADeltas)
{
    // The payments and extra rows go before the lines and the header they
    // refer to.
    const QStringList order = {QStringLiteral("BillPayment"), QStringLiteral("BillExtra"),
                               QStringLiteral("BillDetail"), QStringLiteral("Bill")};
    const QString prefix = QStringLiteral("作废单据发生错误!");
    const bool openingStockBill = SavesOpeningStock(ABillId, ADeltas, false);
    if (openingStockBill)
        RequirePermit(qzGuardedActions::OpenBusiness);
    // A voided bill is a save like any other: under the save lock, refused
    // once posted, and only with rows of its own.
    const auto release = qScopeGuard(LockBillSaving(ABillId, SavesOpeningStock(ABillId, ADeltas, true)));
    bool openingStock = false;
    TqzSaveOptions options;
    options.errorPrefix = prefix;
    options.prepare = [&](const QList<TDADelta *> &deltas) { RefuseStatusChanges(deltas); };
    options.first = [&] {
        RefuseUnlessEditable(ABillId);
        RefuseRowsOfOtherBills(ABillId, ADeltas, order);
        options.authorities = SaveAuthorities(ABillId, openingStockBill);
        openingStock = isOpeningStockType(ReadBillTypeCodeOfBill(ABillId), true);
        if (openingStock)
            RunBeforeSaveIniStock();
    };
    options.then = [&] {
        if (openingStock)
            RunAfterSaveIniStock();
        // The client asked "作废此单将会删除附件": once the bill is gone its
        // files go with it, in the same transaction.
        TIBCQuery gone(Connection());
        gone.SetSQL(QStringLiteral("DELETE FROM ATTACHMENT WHERE BILLID = :BILLID "
                                   "AND NOT EXISTS (SELECT 1 FROM BILL WHERE ID_ = :ID)"));
        gone.ParamByName(QStringLiteral("BILLID")).SetAsLargeInt(ABillId);
        gone.ParamByName(QStringLiteral("ID")).SetAsLargeInt(ABillId);
        gone.ExecSQL();
    };
    ApplyDeltas(ADeltas, order, options);
}

// --- what a save and a posting check of the user -------------------------------------------

namespace {

// The bill types whose lines the bill form prices from the goods, and the
// permit that lets a user type another price.
const TqzNamedPermit *pricePermitOf(const QString &typeCode)
{
    static const QStringList sales = {QStringLiteral("SALEORDER"), QStringLiteral("SALE"),
                                      QStringLiteral("SALERETURN"), QStringLiteral("SALEANDRETURN"),
                                      QStringLiteral("ANGENCYOUT"), QStringLiteral("ANGENCYOUTRETURN")};
    static const QStringList purchases = {QStringLiteral("PURCHASEORDER"), QStringLiteral("PURCHASE"),
                                          QStringLiteral("PURCHASERETURN"), QStringLiteral("ANGENCYIN"),
                                          QStringLiteral("ANGENCYINRETURN")};
    const QString code = typeCode.trimmed().toUpper();
    if (sales.contains(code))
        return &qzNamedPermits::ModifySalePrice;
    if (purchases.contains(code))
        return &qzNamedPermits::ModifyPurchasePrice;
    return nullptr;
}

QString priceText(double price)
{
    return QString::number(price, 'f', 2);
}

} // namespace

void TqzBillService::RequireBillPermits(qint64 billId, qint64 userId)
{
    RequireBillStoreHouses(Connection(), userId, billId);
    RequireLinePrices(billId, userId);
    RequireSaleLimits(billId, userId);
}

void TqzBillService::RequireLinePrices(qint64 billId, qint64 userId)
{
    // The bill form fills a line's price from the goods: on the purchase
    // side the recent purchase price or the partner's tracked price, on the
    // sale side the partner's preset price, a promotion's or the tracked
    // one (the first of them by the client's priorities; any of them is
    // the goods' price here). A user without the permit of the side keeps
    // that price (0 where the goods have none).
    TIBCQuery head(Connection());
    head.SetSQL(QStringLiteral("SELECT T.CODE_, B.PARTNER_ID, B.DESTSTOREHOUSE_ID, B.BILLDATE FROM BILL B "
                               "LEFT JOIN BILLTYPE T ON T.ID_ = B.BILLTYPE_ID WHERE B.ID_ = :ID"));
    head.ParamByName(QStringLiteral("ID")).SetAsLargeInt(billId);
    head.Open();
    if (head.Eof())
        return;
    const TqzNamedPermit *permit = pricePermitOf(head.Field(0).AsString());
    const qint64 partner = head.Field(1).IsNull() ? 0 : head.Field(1).AsLargeInt();
    const qint64 store = head.Field(2).IsNull() ? 0 : head.Field(2).AsLargeInt();
    const QDateTime date = head.Field(3).AsDateTime();
    head.Close();
    if (!permit || HasNamedPermit(Connection(), userId, *permit))
        return;
    const bool sale = permit == &qzNamedPermits::ModifySalePrice;

    struct Line
    {
        qint64 goods;
        double price;
    };
    QList<Line> lines;
    QStringList ids;
    TIBCQuery read(Connection());
    // A price taken over from the posted bill a line refers to (an order
    // called up, a sale taken back) is that bill's: the form copies it.
    read.SetSQL(QStringLiteral("SELECT GOODS_ID, COALESCE(PRICE, 0) FROM BILLDETAIL D WHERE BILL_ID = :ID "
                               "AND GOODS_ID IS NOT NULL AND F_LINETAKENOVER(D.ID_, 1) = 0 ORDER BY POSINDEX, ID_"));
    read.ParamByName(QStringLiteral("ID")).SetAsLargeInt(billId);
    for (read.Open(); !read.Eof(); read.Next()) {
        lines.append({read.Field(0).AsLargeInt(), read.Field(1).AsFloat()});
        ids << QString::number(lines.last().goods);
    }
    read.Close();
    if (lines.isEmpty())
        return;

    // The goods' prices as the bill form is given them.
    QHash<qint64, QList<double>> allowed;
    QHash<qint64, QString> names;
    const qint64 list = BatchInsertSelectIds(ids.join(u';'));
    TIBCQuery prices(Connection());
    prices.SetSQL(QStringLiteral("SELECT GOODSID, GOODSNAME, RECENTCOSTPRICE, TRACKEDPRICE, PREPRICE, PROMOTIONPRICE "
                                 "FROM P_GOODSINFO_LIST(:LIST, :PARTNER, :SHOP, 0, :STORE, :BILLDATE, :BILLDATE, "
                                 ":RECENT, 1, :OTHER, :PROMOTION, 0, 0, 0)"));
    prices.ParamByName(QStringLiteral("LIST")).SetAsLargeInt(list);
    prices.ParamByName(QStringLiteral("PARTNER")).SetAsLargeInt(partner);
    prices.ParamByName(QStringLiteral("SHOP")).SetAsLargeInt(SessionShopId());
    prices.ParamByName(QStringLiteral("STORE")).SetAsLargeInt(store);
    prices.ParamByName(QStringLiteral("BILLDATE")).SetAsDateTime(date);
    prices.ParamByName(QStringLiteral("RECENT")).SetAsInteger(sale ? 0 : 1);
    prices.ParamByName(QStringLiteral("OTHER")).SetAsInteger(sale ? 1 : 0);
    prices.ParamByName(QStringLiteral("PROMOTION")).SetAsInteger(sale ? 1 : 0);
    for (prices.Open(); !prices.Eof(); prices.Next()) {
        const qint64 goods = prices.Field(0).AsLargeInt();
        names.insert(goods, prices.Field(1).AsString().trimmed());
        QList<double> &candidates = allowed[goods];
        for (int field : sale ? QList<int>{4, 5, 3} : QList<int>{2, 3})
            if (!prices.Field(field).IsNull())
                candidates << prices.Field(field).AsFloat();
        if (candidates.isEmpty())
            candidates << 0.0;
    }
    prices.Close();

    for (const Line &line : lines) {
        const QList<double> candidates = allowed.value(line.goods, {0.0});
        // The form takes a recent price to four decimals.
        const bool kept = std::any_of(candidates.begin(), candidates.end(), [&](double price) {
            return std::abs(price - line.price) < 0.00005 || std::abs(std::round(price * 10000) / 10000 - line.price) < 0.00005;
        });
        if (!kept)
            throw EqzError(QStringLiteral("您没有“%1”的权限：商品“%2”只能按%3%4，不能按%5%4！")
                               .arg(QString::fromUtf8(permit->Name), names.value(line.goods), priceText(candidates.first()),
                                    sale ? QStringLiteral("出售") : QStringLiteral("采购"), priceText(line.price)));
    }
}

// --- UpdateData -------------------------------------------------------------------------

TqzDeltaAuthorities TqzBillService::UpdateDataAuthorities()
{
    // The files attached to bills are their uploaders' (the client user
    // reads only their list): the service writes them after its check.
    return {{QStringLiteral("ATTACHMENT"), [this](TDADelta &delta) { CheckAttachmentRows(delta); }}};
}

void TqzBillService::ProcessDeltas(QList<TDADelta *> &deltas)
{
    // The inherited UpdateData writes the rows it is sent by their keys
    // alone, with the client's rights. The rows of a bill's tables are the
    // books' once the bill is posted, so they change only while the bill
    // is editable, and only posting makes a bill posted: the client hears
    // why here, before the profile's guards refuse the same. Every dataset
    // that writes one of those tables is looked at, whatever its name
    // (several read the same table). The bills of the opening stock are
    // written with the permit of opening the books, as by the saves.
    RefuseStatusChanges(deltas);
    QList<qint64> bills, types;
    for (TDADelta *delta : deltas) {
        const TDASchemaDataTable *definition = Schema()->FindDataset(delta->LogicalName());
        const TqzBillRowTable *d = definition ? FindBillRowTableOfTable(definition->TargetTable) : nullptr;
        if (!d)
            continue;
        const QString owner = QLatin1String(d->owner);
        if (QLatin1String(d->table) == QLatin1String("BILL") && delta->HasField(QStringLiteral("BILLTYPE_ID")))
            for (int i = 0; i < delta->Count(); ++i)
                if (const QVariant type = delta->NewValue(i, QStringLiteral("BILLTYPE_ID")); !type.isNull())
                    types << type.toLongLong();
        TIBCQuery stored(Connection());
        stored.SetSQL(QStringLiteral("SELECT %1 FROM %2 WHERE ID_ = :ID").arg(owner, QLatin1String(d->table)));
        for (int i = 0; i < delta->Count(); ++i) {
            const TDADeltaChange &change = delta->Change(i);
            if (change.ChangeType != TDAChangeType::Delete) {
                if (delta->HasField(owner) && !delta->NewValue(i, owner).isNull()) {
                    RefuseUnlessEditable(delta->NewValue(i, owner).toLongLong());
                    bills << delta->NewValue(i, owner).toLongLong();
                }
            }
            if (change.ChangeType == TDAChangeType::Insert)
                continue;
            // The row as it is stored, found by its key as the change will
            // find it.
            const QVariant id = delta->OldValue(i, QStringLiteral("ID_"));
            if (id.isNull())
                continue;
            stored.ParamByName(QStringLiteral("ID")).SetAsLargeInt(id.toLongLong());
            stored.Open();
            const QVariant bill = stored.Eof() ? QVariant() : stored.Field(0).Value();
            stored.Close();
            if (!bill.isNull()) {
                RefuseUnlessEditable(bill.toLongLong());
                bills << bill.toLongLong();
            }
        }
    }
    RequireOpeningStockPermit(bills, types);
    TqzSuperService::ProcessDeltas(deltas);
}
