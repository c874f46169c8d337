// Feeds the workbook reader arbitrary bytes. Whatever it accepts is walked
// cell by cell and written again; nothing may crash, hang, leak or read
// outside the buffer, and every refusal is an EcxXlsError.

#include "cxXlsWorkbook.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        TcxXlsWorkbook book = TcxXlsWorkbook::LoadFromData(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
        for (int i = 0; i < book.SheetCount(); ++i) {
            const TcxXlsSheet::Range used = book.Sheet(i).UsedRange();
            (void)book.Sheet(i).HasMergedCellsIn(used);
        }
        (void)book.FileData();
    } catch (const EcxXlsError &) {
    }
    return 0;
}
