#pragma once
// The template's fixed rows that a profile made from an earlier template
// lacks, brought in by the upgrade once the profile's tables are the
// template's. The template database is their one source: its rows are read
// and those the profile has no row for are written into it. A row the
// profile has is never written, whatever the user made of it.
//
// Fixed rows are those the programs and the profile's procedures name or
// read as given; the user's own data (company, shops, employees and their
// passwords, payment types, goods, partners, bills, ...) is left alone:
//   - BILLPOSTRULE, what posting each bill type does: a rule is the
//     profile's when it has one of the same bill type, item and sign (the
//     bill's money booked as 'TOTAL' or 'NET' counts as one item), whatever
//     its account, so a rule the user pointed at another account stays the
//     only one;
//   - ACCOUNT, the template's chart of accounts: by code, in every shop
//     that keeps a chart (in shop 2 when the profile keeps none);
//   - STOREHOUSE, the store houses of ids 0 and below (the repair stock
//     -1): by id;
//   - BILLTYPE by code, PRICENAMES and DISCNAMES by id;
//   - SYSCONFIG, the profile's options: by shop, kind and name (the
//     version is the upgrade's own step).
// A row keeps the template's id when the profile has no row of that id,
// and takes a new one of the id generator otherwise.

#include <QtCore/QString>

class TIBCConnection;

class TqzTemplateRows
{
public:
    TqzTemplateRows(TIBCConnection &templateDb, TIBCConnection &profileDb);

    // Writes the missing rows on the profile's connection and commits;
    // answers how many it wrote. Failures are raised (the engine's).
    int Execute();

private:
    TIBCConnection &m_template;
    TIBCConnection &m_profile;
};
