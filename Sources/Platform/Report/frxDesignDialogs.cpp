/*
 * Builds modal forms over values the caller passes by reference, runs them and copies the widgets'
 * contents back once the user accepts. FormDialog supplies the frame and one helper per kind of
 * row, while the table prompt lays out its own window because it also needs buttons that change
 * rows. The functions keep no state between calls: widgets belong to a dialog on the stack, so
 * their values must be read before the function returns. Cancelling leaves the caller's variables
 * as they were. Widgets get fixed object names, by which other code can find them.
 */
#include "frxDesignDialogs.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>

namespace {

// A dialog of labelled rows over OK and cancel.
class FormDialog : public QDialog
{
public:
    // Rows can be added later because the form layout goes in first and the buttons below it. The
    // widgets and layouts made with new belong to the dialog through Qt's parent chain and go when
    // it does.
    FormDialog(QWidget *parent, const QString &title) : QDialog(parent)
    {
        setObjectName(QStringLiteral("frxDesignDialog"));
        setWindowTitle(title);
        auto *layout = new QVBoxLayout(this);
        form = new QFormLayout;
        layout->addLayout(form);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        layout->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    }
    // The range and decimals limit what goes back on OK, not just what is typed: a value outside
    // min to max is clamped at once and one with more decimals is rounded, so 12.34 opens as 12.3
    // and is written back as 12.3 even when untouched.
    QDoubleSpinBox *number(const QString &label, const QString &name, double value, double min, double max)
    {
        auto *box = new QDoubleSpinBox(this);
        box->setObjectName(name);
        // The range has to come before the value: a new spin box ends at 99.99, so setting 210
        // first would leave 99.99 in it.
        box->setRange(min, max);
        box->setDecimals(1);
        box->setValue(value);
        form->addRow(label, box);
        return box;
    }
    // The caption is part of the check box itself, so the row has no separate label in the left
    // column.
    QCheckBox *check(const QString &label, const QString &name, bool value)
    {
        auto *box = new QCheckBox(label, this);
        box->setObjectName(name);
        box->setChecked(value);
        form->addRow(box);
        return box;
    }
    QLineEdit *text(const QString &label, const QString &name, const QString &value)
    {
        auto *edit = new QLineEdit(value, this);
        edit->setObjectName(name);
        form->addRow(label, edit);
        return edit;
    }
    // Open to the callers for rows that the helpers above don't cover, such as the paper list and
    // the tick list.
    QFormLayout *form;
};

// Width and height are in millimetres and upright; landscape is kept as a flag of its own and does
// not swap them.
struct Paper
{
    int code;
    const char *name;
    double width, height;
};
// The paper sizes of the engine's codes; anything else is "自定义".
constexpr Paper papers[] = {
    {9, "A4", 210, 297}, {8, "A3", 297, 420}, {11, "A5", 148, 210}, {13, "B5", 182, 257}, {1, "Letter", 215.9, 279.4},
};
// Must differ from every code in the table above, so that choosing this entry matches no paper and
// leaves the typed size alone.
constexpr int customPaper = 256;

} // namespace

// The settings are written after the dialog is accepted, all eight together, so the caller never
// sees a half-changed page. Width and height are taken from their boxes rather than from the
// chosen paper, so a size edited after choosing A4 is returned with the A4 code.
bool frxAskPageSettings(QWidget *parent, TfrxPageSettings &settings)
{
    FormDialog dialog(parent, QStringLiteral("页面设置"));
    auto *paper = new QComboBox(&dialog);
    paper->setObjectName(QStringLiteral("PaperSize"));
    for (const Paper &p : papers)
        paper->addItem(QString::fromLatin1(p.name), p.code);
    paper->addItem(QStringLiteral("自定义"), customPaper);
    // A code the list lacks gives -1 and falls to the last entry, the custom one. With six entries
    // that is index 5, and OK then returns the custom code instead of the one passed in, while the
    // size is kept.
    const int at = paper->findData(settings.PaperSize);
    paper->setCurrentIndex(at >= 0 ? at : paper->count() - 1);
    dialog.form->addRow(QStringLiteral("纸张"), paper);
    auto *width = dialog.number(QStringLiteral("宽度(毫米)"), QStringLiteral("PaperWidth"), settings.PaperWidth, 10, 5000);
    auto *height = dialog.number(QStringLiteral("高度(毫米)"), QStringLiteral("PaperHeight"), settings.PaperHeight, 10, 5000);
    // Connected after the current entry is set, so opening the dialog does not overwrite the
    // page's own size with the paper's nominal one. A later choice does: picking A3 puts 297 and
    // 420 in the boxes. The lambda copies the widget pointers, which stay valid as long as the
    // dialog.
    QObject::connect(paper, &QComboBox::currentIndexChanged, &dialog, [=](int index) {
        for (const Paper &p : papers) {
            if (p.code == paper->itemData(index).toInt()) {
                width->setValue(p.width);
                height->setValue(p.height);
            }
        }
    });
    auto *landscape = dialog.check(QStringLiteral("横向"), QStringLiteral("Landscape"), settings.Landscape);
    auto *left = dialog.number(QStringLiteral("左边距"), QStringLiteral("LeftMargin"), settings.LeftMargin, 0, 1000);
    auto *top = dialog.number(QStringLiteral("上边距"), QStringLiteral("TopMargin"), settings.TopMargin, 0, 1000);
    auto *right = dialog.number(QStringLiteral("右边距"), QStringLiteral("RightMargin"), settings.RightMargin, 0, 1000);
    auto *bottom = dialog.number(QStringLiteral("下边距"), QStringLiteral("BottomMargin"), settings.BottomMargin, 0, 1000);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    settings.PaperSize = paper->currentData().toInt();
    settings.PaperWidth = width->value();
    settings.PaperHeight = height->value();
    settings.Landscape = landscape->isChecked();
    settings.LeftMargin = left->value();
    settings.TopMargin = top->value();
    settings.RightMargin = right->value();
    settings.BottomMargin = bottom->value();
    return true;
}

