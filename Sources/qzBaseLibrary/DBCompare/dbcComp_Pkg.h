#pragma once
// Oracle packages of the schema comparison model: the package header and the
// body as two source texts, and the package steps of the upgrade script. A
// package present on both sides is never changed by the script; when the
// two differ the comparer warns, naming the package.

#include "dbcDbObj.h"

class TPkgData : public TDbObj
{
public:
    explicit TPkgData(TCustomObjs *Objs);
    const char *ClassName() const override { return "TPkgData"; }
    TObjKindList KindList() const override { return okPackages; }

    // The package header after the package's name, up to its terminator.
    QString HeaderText;
    // The body after the package's name; empty for a package without body.
    QString BodyText;

    // "CREATE OR REPLACE PACKAGE " name CR LF HeaderText.
    QString HeaderDef() const;
    // "CREATE OR REPLACE PACKAGE BODY " name CR LF BodyText.
    QString BodyDef() const;
    // HeaderDef, then CR LF "/" CR LF CR LF and BodyDef when there is a
    // body. A package whose texts were not read (a catalogue text without
    // body part) is written as its stored DDL.
    QString Def() const override;
    QString DropDef() const override;
};

class TCustomDBComparer;

// The package steps of the upgrade script, run late in an Oracle script in
// this order.
namespace dbcPackages {
// Target packages the master lacks.
void GenScriptPkgDrop(TCustomDBComparer *Comparer);
// Changes no package; a package whose definition differs between the two
// sides is reported as a warning in the comparer's messages and log.
void GenScriptPkgAlter(TCustomDBComparer *Comparer);
// Master packages the target lacks.
void GenScriptPkgCreate(TCustomDBComparer *Comparer);
} // namespace dbcPackages
