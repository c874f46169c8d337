#pragma once
// A test fixture under which reaching the library's message box is a
// failure: every error report of the code under test must go to a handler.

#include "dbcMsg.h"

#include <gtest/gtest.h>

class NoMessageBox : public ::testing::Test
{
protected:
    void SetUp() override { m_old = dbcMsg::SetShowMessageProc(&Fail); }
    void TearDown() override { dbcMsg::SetShowMessageProc(m_old); }

private:
    static void Fail(const QString &text) { ADD_FAILURE() << "message box: " << text.toStdString(); }
    dbcMsg::TShowMessageProc m_old = nullptr;
};
