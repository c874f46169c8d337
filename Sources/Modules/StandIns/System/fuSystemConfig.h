#pragma once
// "系统配置": the profile's settings (DB config) that its users work by:
// stock and price checks, what bills show and do after saving and posting,
// duplicates allowed in the base information, formats, the default tax
// rate and the price priorities. The dialog reads them afresh from the
// server, and "确定" stores them all there (SaveDBConfig), which tells
// every client of the profile.

#include "fuDialogActionForm.h"

#include <vector>

class QCheckBox;
class QDoubleSpinBox;
class QLineEdit;
class QSpinBox;

class TfmSystemConfig : public TqzDialogActionForm
{
    Q_OBJECT
public:
    explicit TfmSystemConfig(QWidget *parent = nullptr);

    // The settings' editors, named after the settings ("ck" + a switch,
    // "ed" + a value).
    QCheckBox *CheckBox(const QString &setting) const;

    // Without `canSave` the settings are shown only: "确定" is disabled.
    static bool Execute(bool canSave = true, QWidget *parent = nullptr);

private:
    // The editors from the client's settings as the server answered them.
    void showSettings();
    // The editors into the settings, stored on the server; a refusal is
    // told and keeps the dialog open.
    void saveSettings();

    std::vector<std::pair<QCheckBox *, bool *>> m_switches;
    std::vector<std::pair<QSpinBox *, int *>> m_numbers;
    std::vector<std::pair<QLineEdit *, QString *>> m_texts;
    QDoubleSpinBox *m_taxRate = nullptr;
};
