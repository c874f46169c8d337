/*
 * Builds the hooks object and its two repositories on first call, each in a function-local static,
 * so all TqzClientHooks objects share the same repositories.
 */
#include "qzClientHooks.h"

#include "cxEditRepository.h"
#include "cxStyles.h"

// The repositories live as long as the process: grids keep pointers to
// their styles.
TcxStyleRepository *TqzClientHooks::Styles()
{
    // The lambda runs once, so no caller gets the repository before its three styles exist.
    static TcxStyleRepository *styles = [] {
        auto *repository = new TcxStyleRepository();
        repository->CreateStyle(QStringLiteral("ColEven"), QColor(0xFF, 0xFF, 0xFF));
        repository->CreateStyle(QStringLiteral("ColOdd"), QColor(0xF4, 0xF8, 0xFC));
        repository->CreateStyle(QStringLiteral("ColSelected"), QColor(0xC6, 0xD9, 0xF1));
        return repository;
    }();
    return styles;
}

TcxEditRepository *TqzClientHooks::EditStyles()
{
    static TcxEditRepository *repository = new TcxEditRepository();
    return repository;
}

TqzClientHooks &ClientHooks()
{
    static TqzClientHooks hooks;
    return hooks;
}
