// Shows a three-button question with two lines of Chinese on the display
// it is given (an X server), photographs the screen where the box stands
// and writes the picture to the file named by its argument. It prints the
// text area's rectangle within the picture: "x y width height".
#include "qzDialogForm.h"

#include <QtCore/QTimer>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPlainTextEdit>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("业务管理系统"));
    if (argc < 2)
        return 2;
    const QString file = QString::fromLocal8Bit(argv[1]);
    TfmMessageDialog box(QStringLiteral("单据已经修改，是否保存？\n选择“否”将放弃本次修改的内容。"),
                         QStringLiteral("提示"), pdtQuery, {pbtYes, pbtNo, pbtCancel}, 0);
    box.show();
    int status = 1;
    QTimer::singleShot(1500, &app, [&] {
        const QRect frame = box.frameGeometry();
        const QPixmap shot = box.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
        const QPoint memo = box.Memo()->mapToGlobal(QPoint()) - frame.topLeft();
        std::printf("%d %d %d %d\n", memo.x(), memo.y(), box.Memo()->width(), box.Memo()->height());
        std::fflush(stdout);
        status = shot.save(file, "PNG") ? 0 : 1;
        app.quit();
    });
    app.exec();
    return status;
}
