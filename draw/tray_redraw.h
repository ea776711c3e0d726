#pragma once
// Drawing the tray again from its record (draw/tray_record.h), when the screen's device pixel ratio
// changes: the banner, fitted from BannerFontSize, or the dark tray, then the faces on it. The face
// generator is not touched, so a roll goes on as it would have; the record stays as it is.

void RedrawTray();
