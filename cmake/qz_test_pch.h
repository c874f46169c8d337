// Precompiled header of the test programs: the project's header and
// GoogleTest, which every test unit includes.
#pragma once
#include "qz_pch.h"

#include <gtest/gtest.h>
