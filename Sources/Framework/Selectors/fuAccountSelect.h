#pragma once
// The chart of accounts as a tree to choose one account from. A search
// text that names exactly one account that can be chosen answers it
// without showing the dialog.

#include "qzTypes.h"

#include <QtWidgets/QDialog>

#include <memory>

class QAction;
class QPushButton;
class TDADataSource;
class TDADataTable;
class TcxDBTreeList;

class TfmAccountSelect : public QDialog
{
    Q_OBJECT
public:
    explicit TfmAccountSelect(QWidget *parent = nullptr);
    ~TfmAccountSelect() override;

    // Loads the accounts under ParentCodeList from the server (its errors
    // reach the caller); true when the text names exactly one account that
    // has no sub-accounts and may be chosen, which becomes current.
    bool TestFuzzyQuery(const QString &text);
    // The current account's id (0 when there are none).
    qint64 GetResultId() const;
    // The five accounts that take only their sub-accounts ("1001" 现金,
    // "1002" 银行存款 ...).
    static bool IsAccountMustAdded(const QString &code);
    // Whether the record passes FilterText (name, code or pinyin containing
    // it, letter case ignored).
    bool cdsAccountFilterRecord(int row) const;

    // Handlers.
    void actOkExecute();
    void tlAccountDblClick();
    // Enter, right and left arrows; true when taken.
    bool tlAccountKeyDown(int key);
    void actEditBaseInfoExecute();

    QString ParentCodeList;
    bool OnlyLeaf = false;
    QString FilterText;

    std::unique_ptr<TDADataTable> cdsAccount;
    std::unique_ptr<TDADataSource> dsAccount;
    TcxDBTreeList *tlAccount;
    QAction *actOk;
    QAction *actExit;
    QAction *actExpand;
    QAction *actCollaps;
    QAction *actEditBaseInfo;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The focused account's code and whether it has sub-accounts.
    QString focusedCode() const;
    bool focusedHasChildren() const;
    void focusAccount(qint64 id);
};

// Shows the account choice: the chosen account's id, or -1 when none was
// chosen. Errors of loading the accounts reach the caller.
qint64 GetSelectedId(const QString &parentCodeList, bool onlyLeaf, const QString &text);
