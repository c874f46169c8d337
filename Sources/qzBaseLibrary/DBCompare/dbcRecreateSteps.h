#pragma once
// The three script steps of the object kinds that the servers cannot alter
// in place (PostgreSQL conversions, operators and operator classes, SQL
// Anywhere publications): a changed object is dropped and created again.

#include "dbcDbObj.h"

class TCustomDBComparer;

namespace dbcRecreateSteps {
// Creates every master object of Kind that has no counterpart and is not
// created.
void CreateMissing(TCustomDBComparer *Comparer, TObjKindList Kind);
// Drops the counterpart of every master object of Kind whose definition
// text differs from it, and creates the master object.
void RecreateChanged(TCustomDBComparer *Comparer, TObjKindList Kind);
// Drops every target object of Kind that has no counterpart and is created.
void DropMissing(TCustomDBComparer *Comparer, TObjKindList Kind);
} // namespace dbcRecreateSteps
