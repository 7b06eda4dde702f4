#pragma once

namespace ui::toolkit {

// Every window the program shows (the login window, the main window, a dialog) asks to be
// the active window as it appears. Without a window manager, or with one that leaves a new
// window unfocused, keys would reach its fields while its shortcuts (F2 at the till) stay
// deaf, as Qt only runs the shortcuts of the active window. A dialog that closes gives the
// activation back to the window it was opened from.
void activer_les_fenetres_montrees();

}  // namespace ui::toolkit
