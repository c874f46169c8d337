#pragma once
// The database's check of commission plans (P_VALIDATEPUSHMONEYPLAN) as
// the goods and employee saves use it: the first problem it finds is
// refused with its text.

class TDADataset;

// Opens the check, its parameters set by the caller (the goods, or the
// employee, whose plans are checked), and raises the text of the problem
// it answers; nothing when all is well.
void CheckPushMoneyPlans(TDADataset &validation);
