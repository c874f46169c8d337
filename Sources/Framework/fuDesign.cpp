/*
 * Wraps a report's designer in a dialog with a preview tab and a menu built from the designer's
 * own commands. Opening the preview tab prepares the report again and then repaints, so the pages
 * follow edits that are not saved yet. The ways of closing the dialog lead through canClose, which
 * settles unsaved changes. The report is borrowed: the window alters one of its settings while it
 * lives and writes it back in the destructor, so the report must outlive the window.
 */
#include "fuDesign.h"

#include "qzClientUtils.h"

#include "frxClass.h"
#include "frxDesign.h"
#include "frxPainter.h"

#include <QtGui/QCloseEvent>
#include <QtPrintSupport/QPrintPreviewWidget>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>

#include <utility>

namespace {

// One top-level menu: the caption is read as UTF-8, while the entries are the designer's command
// names, used as keys for the lookup and not as captions.
struct MenuEntry
{
    const char *menu;
    QList<const char *> entries;
};

} // namespace

TfmDesign::TfmDesign(TfrxReport *report, QWidget *parent) : QDialog(parent), m_report(report)
{
    setObjectName(QStringLiteral("fmDesign"));
    setWindowTitle(QStringLiteral("报表设计"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_menu = new QMenuBar(this);
    layout->setMenuBar(m_menu);
    m_pages = new QTabWidget(this);
    layout->addWidget(m_pages);
    // The dialog pages' windows stay between previews, with what was
    // entered in them.
    m_destroyForms = std::exchange(report->DestroyForms, false);
    m_designer = new TfrxDesigner(report, m_pages);
    m_pages->addTab(m_designer, QStringLiteral("设计"));
    // QPrinter is no QObject and cannot be handed to a parent, so the destructor deletes it.
    m_previewPrinter = new QPrinter(QPrinter::ScreenResolution);
    m_preview = new QPrintPreviewWidget(m_previewPrinter, m_pages);
    m_pages->addTab(m_preview, QStringLiteral("预览"));
    // Called whenever the preview widget needs its pages drawn, which can be before anything was
    // prepared; in that case nothing is painted.
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter *device) {
        if (m_report->PreparedPages().Count() > 0)
            frxPaintPages(*device, m_report->PreparedPages());
    });
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int index) {
        // Index 1 is the preview because it was added second; another tab put before it would
        // break this test. Preparing has to precede updatePreview, which emits paintRequested and
        // so draws whatever pages exist at that moment.
        if (index == 1) {
            m_report->PrepareReport();
            m_preview->updatePreview();
        }
    });

    // Each entry runs the designer's command of its name (the report
    // menu's "Options..." is the report's options, the view menu's the
    // designer's own).
    const MenuEntry menus[] = {
        {"文件", {"Open...", "Save", "Save as...", "Page settings..."}},
        {"编辑",
         {"Undo", "Redo", "Cut", "Copy", "Paste", "Delete", "Delete Page", "Select All", "Group", "Ungroup", "Edit",
          "Find", "Replace", "Find Next", "Bring to Front", "Send to Back"}},
        {"报表", {"Data...", "Variables...", "Styles...", "Report Options..."}},
        {"视图",
         {"Toolbars", "Object Inspector", "Data Tree", "Report Tree", "Rulers", "Guides", "Delete Guides", "Options..."}},
    };
    for (const MenuEntry &entry : menus) {
        QMenu *menu = m_menu->addMenu(QString::fromUtf8(entry.menu));
        for (const char *name : entry.entries) {
            const QString command = QString::fromLatin1(name);
            // The one name in the table that is no single command: it becomes a submenu holding
            // the four toolbar commands.
            if (command == u"Toolbars") {
                QMenu *toolbars = menu->addMenu(QStringLiteral("工具栏"));
                toolbars->menuAction()->setObjectName(command);
                for (const char *bar : {"Standard", "Text", "Frame", "Alignment Palette"})
                    toolbars->addAction(m_designer->Command(QString::fromLatin1(bar)));
                continue;
            }
            QAction *action = m_designer->Command(command);
            // A name in the table that the designer does not know stops here in debug builds; the
            // assertion is compiled out of release builds.
            Q_ASSERT(action);
            if (command == u"Report Options...") {
                // Shown under the menu's own caption, running the report's
                // options.
                QAction *entryAction = menu->addAction(TfrxDesigner::CommandCaption(QStringLiteral("Report Options...")));
                entryAction->setObjectName(command);
                // A separate action forwards to the designer's, so this menu can show its own
                // caption without changing the shared action.
                connect(entryAction, &QAction::triggered, action, &QAction::trigger);
                continue;
            }
            menu->addAction(action);
        }
        if (QString::fromUtf8(entry.menu) == QStringLiteral("文件")) {
            menu->addSeparator();
            // Goes through close and therefore closeEvent, so leaving by the menu asks about
            // unsaved changes too.
            menu->addAction(QStringLiteral("退出"), this, &QWidget::close);
        }
    }
    resize(1000, 700);
}

TfmDesign::~TfmDesign()
{
    // The report gets its own setting back, then the dialog windows that were kept between
    // previews are destroyed explicitly.
    m_report->DestroyForms = m_destroyForms;
    m_report->DestroyDialogForms();
    delete m_previewPrinter;
}

bool TfmDesign::canClose()
{
    if (!m_designer->Modified())
        return true;
    switch (Choice(QStringLiteral("报表模板已更改，是否保存?"), windowTitle())) {
    case pdrYes:
        m_designer->Save();
        return true;
    case pdrNo:
        // Clearing the flag matters because one closing can ask twice: after closeEvent has asked,
        // QDialog::closeEvent calls the virtual reject, which runs canClose again. With the flag
        // still set, the question would reappear.
        m_designer->SetModified(false);
        return true;
    default:
        return false;
    }
}

void TfmDesign::closeEvent(QCloseEvent *event)
{
    if (canClose()) {
        QDialog::closeEvent(event);
        // The qualified call bypasses this class's reject, so it does not lead to another
        // question.
        QDialog::reject();
    } else {
        event->ignore();
    }
}

// Escape reaches a dialog here without a close event, so the question has to be asked in this
// place as well.
void TfmDesign::reject()
{
    if (canClose())
        QDialog::reject();
}
