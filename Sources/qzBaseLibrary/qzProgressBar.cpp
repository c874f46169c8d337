#include "qzProgressBar.h"

#include "qzMainForm_p.h"
#include "qzUtils.h"

#include <QtGui/QFontMetrics>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>

#include <utility>

int TopMargin = 8;

// The progress window: 460 × 54 at first, silver, the maker's logo on the
// left, the title drawn at (90, TopMargin), under it a bevel line, the bar and
// the counter anchored to the right edge.
class TfmqzProgressBar : public QWidget
{
public:
    TfmqzProgressBar()
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    {
        setObjectName(QStringLiteral("fmqzProgressBar"));
        setAttribute(Qt::WA_ShowWithoutActivating);
        QPalette silver = palette();
        silver.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
        setPalette(silver);
        setAutoFillBackground(true);
        setCursor(Qt::WaitCursor);
        QFont font(QStringLiteral("宋体"));
        font.setPixelSize(12);
        setFont(font);
        setFixedSize(460, 54);

        Panel1 = new QWidget(this);
        Panel1->setObjectName(QStringLiteral("Panel1"));
        Panel1->setGeometry(0, 0, 65, height());
        imgNolvo = new QLabel(Panel1);
        imgNolvo->setObjectName(QStringLiteral("imgNolvo"));
        imgNolvo->setGeometry(16, 9, 35, 35);
        imgNolvo->setScaledContents(true);
        imgNolvo->setPixmap(logo());
        imgOEM = new QLabel(Panel1);
        imgOEM->setObjectName(QStringLiteral("imgOEM"));
        imgOEM->setGeometry(15, 9, 37, 35);
        imgOEM->setScaledContents(true);
        imgOEM->hide();

        bvl1 = new QFrame(this);
        bvl1->setObjectName(QStringLiteral("bvl1"));
        bvl1->setFrameShape(QFrame::HLine);
        bvl1->setFrameShadow(QFrame::Sunken);
        bvl1->setGeometry(79, 28, 372, 2);
        MainProgressBar = new QProgressBar(this);
        MainProgressBar->setObjectName(QStringLiteral("MainProgressBar"));
        MainProgressBar->setGeometry(80, 32, 297, 17);
        MainProgressBar->setTextVisible(false);
        MainProgressBar->setValue(0);
        lblProgress = new QLabel(QStringLiteral("[2000/2000]"), this);
        lblProgress->setObjectName(QStringLiteral("lblProgress"));
        lblProgress->setAlignment(Qt::AlignRight | Qt::AlignTop);
        lblProgress->setGeometry(383, 36, 66, 12);
    }

    // Stores the title and fits the window to it: the title wraps at half the
    // screen's width; the window is 180 wider than the text, at least 500.
    void SetTitle(const QString &title)
    {
        m_title = title;
        const QRect bounds = QFontMetrics(font()).boundingRect(titleRect(), titleFlags(), m_title);
        const int width = qMax(500, bounds.width() + 180);
        const int rightMargin = 460 - (383 + 66);
        setFixedSize(width, height());
        bvl1->resize(width - 95, bvl1->height());
        MainProgressBar->resize(bvl1->width() - lblProgress->width() - 10, MainProgressBar->height());
        lblProgress->move(width - rightMargin - lblProgress->width(), lblProgress->y());
        update();
    }

    // Centred on the main form, or on the screen when there is none.
    void ShowCentred()
    {
        const QWidget *mainForm = qzInternal::MainForm();
        QRect area = mainForm && mainForm != this ? mainForm->frameGeometry() : screenRect();
        move(area.center() - rect().center());
        show();
    }

    QWidget *Panel1;
    QLabel *imgNolvo;
    QLabel *imgOEM;
    QFrame *bvl1;
    QProgressBar *MainProgressBar;
    QLabel *lblProgress;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setFont(font());
        painter.drawText(titleRect(), titleFlags(), m_title);
    }

private:
    static int titleFlags() { return Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextExpandTabs; }

    QRect screenRect() const
    {
        const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
        return s ? s->geometry() : QRect(0, 0, 1024, 768);
    }

    QRect titleRect() const
    {
        const int right = qMax(91, screenRect().width() / 2);
        return QRect(QPoint(90, TopMargin), QPoint(right - 1, TopMargin + 4096));
    }

    // The maker's logo: a blue disc with the initial in white.
    static QPixmap logo()
    {
        QPixmap pixmap(35, 35);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(0x1F, 0x4E, 0x9A));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(1, 1, 33, 33);
        QFont font = painter.font();
        font.setPixelSize(22);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("Q"));
        return pixmap;
    }

    QString m_title;
};

