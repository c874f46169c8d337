#pragma once
// The designer window: the report's designer in the tab "设计", a preview
// of the prepared report in "预览", and a main menu whose entries run the
// designer's commands of the same names. Closing with unsaved changes asks
// "报表模板已更改，是否保存?".

#include <QtWidgets/QDialog>

class QMenuBar;
class QTabWidget;
class QPrintPreviewWidget;
class QPrinter;
class TfrxDesigner;
class TfrxReport;

class TfmDesign : public QDialog
{
    Q_OBJECT
public:
    explicit TfmDesign(TfrxReport *report, QWidget *parent = nullptr);
    ~TfmDesign() override;

    TfrxDesigner *Designer() const { return m_designer; }
    QMenuBar *MainMenu() const { return m_menu; }
    QTabWidget *Pages() const { return m_pages; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    // True when the window may close.
    bool canClose();

    TfrxReport *m_report;
    TfrxDesigner *m_designer;
    QMenuBar *m_menu;
    QTabWidget *m_pages;
    QPrintPreviewWidget *m_preview;
    // The report's own choice, given back when the window goes.
    bool m_destroyForms = true;
    QPrinter *m_previewPrinter;
};
