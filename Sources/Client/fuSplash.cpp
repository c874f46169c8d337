/*
 * Builds the start-up window and draws its picture in code, so no image file is needed. The
 * constructor lays out everything at fixed pixel positions: a gradient picture in one label, with
 * the text labels as its siblings on top. It ends with FormCreate, which reveals the picture and
 * fills in the edition. The window does not register itself: whoever creates it stores it in
 * fmSplash.
 */
#include "fuSplash.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtWidgets/QLabel>

QPointer<TfmSplash> fmSplash;

namespace {

constexpr int kSplashWidth = 498;
constexpr int kSplashHeight = 298;

// The picture: a blue band over grey with the product's name.
QPixmap splashPicture()
{
    QPixmap picture(kSplashWidth, kSplashHeight);
    QPainter painter(&picture);
    QLinearGradient band(0, 0, 0, kSplashHeight);
    band.setColorAt(0, QColor(0x2B, 0x5F, 0x9E));
    // The gradient runs straight down, so this middle stop lies at 0.55 * 298, about 164 pixels
    // from the top.
    band.setColorAt(0.55, QColor(0x6E, 0x9C, 0xD2));
    band.setColorAt(1, QColor(0xD8, 0xD8, 0xD8));
    painter.fillRect(picture.rect(), band);
    QFont title(QStringLiteral("宋体"));
    title.setPixelSize(34);
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(Qt::white);
    painter.drawText(QRect(8, 40, kSplashWidth - 16, 60), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Quillmere 商贸管理系统"));
    return picture;
}

// The parent owns the label. Its size is fitted to the text given here, so a label made with an
// empty text must be sized again once it gets one.
QLabel *label(QWidget *parent, const QString &text, int x, int y, const QFont &font)
{
    auto *l = new QLabel(text, parent);
    l->setFont(font);
    l->setAttribute(Qt::WA_TranslucentBackground);
    l->move(x, y);
    l->adjustSize();
    return l;
}

} // namespace

TfmSplash::TfmSplash(QWidget *parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("fmSplash"));
    setFixedSize(kSplashWidth, kSplashHeight);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    setPalette(palette);
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(12);
    setFont(font);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(rect());
    Image1->setPixmap(splashPicture());
    Image1->setVisible(false);

    lbStatus = label(this, QString(), 183, 270, font);
    lbStatus->setObjectName(QStringLiteral("lbStatus"));
    // The width is 498 - 183 - 4 = 311 pixels, whatever text is set later; the label therefore
    // ends 4 pixels before the right edge.
    lbStatus->setFixedWidth(kSplashWidth - 183 - 4);
    QPalette status = lbStatus->palette();
    status.setColor(QPalette::WindowText, QColor(48, 109, 122));
    lbStatus->setPalette(status);
    label(this, QStringLiteral("系统正在启动，请稍等..."), 183, 248, font);

    QFont edition(QStringLiteral("微软雅黑"));
    edition.setPixelSize(21);
    lbVersionStr = label(this, QString(), 367, 219, edition);
    lbVersionStr->setObjectName(QStringLiteral("lbVersionStr"));
    QFont version(QStringLiteral("微软雅黑"));
    version.setPixelSize(29);
    version.setItalic(true);
    label(this, QStringLiteral("5.1"), 435, 213, version);
    label(this, QStringLiteral("本软件为面向中小商贸企业的进销存管理系统，"), 8, 138, font);
    label(this, QStringLiteral("涵盖采购、销售、库存、财务与零售业务。"), 8, 161, font);
    label(this, QStringLiteral("版权所有，未经许可不得复制或传播。"), 8, 182, font);

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Must stay last: FormCreate uses Image1 and lbVersionStr, which exist only from here on.
    FormCreate();
}

void TfmSplash::FormCreate()
{
    Image1->setVisible(true);
    // The picture covers the whole window, so it has to lie below its sibling labels or it would
    // hide them.
    Image1->lower();
    lbVersionStr->setText(QStringLiteral("专业版"));
    // The label was sized for an empty text; without this the edition would be cut off.
    lbVersionStr->adjustSize();
}
