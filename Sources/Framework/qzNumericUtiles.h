#pragma once
// The client's decimal rounding and the rounding of numeric fields of a
// data table as they change.
//
//     TqzNumericUtiles rounding;
//     rounding.SetFieldsHandler(&lines, {"TotalMoney"}, {"Price"}, {"Qty"}, {}, {});
//     // lines' listed fields are rounded whenever they are set

#include <QtCore/QStringList>

#include "DADataTable.h"

class TqzNumericUtiles
{
public:
    TqzNumericUtiles();
    // Gives the attached table back the field-change handler it had.
    ~TqzNumericUtiles();
    TqzNumericUtiles(const TqzNumericUtiles &) = delete;
    TqzNumericUtiles &operator=(const TqzNumericUtiles &) = delete;

    // The value rounded to the digits, half away from zero, on its decimal
    // text of 15 significant digits: 1.005 gives 1.01. Raises
    // EConvertError for NaN and infinities.
    static double RoundEx(double value, int digits);
    // The rounding mask of a display format: "0." and one "0" per "0"
    // after the format's first "."; a format without "." gives "0.".
    static QString GetFormat(const QString &format);
    // The value rounded to the precision of the display format, as text.
    static QString FormatFloatEx(const QString &format, double value);

    // Attaches to the table (not owned; it must outlive this object):
    // whenever a listed field is set, its value is rounded with the money,
    // price or quantity format of the client's settings, or to one or three
    // decimals; then the table's former handler runs. Attaching again first
    // lets go of the table attached before.
    void SetFieldsHandler(TDADataTable *table, const QStringList &moneyFields, const QStringList &priceFields,
                          const QStringList &qtyFields, const QStringList &oneDecimalFields,
                          const QStringList &threeDecimalFields);
    static void CopyFields(QStringList &list, const QStringList &fields);
    // The handler SetFieldsHandler installs.
    void SyncNumbericValue(TDADataTable &table, TDAField &field);

private:
    void detach();

    QStringList m_moneyFields, m_priceFields, m_qtyFields, m_oneDecimalFields, m_threeDecimalFields;
    TDADataTable::FieldChangeHandler m_previousHandler;
    TDADataTable *m_table = nullptr;
};
