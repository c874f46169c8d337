/*
 * Lists the editable properties of a report component as name, getter and setter, with values
 * passed as text. frxPropertiesOf picks the set by the component's dynamic type and builds most
 * entries with the small helpers for numbers, texts, flags, enumerations and frame sides. The
 * getters and setters refer straight to the component's fields, so they show its current state,
 * and the component must outlive the returned list. A setter answers false for text it refuses and
 * leaves the field as it was.
 */
#include "frxObjectInspector.h"

#include "frxClass.h"

#include <QtCore/QStringList>

namespace {

// The range is checked before the field is touched: min is the lowest value allowed and 1e6 the
// highest. With the default min negative values pass, which suits positions; sizes that must not
// go below a limit pass their own min.
TfrxProperty number(const char *name, double &field, double min = -1e6)
{
    return {QString::fromLatin1(name), [&field] { return QString::number(field, 'g', 15); },
            [&field, min](const QString &text) {
                bool ok = false;
                const double value = text.trimmed().toDouble(&ok);
                if (!ok || value < min || value > 1e6)
                    return false;
                field = value;
                return true;
            }};
}

// Takes any text, untrimmed and including the empty one, so its setter never refuses.
TfrxProperty text(const char *name, QString &field)
{
    return {QString::fromLatin1(name), [&field] { return field; }, [&field](const QString &value) {
                field = value;
                return true;
            }};
}

// Reads True and False in any letter case but does not trim, so " True" is refused.
TfrxProperty flag(const char *name, bool &field)
{
    return {QString::fromLatin1(name), [&field] { return field ? QStringLiteral("True") : QStringLiteral("False"); },
            [&field](const QString &value) {
                if (value.compare(u"True", Qt::CaseInsensitive) != 0 && value.compare(u"False", Qt::CaseInsensitive) != 0)
                    return false;
                field = value.compare(u"True", Qt::CaseInsensitive) == 0;
                return true;
            }};
}

// An enumeration shown by the names of its values.
template <class E> TfrxProperty choice(const char *name, E &field, QStringList names)
{
    // The position in names is the numeric value of the enumeration, so the names must follow its
    // declaration from 0 without gaps; adding or reordering a value there means changing the list
    // here. With Left, Right, Center, Block the text "Center" has index 2 and stores E(2). Names
    // match with letter case. A field value beyond the list shows as empty text.
    return {QString::fromLatin1(name), [&field, names] { return names.value(int(field)); },
            [&field, names](const QString &value) {
                const int index = int(names.indexOf(value.trimmed()));
                if (index < 0)
                    return false;
                field = E(index);
                return true;
            }};
}

// The sides are bits in the order of the list: Left 1, Top 2, Right 4, Bottom 8. "Left,Bottom" is
// stored as 1 + 8 = 9 and shown again as the same text.
TfrxProperty frame(int &field)
{
    static const QStringList sides = {QStringLiteral("Left"), QStringLiteral("Top"), QStringLiteral("Right"), QStringLiteral("Bottom")};
    return {QStringLiteral("Frame"),
            [&field] {
                QStringList on;
                for (int i = 0; i < 4; ++i) {
                    if (field & (1 << i))
                        on << sides[i];
                }
                return on.join(u',');
            },
            [&field](const QString &value) {
                // Collected apart from the field, so an unknown side after valid ones changes
                // nothing. Empty text gives 0, no frame, and a side named twice counts once. Any
                // bits beyond the four sides are dropped when the value is set.
                int bits = 0;
                for (const QString &side : value.split(u',', Qt::SkipEmptyParts)) {
                    const int i = int(sides.indexOf(side.trimmed()));
                    if (i < 0)
                        return false;
                    bits |= 1 << i;
                }
                field = bits;
                return true;
            }};
}

// The name and box shared by the components that are neither bands nor dialog pages. Width and
// Height keep the default lower limit, so negative sizes are accepted here.
void addBox(std::vector<TfrxProperty> &properties, TfrxComponent &c)
{
    properties.push_back(text("Name", c.Name));
    properties.push_back(number("Left", c.Left));
    properties.push_back(number("Top", c.Top));
    properties.push_back(number("Width", c.Width));
    properties.push_back(number("Height", c.Height));
}

} // namespace

