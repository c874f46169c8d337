#pragma once
// The editor of one repair fault: new faults take the class focused in the
// list, saves go to the server at once, and the server refuses a name or a
// code that the profile's settings do not allow twice.

#include "BaseInfoObjects/qzBaseInfoEdit.h"

class TqzRepairFaultEditor : public TqzBaseInfoEditor
{
public:
    using TqzBaseInfoEditor::TqzBaseInfoEditor;

    // The fault action's: its permits count.
    qint64 GetBaseInfoActionId() override;
    void InitDBObjects() override;
    void DoNewRecord() override;
    void DoSave() override;
    const QMetaObject *GetEditFormClass() override;
    std::unique_ptr<TqzBaseInfoValidator> NewValidator() override;
};

class TqzRepairFaultValidator : public TqzBaseInfoValidator
{
public:
    using TqzBaseInfoValidator::TqzBaseInfoValidator;
    // The inherited check, then the server's check of the name and code
    // against the other faults ("CanSameName", "CanSameCode").
    void CheckBeforeSave() override;
};

// The fault editor for bitRepairFault, unless a kind's editor is there
// already; taken away again only when it is this one.
void RegisterRepairFaultEditor();
void UnregisterRepairFaultEditor();
