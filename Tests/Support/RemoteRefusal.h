#pragma once
// The text of the remote exception with which the server refused a call;
// a call that was answered fails the test and gives an empty text.

#include "ROTypes.h"

#include <gtest/gtest.h>

template <class Call>
QString RemoteRefusal(Call call)
{
    try {
        call();
    } catch (const EROServerException &e) {
        return e.Message();
    }
    ADD_FAILURE() << "the call was answered";
    return QString();
}
