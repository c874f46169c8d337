#pragma once
// "促销管理": the promotions of the shop (and those of every shop), with
// their kind, days, repetition and state, newest first. "新增" and "修改"
// open a promotion (TfmPromotionEdit) for the user with the permit 修改,
// "删除" deletes the focused one with its lists after a question for the
// user with 作废; a user who may only use the function sees a promotion
// with "查看". The server asks for the same permits
// (qzPromotionService.SavePromotion, DeletePromotion); its refusal is
// shown with the window kept.

#include <QtWidgets/QDialog>

class QPushButton;
class QTreeWidget;

class TfmPromotion : public QDialog
{
    Q_OBJECT
public:
    TfmPromotion(bool mayEdit, bool mayDelete, QWidget *parent = nullptr);

    QTreeWidget *tvPromotions;
    QPushButton *btnNew;
    QPushButton *btnEdit;
    QPushButton *btnDelete;

    // Reads the promotions again, the focused one kept.
    void Refresh();
    // The focused promotion; 0 for none.
    qint64 CurrentId() const;

    static bool Execute(bool mayEdit, bool mayDelete, QWidget *parent = nullptr);

private:
    // A promotion opened in its window (0: a new one); true when saved.
    bool openPromotion(qint64 id);
    void remove();

    bool m_mayEdit;
    bool m_mayDelete;
    bool m_changed = false;
};
