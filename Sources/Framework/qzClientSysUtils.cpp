/*
 * Keeps one process-wide flag without counting, so one EndModaling ends several BeginModaling
 * calls.
 */
#include "qzClientSysUtils.h"

namespace {

bool modaling = false;

} // namespace

void TqzClientSysUtils::BeginModaling()
{
    modaling = true;
}

void TqzClientSysUtils::EndModaling()
{
    modaling = false;
}

bool TqzClientSysUtils::IsModaling()
{
    return modaling;
}
