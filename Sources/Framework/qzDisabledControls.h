#pragma once
// A data table's controls (the grids shown over it) hear nothing of its
// changes while the guard lives; they are told once at its end. Guards nest.
//
//     TqzDisabledControls off(table);   // nullptr: nothing to do

#include "DADataTable.h"

class TqzDisabledControls
{
public:
    explicit TqzDisabledControls(TDADataTable *table) : m_table(table)
    {
        if (m_table)
            m_table->DisableControls();
    }
    ~TqzDisabledControls()
    {
        if (m_table)
            m_table->EnableControls();
    }
    TqzDisabledControls(const TqzDisabledControls &) = delete;
    TqzDisabledControls &operator=(const TqzDisabledControls &) = delete;

private:
    TDADataTable *m_table;
};