namespace {

QPointer<TqzProgressBar> &instance(bool titleOnly)
{
    static QPointer<TqzProgressBar> full;
    static QPointer<TqzProgressBar> simple;
    return titleOnly ? simple : full;
}

void processEvents()
{
    QCoreApplication::processEvents();
}

} // namespace

TqzProgressBar::TqzProgressBar(QObject *owner)
    : QObject(owner)
    , m_window(new TfmqzProgressBar)
{
}

// The window is a top-level widget with no parent, so the bar frees it.
TqzProgressBar::~TqzProgressBar()
{
    delete m_window.data();
}

TqzProgressBar *TqzProgressBar::GetInstance(bool titleOnly)
{
    QPointer<TqzProgressBar> &bar = instance(titleOnly);
    if (!bar) {
        bar = new TqzProgressBar(QCoreApplication::instance());
        if (titleOnly) {
            bar->m_window->bvl1->hide();
            bar->m_window->MainProgressBar->hide();
            bar->m_window->lblProgress->hide();
        }
    }
    TopMargin = titleOnly ? 18 : 8;
    return bar;
}

QWidget *TqzProgressBar::Window() const
{
    return m_window;
}

void TqzProgressBar::SetMax(int max)
{
    m_max = max;
    m_window->MainProgressBar->setMaximum(max);
    // A bar whose value fell outside the new range is reset by Qt to one
    // below the minimum; the counter starts from 0 again.
    if (m_window->MainProgressBar->value() < 0)
        m_window->MainProgressBar->setValue(0);
}

void TqzProgressBar::SetTitle(const QString &title)
{
    m_title = title;
    m_window->SetTitle(title);
    processEvents();
}

void TqzProgressBar::Start()
{
    m_paused = false;
    if (!IsWaiting) {
        const QCursor *shown = QGuiApplication::overrideCursor();
        ASavedCursor = shown ? shown->shape() : Qt::ArrowCursor;
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        IsWaiting = true;
    }
    m_window->ShowCentred();
    processEvents();
}

void TqzProgressBar::StartWithTitle(const QString &title)
{
    SetTitle(title);
    Start();
    m_window->repaint();
}

void TqzProgressBar::StepIt()
{
    if (!m_window->isVisible())
        Start();
    QProgressBar *bar = m_window->MainProgressBar;
    bar->setValue(qMax(bar->value(), 0) + 1);
    const int position = qMax(bar->value(), 0);
    m_window->lblProgress->setText(QString::asprintf("[%d/%d]", position, m_max));
    // Pending events run at most every few frames: a run of many quick
    // steps would otherwise spend its time redrawing the windows under
    // the bar once per step.
    if (!m_sinceEvents.isValid() || m_sinceEvents.hasExpired(kStepEventInterval)) {
        processEvents();
        m_sinceEvents.start();
    }
    if (position >= bar->maximum())
        Stop();
}

// The wait cursor is the top of Qt's override-cursor stack while a run is
// active; taking it off shows again the cursor saved at the start.
void TqzProgressBar::Stop()
{
    m_sinceEvents.invalidate();
    m_paused = false;
    processEvents();
    m_window->close();
    processEvents();
    m_window->MainProgressBar->setValue(0);
    processEvents();
    if (IsWaiting)
        QGuiApplication::restoreOverrideCursor();
    processEvents();
    IsWaiting = false;
    processEvents();
}

// IsWaiting is one flag for both instances: a run of the other one must
// neither hide nor show this bar's window.
void TqzProgressBar::Pause()
{
    if (IsWaiting && m_window->isVisible()) {
        m_window->hide();
        m_paused = true;
    }
}

void TqzProgressBar::Resume()
{
    if (std::exchange(m_paused, false) && IsWaiting)
        m_window->show();
}

TqzProgressBar *ProgressBarObject()
{
    return TqzProgressBar::GetInstance(false);
}

TqzProgressBar *PBar()
{
    return TqzProgressBar::GetInstance(false);
}

TqzProgressBar *SimpleProgressBarObject()
{
    return TqzProgressBar::GetInstance(true);
}
