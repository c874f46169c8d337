#pragma once
// The select controller and its selectors as the edit controls see them.
// The controller lives in the client's base-information part, which stores
// it in the process-wide slot below when it starts; while the slot is empty
// the edits show no names and open no selector.

#include "qzTypes.h"

#include <QtCore/QObject>
#include <QtCore/QVariant>

// A selector lets the user pick one record of one kind of base
// information and answers its id.
class IqzBaseInfoSelector
{
public:
    virtual ~IqzBaseInfoSelector() = default;
    // Shows the choice with the text as search; true when a record was
    // chosen.
    virtual bool Select(const QString &text, const QString &caption, qint64 currentId) = 0;
    // Account kinds: the choice under the parent accounts' codes, leaves
    // only when asked.
    virtual bool ChildSelect(const QString &parentCodeList, bool onlyLeaf, const QString &text) = 0;
    virtual qint64 GetResultId() = 0;
    virtual bool GetOnlyBaseGoods() = 0;
    virtual void SetOnlyBaseGoods(bool value) = 0;
};

class IqzBaseInfoSelectController
{
public:
    virtual ~IqzBaseInfoSelectController() = default;
    // The selector of the kind (borrowed; it stays the controller's), or
    // nullptr when none is registered.
    virtual IqzBaseInfoSelector *GetSelector(TqzSelectType selectType, bool multiSelect) = 0;
    // A field of the record of that key (null when unknown).
    virtual QVariant GetFieldValueByKey(TqzSelectType selectType, const QVariant &key, const QString &fieldName) = 0;
};

#define IqzBaseInfoSelector_iid "{448CA321-FBD0-41F4-833C-B53AAB261E20}"
#define IqzBaseInfoSelectController_iid "{395E99E0-EEA3-4F8A-8F08-B86DA3C18089}"
Q_DECLARE_INTERFACE(IqzBaseInfoSelector, IqzBaseInfoSelector_iid)
Q_DECLARE_INTERFACE(IqzBaseInfoSelectController, IqzBaseInfoSelectController_iid)

// The process-wide controller (borrowed; nullptr clears the slot).
void SetSelectController(IqzBaseInfoSelectController *controller);
IqzBaseInfoSelectController *SelectController();
