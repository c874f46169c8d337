/*
 * Decodes what() as UTF-8; invalid bytes become replacement characters.
 */
#include "ExceptionText.h"

QString ExceptionText(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}
