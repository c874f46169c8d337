#pragma once
// One promotion of "促销管理", new or stored: its name, kind ("销售" for the
// bills' goods lines, "零售" for the till), the days it runs from and to,
// the hours of the day when they are set, its repetition (every day, the
// weekdays ticked, or the days of the month listed), whether it runs
// ("正常") or is stopped ("中止"), a remark; its goods with their
// promotion price and discount (0: none) and whether only card holders
// get them; the partners and the store houses it is held to (none ticked:
// all). The goods are taken by their code or bar code typed and Enter, or
// from the goods chooser ("选择商品").
//
// 保存 first asks the server which goods other running promotions of the
// kind already hold on some of the days, and lets the user say whether
// to save all the same (the promotion that began last prices a goods).
// 保存 sends what changed of the promotion and its three lists
// (qzPromotionService.SavePromotion); the server asks for the permit 修改
// of 促销管理 and its refusal is shown with the window kept. Opened
// without that permit, the window only shows the promotion.

#include <QtWidgets/QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFormLayout;
class QHBoxLayout;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;
class QTimeEdit;
class IqzPromotionService;
class TDADataTable;

class TfmPromotionEdit : public QDialog
{
    Q_OBJECT
public:
    // promotionId 0: a new promotion.
    TfmPromotionEdit(qint64 promotionId, bool editable, QWidget *parent = nullptr);
    ~TfmPromotionEdit() override;

    QLineEdit *edName;
    QComboBox *cbType;
    QDateEdit *edBeginDate;
    QDateEdit *edEndDate;
    QCheckBox *ckHours;
    QTimeEdit *edBeginTime;
    QTimeEdit *edEndTime;
    QComboBox *cbDateKind;
    QCheckBox *ckWeekDays[7];
    QLineEdit *edMonthDays;
    QComboBox *cbFlag;
    QLineEdit *edRemark;
    QLineEdit *edGoods;
    QTableWidget *gdGoods;
    QListWidget *lvPartners;
    QListWidget *lvStoreHouses;
    QPushButton *btnSave;

    // The goods of the code or bar code (the chooser when the text is not
    // one goods) as a new line, or the line that already has it focused.
    void AddGoods(const QString &text);
    // Checks what was entered and saves it; true when the server took it.
    bool Save();

    // The promotion service, on the client's channel.
    static std::shared_ptr<IqzPromotionService> Service();

    // The promotion's id (new: the one it is saved under).
    qint64 PromotionId() const { return m_id; }

private:
    void load();
    void showRepetition();
    void addGoodsLine(qint64 goodsId, const QString &code, const QString &barCode, const QString &name,
                      const QString &unit, double price, double discount, bool vipOnly);
    // A message for what cannot be saved; empty when all is well.
    QString invalidity() const;
    // The goods of the window that other running promotions of its kind
    // hold on some of its days (qzPromotionService.GoodsPromotionCheck),
    // one line each; none for a stopped promotion.
    QStringList conflicts() const;
    void writeHead();
    void writeGoods();

    QFormLayout *m_repetition;
    QHBoxLayout *m_week; // the weekdays' row
    qint64 m_id;
    bool m_new;
    std::unique_ptr<TDADataTable> m_head, m_goods, m_partners, m_storeHouses;
};
