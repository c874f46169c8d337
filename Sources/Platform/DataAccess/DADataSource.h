#pragma once
// A data source: what a grid or a lookup control binds to in order to show
// a data table. It owns nothing; the table outlives it or is taken away
// with SetDataTable(nullptr).

class TDADataTable;

class TDADataSource
{
public:
    explicit TDADataSource(TDADataTable *table = nullptr) : m_table(table) {}

    TDADataTable *DataTable() const { return m_table; }
    void SetDataTable(TDADataTable *table) { m_table = table; }

private:
    TDADataTable *m_table;
};
