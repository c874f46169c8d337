#pragma once
// A drop-down edit whose pop-up is a data-aware tree list: before the
// pop-up opens, the tree's dataset is opened when it is closed.

#include "cxEdit.h"

#include <QtCore/QPointer>

class TcxDBTreeList;

class TqzDropDownTreeEditProperties : public TcxPopupEditProperties
{
    Q_OBJECT
public:
    explicit TqzDropDownTreeEditProperties(QObject *owner = nullptr);
    ~TqzDropDownTreeEditProperties() override;

    // The tree list (owned), made when missing: named "InnerTreeList",
    // hidden, the pop-up control.
    TcxDBTreeList *TreeList();
    void CreateTreeControl();

private:
    QPointer<TcxDBTreeList> m_tree;
};

class TqzDropDownTreeEdit : public TcxPopupEdit
{
    Q_OBJECT
public:
    explicit TqzDropDownTreeEdit(QWidget *parent = nullptr);
    TqzDropDownTreeEditProperties *Properties() const;

protected:
    void PopupWindowShowing() override;
};
