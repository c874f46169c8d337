#pragma once
// A helper that chooses the in-place editor of one line-grid column for
// each row, for the plug-in modules' bill forms.

#include "qzBillClasses.h"

#include <QtCore/QPointer>

#include <functional>

class TcxCustomEditProperties;
class TcxGridDBColumn;

class TqzBillColumnHelper : public TqzBillHelperObject
{
    Q_OBJECT
public:
    using GetColumnEditor = std::function<void(TcxGridDBColumn *, int row, TcxCustomEditProperties *&properties)>;

    using TqzBillHelperObject::TqzBillHelperObject;

    QPointer<TcxGridDBColumn> Column;
    GetColumnEditor OnGetColumnEditor;

    // With a column and an editor choice, the column asks it for each row's
    // editor.
    virtual void BindEvents();
    virtual void SetEditingStyle() {}
};
