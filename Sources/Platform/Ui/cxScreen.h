#pragma once
// The width of the screen forms are laid out for: the primary screen's,
// unless one was set (a test sets one; 0 goes back to the screen's). One
// setting for the process, whichever module asks.

int cxScreenWidth();
void cxSetScreenWidth(int width);
