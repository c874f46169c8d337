/*
 * Resets the held pointers front to back, because a vector's own destruction order is unspecified.
 */
#include "qzAutoFree.h"

TqzAutoFree::~TqzAutoFree()
{
    for (Owned &object : m_objects)
        object.reset();
}
