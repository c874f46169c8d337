/*
 * Walks the objects of one kind on the master or target side and creates, replaces or drops them
 * by whether RefObj, the link to the counterpart, is set.
 */
#include "dbcRecreateSteps.h"

#include "dbcCompObj.h"
#include "dbcCustomDBComparer.h"

namespace dbcRecreateSteps {

void CreateMissing(TCustomDBComparer *Comparer, TObjKindList Kind)
{
    ForEachObjOf(Comparer->GetMObjs(), Kind, [](TDbObj *o) {
        if (!o->RefObj && !o->GetObjCreated())
            o->CreateDependDef();
    });
}

void RecreateChanged(TCustomDBComparer *Comparer, TObjKindList Kind)
{
    ForEachObjOf(Comparer->GetMObjs(), Kind, [](TDbObj *o) {
        if (!o->RefObj || o->SameDef(*o->RefObj))
            return;
        // The drop goes first, so the old object is gone before its replacement is created.
        o->RefObj->DropDependDef();
        o->SetObjCreated(false);
        o->CreateDependDef();
    });
}

void DropMissing(TCustomDBComparer *Comparer, TObjKindList Kind)
{
    ForEachObjOf(Comparer->GetTObjs(), Kind, [](TDbObj *o) {
        if (!o->RefObj && o->GetObjCreated())
            o->DropDependDef();
    });
}

} // namespace dbcRecreateSteps
