#pragma once
// How much one call of a client may ask for. Every count, size or number of
// repeats that a client sends to an operation is held to its bound here
// before anything is allocated or written; beyond it the call is refused
// with a text that names the bound. (What a message may carry as a whole,
// an answer's size and a client statement's time are the remoting's and
// the settings' limits.)

#include <QtCore/QString>

namespace qzClientLimits {

// Ids that qzSystemService.GetStepId reserves in one call.
inline constexpr qint64 MaxStepIds = 1000000;
// The conditions of one query: those qzSystemService.GetQueryParamObject
// makes, those qzQueryService.ExecuteQuery and ExecuteQueryBySP take.
inline constexpr qint64 MaxQueryParams = 1000;
// Ids of one id list text (goods to look up, labels to print, ...).
inline constexpr qint64 MaxListedIds = 100000;
// Labels printed for one goods or bill line, and all the labels of one
// call (qzBaseInfoService.GetPrintBarCodeData).
inline constexpr qint64 MaxLabelsPerGoods = 10000;
inline constexpr qint64 MaxLabelsAtOnce = 100000;
// Days before a birthday that a VIP member is reminded of it.
inline constexpr qint64 MaxPromptDays = 366;
// Goods that one call of qzBaseInfoService.BatchCreateGoodsInfo creates,
// and the characters of its text.
inline constexpr qint64 MaxGoodsAtOnce = 10000;
inline constexpr qint64 MaxGoodsTextLength = 8 * 1024 * 1024;
// Bills that qzBillService.BatchDeleteBills deletes in one call.
inline constexpr qint64 MaxBillsAtOnce = 1000;
// Users one message of qzMessageService.SendMessage names.
inline constexpr qint64 MaxMessageTargets = 1000;
// The rows that the deltas of one call save together (every save of a
// client, UpdateData included): a bill of 10,000 lines with as many serial
// numbers, and its head, payments and notes besides.
inline constexpr qint64 MaxDeltaRows = 25000;
// Characters of one message a client sends (qzMessageService.SendMessage):
// every session it reaches keeps up to a thousand messages until its
// client fetches them.
inline constexpr qint64 MaxMessageLength = 32768;
// Datasets that one call of qzLookupService.GetLookups reads.
inline constexpr qint64 MaxDatasetsAtOnce = 100;

// Raises the text, its "%1" filled with the bound, when the count is
// above the bound.
void RequireAtMost(qint64 count, qint64 bound, const QString &text);
// RequireAtMost of the conditions of one query.
void RequireQueryConditions(qint64 count);
// Raises the text, "%1" and "%2" filled with the bounds, when the value
// lies outside them.
void RequireWithin(qint64 value, qint64 lowest, qint64 highest, const QString &text);
// RequireWithin of the days before a birthday that a VIP member is
// reminded of it.
void RequirePromptDays(qint64 days);

} // namespace qzClientLimits
