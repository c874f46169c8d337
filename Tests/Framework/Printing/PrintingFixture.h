#pragma once
// A client logged in over 127.0.0.1 to the server program on a copy of the
// demo profile, with "blank.fr3" in its program folder, the printing test
// action and a goods printer on a report of the test's own; and the
// answers the printers' windows need.

#include "PdfText.h"
#include "GoodsPrinter.h"
#include "LoggedInClient.h"
#include "ModalAnswers.h"
#include "PrintTestAction.h"

#include "fuStyleName.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

class PrintingFixture : public FrameworkTest::LoggedInClient
{
protected:
    static void LogInAs(const QString &databaseName)
    {
        LogIn(databaseName);
        TestSupport::CopyFile(TestSupport::BinFile(QStringLiteral("blank.fr3")),
                              folder->filePath(QStringLiteral("blank.fr3")));
    }
    void SetUp() override
    {
        ServerTest::ExecSQL(database, QStringLiteral("DELETE FROM PRINTSTYLES WHERE OWNER = %1").arg(TPrintTestAction::kId));
        ServerTest::ExecSQL(database, QStringLiteral("DELETE FROM PRINTLOG"));
        action = TPrintTestAction::Make();
        action->BillId = 987654;
        printer = NewPrinter<GoodsPrinter>(action.get(), &report);
    }
    void TearDown() override
    {
        printer.reset();
        EXPECT_TRUE(QDir(TqzPrinter::TempFolder()).isEmpty()) << "temporary files left";
    }

    // The window as the class an answer expects; otherwise a failure, the
    // window closed, and nullptr.
    template <class T>
    static T *Expected(QWidget *w)
    {
        auto *window = qobject_cast<T *>(w);
        if (!window) {
            ADD_FAILURE() << "not a " << T::staticMetaObject.className() << ": " << DialogTest::Describe(w);
            DialogTest::Dismiss(w);
        }
        return window;
    }
    // With QZ_SHOT_DIR set (a look at the windows under Xvfb), the window
    // as a PNG file of that name there.
    static void Shoot(QWidget *window, const QString &name)
    {
        const QString dir = qEnvironmentVariable("QZ_SHOT_DIR");
        if (dir.isEmpty())
            return;
        window->resize(1000, 640);
        QApplication::processEvents();
        window->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
    }
    // The window photographed (see Shoot), then closed.
    static ModalAnswers::Answer ShotAndClosed(const QString &name)
    {
        return [name](QWidget *w) {
            Shoot(w, name);
            DialogTest::Dismiss(w);
        };
    }
    // The name prompt answered with the name.
    static ModalAnswers::Answer Named(const QString &name)
    {
        return [name](QWidget *w) {
            auto *dialog = Expected<TfmStyleName>(w);
            if (!dialog)
                return;
            dialog->edtName->setText(name);
            dialog->btnOk->click();
        };
    }
    // A file dialog answered with the path.
    static ModalAnswers::Answer File(const QString &path)
    {
        return [path](QWidget *w) {
            auto *dialog = Expected<QFileDialog>(w);
            if (!dialog)
                return;
            // As a user types the name and presses Enter.
            auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            if (!edit) {
                ADD_FAILURE() << "no file name box";
                DialogTest::Dismiss(w);
                return;
            }
            edit->setText(path);
            QMetaObject::invokeMethod(dialog, "accept");
        };
    }
    // Adds a style of that name through the printer.
    qint64 AddStyle(const QString &name)
    {
        ModalAnswers answers({Named(name)});
        printer->AddStyle();
        return printer->Styles->FieldByName(QStringLiteral("ID_")).AsLargeInt();
    }
    // Designs the current style, closing the designer at once.
    void DesignUnchanged()
    {
        ModalAnswers answers({ModalAnswers::Close()});
        printer->Design();
    }
    QVariant StyleValue(qint64 id, const QString &column)
    {
        return ServerTest::Value(database, QStringLiteral("select %1 from PRINTSTYLES where ID_ = %2").arg(column).arg(id));
    }
    static QString PdfText(const QString &pdf) { return TestSupport::PdfText(pdf); }

    TfrxReport report;
    std::unique_ptr<TPrintTestAction> action;
    std::unique_ptr<GoodsPrinter> printer;
};
