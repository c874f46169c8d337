#pragma once
// The grid and editor kit's built-in texts in Chinese: one fixed table of
// the kit's text names and the texts that replace them, set process-wide
// once before the first window, so that the main window and every module
// show the same texts.

#include <span>

namespace UDevExpressToChinese {

struct TResourceText
{
    const char *Name; // the kit's text name
    const char *Text; // UTF-8
};

// Every row, in the kit's groups' order; each name occurs once.
std::span<const TResourceText> Texts();

// Sets every row of the table (cxSetResourceString). Runs once, before the
// first window; later calls set the same texts again.
void SetChineseTexts();

} // namespace UDevExpressToChinese