// Each row of the result has one text per header, whatever the length of the rows that came in: a
// shorter one is padded with empty cells and texts beyond the last header are dropped.
bool frxAskTable(QWidget *parent, const QString &title, const QStringList &headers, QList<QStringList> &rows)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("frxDesignDialog"));
    dialog.setWindowTitle(title);
    auto *layout = new QVBoxLayout(&dialog);
    auto *table = new QTableWidget(int(rows.size()), int(headers.size()), &dialog);
    table->setObjectName(QStringLiteral("Table"));
    table->setHorizontalHeaderLabels(headers);
    table->horizontalHeader()->setStretchLastSection(true);
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < headers.size(); ++c)
            table->setItem(r, c, new QTableWidgetItem(rows[r].value(c)));
    }
    layout->addWidget(table);
    auto *edits = new QHBoxLayout;
    auto *add = new QPushButton(QStringLiteral("增加"), &dialog);
    add->setObjectName(QStringLiteral("Add"));
    auto *remove = new QPushButton(QStringLiteral("删除"), &dialog);
    remove->setObjectName(QStringLiteral("Remove"));
    edits->addWidget(add);
    edits->addWidget(remove);
    edits->addStretch();
    layout->addLayout(edits);
    // The new row goes to the end and gets an empty item in each column, as the rows filled in
    // above have.
    QObject::connect(add, &QPushButton::clicked, table, [table] {
        table->insertRow(table->rowCount());
        for (int c = 0; c < table->columnCount(); ++c)
            table->setItem(table->rowCount() - 1, c, new QTableWidgetItem);
    });
    // With no current cell the row is -1 and the click does nothing.
    QObject::connect(remove, &QPushButton::clicked, table, [table] {
        if (table->currentRow() >= 0)
            table->removeRow(table->currentRow());
    });
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    dialog.resize(520, 320);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The old rows are dropped here, after acceptance, and rebuilt from the table. The name is
    // trimmed for the test alone: a first cell of blanks drops the row, while \" A \" is kept with
    // its spaces.
    rows.clear();
    for (int r = 0; r < table->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < table->columnCount(); ++c)
            row << (table->item(r, c) ? table->item(r, c)->text() : QString());
        // A row without its first column (the name) is no row.
        if (!row.value(0).trimmed().isEmpty())
            rows << row;
    }
    return true;
}

// Ticks are matched by text, and the result follows the order of the items. With items A, B, C and
// C, X, A ticked on entry, an untouched OK returns A, C: X has no item to carry it and is lost.
bool frxAskChecks(QWidget *parent, const QString &title, const QStringList &items, QStringList &checked)
{
    FormDialog dialog(parent, title);
    auto *list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("Items"));
    for (const QString &text : items) {
        auto *item = new QListWidgetItem(text, list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Both states are set explicitly, because a list item without a check state shows no box
        // to tick.
        item->setCheckState(checked.contains(text) ? Qt::Checked : Qt::Unchecked);
    }
    dialog.form->addRow(list);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    checked.clear();
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->checkState() == Qt::Checked)
            checked << list->item(i)->text();
    }
    return true;
}

// OK with an empty search text counts as a cancel, since an empty text would match everywhere. An
// empty replacement is accepted and means that the found text is removed.
bool frxAskReplace(QWidget *parent, QString &find, QString &replace)
{
    FormDialog dialog(parent, QStringLiteral("替换"));
    auto *findEdit = dialog.text(QStringLiteral("查找内容"), QStringLiteral("Find"), find);
    auto *replaceEdit = dialog.text(QStringLiteral("替换为"), QStringLiteral("Replace"), replace);
    if (dialog.exec() != QDialog::Accepted || findEdit->text().isEmpty())
        return false;
    find = findEdit->text();
    replace = replaceEdit->text();
    return true;
}

// Both values are read from their widgets after acceptance; a cancelled dialog changes neither.
bool frxAskReportOptions(QWidget *parent, bool &twoPass, QString &description)
{
    FormDialog dialog(parent, QStringLiteral("报表选项"));
    auto *passes = dialog.check(QStringLiteral("两遍处理（总页数）"), QStringLiteral("TwoPass"), twoPass);
    auto *text = dialog.text(QStringLiteral("描述"), QStringLiteral("Description"), description);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    twoPass = passes->isChecked();
    description = text->text();
    return true;
}

// The step is held between 1 and 100 with one decimal, so a grid size of zero cannot come back
// from here. A step outside that range is already clamped when the dialog opens.
bool frxAskDesignerOptions(QWidget *parent, double &gridSize, bool &snap, bool &show)
{
    FormDialog dialog(parent, QStringLiteral("设计器选项"));
    auto *size = dialog.number(QStringLiteral("网格大小"), QStringLiteral("GridSize"), gridSize, 1, 100);
    auto *snapBox = dialog.check(QStringLiteral("对齐到网格"), QStringLiteral("SnapToGrid"), snap);
    auto *showBox = dialog.check(QStringLiteral("显示网格"), QStringLiteral("ShowGrid"), show);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    gridSize = size->value();
    snap = snapBox->isChecked();
    show = showBox->isChecked();
    return true;
}