// A null component gives an empty list: dynamic_cast of null yields null, so the first two
// branches are passed over and the check after them returns. A component of a type not named below
// gets only its name and box.
std::vector<TfrxProperty> frxPropertiesOf(TfrxComponent *component)
{
    std::vector<TfrxProperty> properties;
    if (auto *band = dynamic_cast<TfrxBand *>(component)) {
        properties.push_back(text("Name", band->Name));
        // A band shows no Left, Top or Width; it returns before addBox. A height of 0 is allowed,
        // a negative one is not.
        properties.push_back(number("Height", band->Height, 0));
        properties.push_back(flag("Visible", band->Visible));
        properties.push_back(text("DataSet", band->DataSetName));
        properties.push_back(text("Condition", band->Condition));
        return properties;
    }
    if (auto *dialog = dynamic_cast<TfrxDialogPage *>(component)) {
        properties.push_back(text("Name", dialog->Name));
        properties.push_back(text("Caption", dialog->Caption));
        // A dialog page must stay at least 1 wide and high, and it has no position to edit.
        properties.push_back(number("Width", dialog->Width, 1));
        properties.push_back(number("Height", dialog->Height, 1));
        return properties;
    }
    if (!component)
        return properties;
    addBox(properties, *component);
    if (auto *control = dynamic_cast<TfrxDialogControl *>(component)) {
        properties.push_back({QStringLiteral("Kind"), [control] { return frxDialogControlKindName(control->Kind); },
                              [control](const QString &value) {
                                  return frxDialogControlKindFromName(value.trimmed(), control->Kind);
                              }});
        properties.push_back(text("Caption", control->Caption));
        properties.push_back(text("Text", control->Text));
        // One line in the inspector: the items separated by ';'.
        properties.push_back({QStringLiteral("Items"), [control] { return control->Items.join(u';'); },
                              [control](const QString &value) {
                                  // Empty parts are dropped and blanks are kept: "A;; B" becomes
                                  // the two items "A" and " B". Empty text clears the list.
                                  control->Items = value.split(u';', Qt::SkipEmptyParts);
                                  return true;
                              }});
        properties.push_back(flag("Checked", control->Checked));
        properties.push_back({QStringLiteral("ModalResult"),
                              [control] {
                                  static const QStringList names = {QStringLiteral("None"), QStringLiteral("OK"),
                                                                    QStringLiteral("Cancel")};
                                  return names.value(int(control->ModalResult));
                              },
                              [control](const QString &value) {
                                  static const QStringList names = {QStringLiteral("None"), QStringLiteral("OK"),
                                                                    QStringLiteral("Cancel")};
                                  // Works as choice() does: None, OK and Cancel must stand at the
                                  // numeric values 0, 1 and 2 of TfrxModalResult, in both the
                                  // getter's list and this one.
                                  const int index = int(names.indexOf(value.trimmed()));
                                  if (index < 0)
                                      return false;
                                  control->ModalResult = TfrxModalResult(index);
                                  return true;
                              }});
        return properties;
    }
    if (auto *memo = dynamic_cast<TfrxMemoView *>(component)) {
        properties.push_back(text("Text", memo->Text));
        // A style of the report, applied as it is named; empty: none.
        properties.push_back({QStringLiteral("Style"), [memo] { return memo->Style; },
                              [memo](const QString &value) {
                                  const QString name = value.trimmed();
                                  if (name.isEmpty()) {
                                      // Clears only the name; fonts, frames or other settings that
                                      // a style gave the memo earlier are not reset here.
                                      memo->Style.clear();
                                      return true;
                                  }
                                  // Styles belong to the report, reached through the memo's band
                                  // and page. If any link of that chain is null, no style can be
                                  // found and every name except the empty one is refused.
                                  const TfrxReport *report =
                                      memo->Band && memo->Band->Page ? memo->Band->Page->Report : nullptr;
                                  const TfrxStyle *style = report ? report->FindStyle(name) : nullptr;
                                  if (!style)
                                      return false;
                                  // The style's settings are taken over at this moment, so a later
                                  // change to the style does not pass through this setter again.
                                  memo->ApplyStyle(*style);
                                  return true;
                              }});
        properties.push_back(text("DataSet", memo->DataSetName));
        properties.push_back(text("DataField", memo->DataField));
        // The names stand for the values 0, 1 and 2 of the enumeration, by position; the same
        // holds for the other choices below.
        properties.push_back(choice("FormatKind", memo->FormatKind, {QStringLiteral("Text"), QStringLiteral("Numeric"), QStringLiteral("DateTime")}));
        properties.push_back(text("Format", memo->Format));
        // The order is that of the values, not of the page: Right is 1 and Center is 2. Sorting
        // the names would store the wrong alignment.
        properties.push_back(choice("HAlign", memo->HAlign, {QStringLiteral("Left"), QStringLiteral("Right"), QStringLiteral("Center"), QStringLiteral("Block")}));
        properties.push_back(choice("VAlign", memo->VAlign, {QStringLiteral("Top"), QStringLiteral("Bottom"), QStringLiteral("Center")}));
        properties.push_back(frame(memo->Frame));
        // A frame may be 0 wide, but the font size below starts at 1, so text cannot be set to
        // size zero.
        properties.push_back(number("FrameWidth", memo->FrameWidth, 0));
        properties.push_back(text("FontName", memo->FontName));
        properties.push_back(number("FontSize", memo->FontSize, 1));
        properties.push_back(flag("Bold", memo->Bold));
        properties.push_back(flag("WordWrap", memo->WordWrap));
        properties.push_back(choice("StretchMode", memo->StretchMode, {QStringLiteral("None"), QStringLiteral("ActualHeight"), QStringLiteral("MaxHeight")}));
    } else if (auto *code = dynamic_cast<TfrxBarCodeView *>(component)) {
        // From here on the kinds add their own entries after the shared box, and at most one
        // branch applies to a component.
        properties.push_back(text("Symbology", code->Symbology));
        properties.push_back(text("Expression", code->Expression));
        properties.push_back(flag("ShowText", code->ShowText));
    } else if (auto *line = dynamic_cast<TfrxLineView *>(component)) {
        // A width of 0 is accepted; only negative widths and those above 1e6 are refused.
        properties.push_back(number("LineWidth", line->LineWidth, 0));
    } else if (auto *picture = dynamic_cast<TfrxPictureView *>(component)) {
        properties.push_back(text("DataSet", picture->DataSetName));
        properties.push_back(text("DataField", picture->DataField));
        properties.push_back(flag("Stretched", picture->Stretched));
        properties.push_back(flag("KeepAspectRatio", picture->KeepAspectRatio));
        properties.push_back(flag("Center", picture->Center));
    }
    return properties;
}
