/*
 * Puts two column editors, one for each grid, into a single dialog and passes every button on to
 * the editor it belongs to. Moves and edits change only the editors' own tables; Apply hands both
 * to their column controllers, which save them. OK does the same and then closes the dialog as
 * accepted.
 */
#include "fuDoubleGridCustomize.h"

#include "fuGridCustomize.h"

#include "cxGrid.h"
#include "dxLayoutControl.h"

#include <QtGui/QAction>
#include <QtWidgets/QPushButton>

namespace {

QPushButton *flatButton(const QString &name, const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setFlat(true);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter pressed in the
    // dialog could then trigger a move or an apply.
    button->setAutoDefault(false);
    return button;
}

} // namespace

TfmDoubleGridCustomize::TfmDoubleGridCustomize(TqzGridColumnController *upper, TqzGridColumnController *lower,
                                               QWidget *parent)
    : TqzDialogActionForm(nullptr, parent)
{
    setWindowTitle(QStringLiteral("列配置"));
    // The single dialog's read-only check is not made here.
    m_upper = new TqzGridCustomizeEditor(upper, this, false);
    m_lower = new TqzGridCustomizeEditor(lower, this, false);
    btnUpperUp = flatButton(QStringLiteral("btnUpperUp"), QStringLiteral("上移"), this);
    btnUpperDown = flatButton(QStringLiteral("btnUpperDown"), QStringLiteral("下移"), this);
    btnLowerUp = flatButton(QStringLiteral("btnLowerUp"), QStringLiteral("上移"), this);
    btnLowerDown = flatButton(QStringLiteral("btnLowerDown"), QStringLiteral("下移"), this);
    btnApply = flatButton(QStringLiteral("btnApply"), QStringLiteral("应 用[&A]"), this);

    // Each grid with its own up and down buttons in a narrow column beside it.
    auto addGrid = [this](const QString &name, const QString &caption, TqzGridCustomizeEditor *editor, QPushButton *up,
                          QPushButton *down) {
        // The name is the stem of the object names: "Upper" gives lgUpper for the group, liUpper
        // for the grid's item and lgUpperButtons for the button column.
        TdxLayoutGroup *group = lcMainBodyGroup->AddGroup(QStringLiteral("lg") + name, Qt::Horizontal, 1);
        group->AddItem(QStringLiteral("li") + name, caption, editor->Grid());
        TdxLayoutGroup *buttons = group->AddGroup(QStringLiteral("lg") + name + QStringLiteral("Buttons"), Qt::Vertical);
        // Maximum keeps the button column from growing beyond its size hint, which leaves the
        // remaining width to the grid.
        buttons->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        buttons->AddControl(up);
        buttons->AddControl(down);
    };
    addGrid(QStringLiteral("Upper"), QStringLiteral("上表格"), m_upper, btnUpperUp, btnUpperDown);
    addGrid(QStringLiteral("Lower"), QStringLiteral("下表格"), m_lower, btnLowerUp, btnLowerDown);
    lcMainFootGroup->AddControl(btnApply, Qt::AlignRight);
    actExit->setText(QStringLiteral("退 出[&X]"));
    btnExit->setText(actExit->text());

    connect(btnUpperUp, &QPushButton::clicked, this, [this] { m_upper->MoveUp(); });
    connect(btnUpperDown, &QPushButton::clicked, this, [this] { m_upper->MoveDown(); });
    connect(btnLowerUp, &QPushButton::clicked, this, [this] { m_lower->MoveUp(); });
    connect(btnLowerDown, &QPushButton::clicked, this, [this] { m_lower->MoveDown(); });
    connect(btnApply, &QPushButton::clicked, this, &TfmDoubleGridCustomize::Apply);
    // Removes every connection from the OK action to this object, so that handling set up by the
    // base class does not run beside Ok below.
    disconnect(actOk, &QAction::triggered, this, nullptr);
    connect(actOk, &QAction::triggered, this, &TfmDoubleGridCustomize::Ok);
}

TfmDoubleGridCustomize::~TfmDoubleGridCustomize() = default;

void TfmDoubleGridCustomize::Apply()
{
    // Passing false leaves the controllers' OnChangeVisible uncalled, unlike the dialog for one
    // grid, which passes true.
    m_upper->Apply(false);
    m_lower->Apply(false);
}

// Both layouts are written before done ends the dialog, so a caller that sees Accepted finds them
// already applied.
void TfmDoubleGridCustomize::Ok()
{
    Apply();
    done(QDialog::Accepted);
}
