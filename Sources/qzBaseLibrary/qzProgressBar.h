#pragma once
// The application progress bar: a small borderless window that stays on top
// of the application while a long operation runs on the main thread, with a
// title and, in the full form, a bar and a "[position/maximum]" counter. The
// hour-glass cursor shows meanwhile. Two process-wide instances: the full
// bar and a title-only one. Main thread only; SetTitle, Start, StepIt and
// Stop process pending events, so other window events run inside them
// (StepIt at most once every kStepEventInterval milliseconds of a run).

#include <QtCore/QElapsedTimer>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

class QWidget;
class TfmqzProgressBar;

// The top of the title in the window: 8 after every request for the full
// instance, 18 after every request for the title-only one; both use it.
extern int TopMargin;

class TqzProgressBar : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int Max READ Max WRITE SetMax)
    Q_PROPERTY(QString Title READ Title WRITE SetTitle)
public:
    explicit TqzProgressBar(QObject *owner = nullptr);
    ~TqzProgressBar() override;

    // The full or the title-only instance, made on first request with the
    // application as owner; sets TopMargin.
    static TqzProgressBar *GetInstance(bool titleOnly);

    int Max() const { return m_max; }
    void SetMax(int max);
    QString Title() const { return m_title; }
    void SetTitle(const QString &title);

    // Shows the window; the first Start of a run saves the cursor shown
    // before it (ASavedCursor) and shows the hour-glass (IsWaiting).
    void Start();
    void StartWithTitle(const QString &title);
    // Advances the bar by one, starting the run when the window is hidden;
    // the step that reaches the maximum stops the run.
    void StepIt();
    static constexpr qint64 kStepEventInterval = 40;
    // Closes the window, resets the bar and restores the saved cursor.
    void Stop();
    // Hide and show the window again while a run is active: Pause hides
    // this bar's window when it shows, Resume shows again only what Pause
    // hid (the other instance's run, or none, shows nothing).
    void Pause();
    void Resume();

    // The progress window.
    QWidget *Window() const;

private:
    QPointer<TfmqzProgressBar> m_window;
    int m_max = 100;
    QString m_title;
    // Since StepIt last ran the pending events (invalid: not in this run).
    QElapsedTimer m_sinceEvents;
    // Pause hid the window of a run of this bar.
    bool m_paused = false;
};

TqzProgressBar *ProgressBarObject();
TqzProgressBar *PBar();
TqzProgressBar *SimpleProgressBarObject();
