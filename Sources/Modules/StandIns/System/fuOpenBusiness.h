#pragma once
// "开账": the administrator opens the profile's books from a day on. The
// dialog asks for the day (the first day of the month by default) and the
// server's OpenBusiness stores it as the begin of the first period; bills
// can be entered from then on. The server refuses while another client
// works on the profile, and a second opening.

#include "fuDialogActionForm.h"

class QDateEdit;

class TfmOpenBusiness : public TqzDialogActionForm
{
    Q_OBJECT
public:
    explicit TfmOpenBusiness(QWidget *parent = nullptr);

    QDateEdit *edOpenDate;

    // Shows the dialog until the books are open or the user gives up; true
    // when they were opened.
    static bool Execute(QWidget *parent = nullptr);

private:
    // Opens the books from the day chosen, reloads the profile's settings
    // and tells the user; a refusal is told and keeps the dialog open.
    void openBusiness();
};
