#pragma once
// Typing into the client's forms as a user does, offscreen: keys into a
// control (Chinese characters as keys that carry them), a text into an edit
// followed by Enter, and a text into a cell of a bill's line grid followed
// by Enter (header-only, for programs that link qzFWCore and the bill form).

#include "Actions/qzBillIntf.h"

#include "cxEdit.h"
#include "cxGrid.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>

#include <gtest/gtest.h>

namespace FormInput {

inline void Type(QWidget *target, const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() < 128)
            QTest::keyClick(target, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// The edit's text replaced by the one typed, then Enter (a text that names
// one record takes it without the selection dialog).
inline void TypeInto(TcxCustomEdit *edit, const QString &text)
{
    ASSERT_NE(edit, nullptr);
    QLineEdit *inner = edit->InnerEdit();
    inner->setFocus();
    inner->selectAll();
    Type(inner, text);
    QTest::keyClick(inner, Qt::Key_Return);
    QApplication::processEvents();
}

// The text typed into the focused line's cell of the column (by its name),
// then Enter.
inline void TypeIntoCell(IqzBillForm *bill, const QString &column, const QString &text)
{
    TcxGridDBTableView *view = bill->GetDetailView();
    TcxGridDBColumn *col = bill->GetGridColumnByName(column);
    ASSERT_NE(col, nullptr) << column.toStdString();
    view->setFocus();
    QApplication::processEvents();
    const int row = qMax(view->FocusedRowIndex(), 0);
    const QModelIndex index = view->model()->index(row, col->Index());
    view->setCurrentIndex(index);
    view->edit(index);
    QApplication::processEvents();
    QWidget *editor = view->indexWidget(index);
    if (!editor)
        editor = QApplication::focusWidget();
    ASSERT_NE(editor, nullptr);
    auto *edit = qobject_cast<TcxCustomEdit *>(editor);
    QWidget *target = edit ? static_cast<QWidget *>(edit->InnerEdit()) : editor;
    if (auto *line = qobject_cast<QLineEdit *>(target))
        line->selectAll();
    Type(target, text);
    QTest::keyClick(target, Qt::Key_Return);
    QApplication::processEvents();
}

} // namespace FormInput
