#pragma once
// "用户权限": the administrator's dialog of the profile's users and what
// each may do. The employees are listed on the left ("允许登录" marks the
// users); for the one chosen the dialog shows
// - whether he may log in, and sets his password ("设置密码");
// - "功能权限": every function the loaded modules register, by permit
//   group, with a box for each permit kind the function uses;
// - "门店与仓库": the shops and store houses he may work in;
// - "其它权限": the named permits (seeing costs, other users' bills, the
//   lowest sale discount ...).
// "保存" stores them through the server: the login switch through
// qzBaseInfoService.SaveEmployee, the function, shop and store-house rows
// through qzSystemService.UpdateData (PERMIT, PERMIT_SHOP,
// PERMIT_STOREHOUSE), the named permits through SetUserPermit. The user's
// client takes them at his next login. The administrator (user 0) is not
// listed: he may always do everything.

#include "fuDialogActionForm.h"

#include "qzConsts.h"

#include "DADataTable.h"

#include <memory>
#include <vector>

class QCheckBox;
class QDoubleSpinBox;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

class TfmUserPermit : public TqzDialogActionForm
{
    Q_OBJECT
public:
    explicit TfmUserPermit(QWidget *parent = nullptr);
    ~TfmUserPermit() override;

    QListWidget *lvUsers;
    QCheckBox *ckCanLogin;
    QPushButton *btnSetPassword;
    QTabWidget *pcPermits;
    QTreeWidget *tvActions;
    QPushButton *btnGrantAll;
    QPushButton *btnRevokeAll;
    QListWidget *lvShops;
    QListWidget *lvStoreHouses;

    // The user whose permits are shown (-1: none).
    qint64 UserId() const { return m_userId; }
    // Shows that user's permits (asking first whether to keep changes).
    bool SelectUser(qint64 userId);
    // The function's row in the tree; nullptr for a function not listed.
    QTreeWidgetItem *ActionItem(qint64 actionId) const;
    // The column of a permit kind in the tree.
    static int KindColumn(TqzPermitType kind) { return int(kind) + 1; }
    // The editor of a named permit (its name: "查看成本" ...).
    QWidget *NamedPermitEditor(const QString &name) const;
    // Stores what is shown for the user; false (after telling why) when
    // the server refused.
    bool Save();
    bool Modified() const { return m_modified; }

    static bool Execute(QWidget *parent = nullptr);

protected:
    void done(int result) override;

private:
    struct NamedPermit;
    void loadUsers();
    void buildActionTree();
    void loadPermits(qint64 userId);
    void showPermits();
    qint64 storedFlags(qint64 actionId);
    QString storedValue(const QString &name);
    void setAllKinds(bool granted);
    // The rows of a permit table brought to the ids checked in the list.
    void syncIdRows(TDADataTable &rows, const char *idField, QListWidget *list);
    void markModified();

    qint64 m_userId = -1;
    bool m_modified = false;
    bool m_showing = false;
    TDADataTable m_employees{QStringLiteral("Employees")};
    TDADataTable m_permits{QStringLiteral("PERMIT")};
    TDADataTable m_shopPermits{QStringLiteral("PERMIT_SHOP")};
    TDADataTable m_storePermits{QStringLiteral("PERMIT_STOREHOUSE")};
    TDADataTable m_values{QStringLiteral("USERPERMIT")};
    TDADataTable m_storeHouses{QStringLiteral("STOREHOUSE")};
    std::vector<std::unique_ptr<NamedPermit>> m_named;
};
