#include "qzNumericUtiles.h"

#include "qzClientHooks.h"

#include "Persistent.h"
#include "cxFormatFloat.h"

#include <cmath>

TqzNumericUtiles::TqzNumericUtiles() = default;

TqzNumericUtiles::~TqzNumericUtiles()
{
    detach();
}

// The rounding acts on the value's 15-digit decimal text, as the user sees
// the value, so that 2.675 (held as 2.67499999…) rounds to 2.68. With no
// digits a magnitude below one half rounds to 0.
double TqzNumericUtiles::RoundEx(double value, int digits)
{
    if (!std::isfinite(value))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(value));
    const double result = cxRoundedText(value, digits).toDouble();
    return result == 0 ? 0.0 : result;
}

// A format without a point rounds to whole numbers: counting its zeros as
// decimals would store 2.3 while the format shows "2".
QString TqzNumericUtiles::GetFormat(const QString &format)
{
    QString mask = QStringLiteral("0.");
    const qsizetype point = format.indexOf(u'.');
    if (point < 0)
        return mask;
    for (qsizetype i = point; i < format.size(); ++i) {
        if (format.at(i) == u'0')
            mask += u'0';
    }
    return mask;
}

QString TqzNumericUtiles::FormatFloatEx(const QString &format, double value)
{
    const int digits = int(GetFormat(format).size()) - 2;
    return QString::number(RoundEx(value, digits), 'g', 15);
}

void TqzNumericUtiles::SetFieldsHandler(TDADataTable *table, const QStringList &moneyFields,
                                        const QStringList &priceFields, const QStringList &qtyFields,
                                        const QStringList &oneDecimalFields, const QStringList &threeDecimalFields)
{
    // Attached twice, the table's handler would be this object's own, which
    // would then call itself.
    if (m_table && m_table != table)
        detach();
    if (m_table != table) {
        m_table = table;
        m_previousHandler = table->OnFieldChange();
    }
    CopyFields(m_moneyFields, moneyFields);
    CopyFields(m_priceFields, priceFields);
    CopyFields(m_qtyFields, qtyFields);
    CopyFields(m_oneDecimalFields, oneDecimalFields);
    CopyFields(m_threeDecimalFields, threeDecimalFields);
    table->SetOnFieldChange([this](TDADataTable &t, TDAField &f) { SyncNumbericValue(t, f); });
}

void TqzNumericUtiles::CopyFields(QStringList &list, const QStringList &fields)
{
    list << fields;
}

void TqzNumericUtiles::SyncNumbericValue(TDADataTable &table, TDAField &field)
{
    if (field.IsNull())
        return;
    {
        // The rewrites below must not come back here; the handler is put
        // back however they end.
        TDADataTable::FieldChangeHandler self = table.OnFieldChange();
        table.SetOnFieldChange(nullptr);
        struct Restore
        {
            TDADataTable &table;
            TDADataTable::FieldChangeHandler &handler;
            ~Restore() { table.SetOnFieldChange(std::move(handler)); }
        } restore{table, self};

        const TqzClientHooks &settings = ClientHooks();
        const std::pair<const QStringList *, QString> lists[] = {
            {&m_moneyFields, settings.MoneyFormat},
            {&m_priceFields, settings.PriceFormat},
            {&m_qtyFields, settings.QtyFormat},
            {&m_oneDecimalFields, QStringLiteral("0.0")},
            {&m_threeDecimalFields, QStringLiteral("0.000")},
        };
        for (const auto &[list, format] : lists) {
            if (list->contains(field.Name(), Qt::CaseInsensitive))
                field.SetValue(FormatFloatEx(format, field.AsFloat()));
        }
    }
    if (m_previousHandler)
        m_previousHandler(table, field);
}

void TqzNumericUtiles::detach()
{
    if (!m_table)
        return;
    m_table->SetOnFieldChange(m_previousHandler);
    m_table = nullptr;
    m_previousHandler = nullptr;
}
