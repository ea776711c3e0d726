/*
 * Paints the dark ground over the tray's current width, one face high.
 */
#include "draw/tray.h"

#include "state/program_state.h"

void DarkenTray() { platform::FillBox(0, 0, TrayWidth, kFaceSide, kTrayColour); }
