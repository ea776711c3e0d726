#pragma once
// The tray on screens of any device pixel ratio: faces from art drawn for it, redrawn when it changes.

// Makes the face images fit the tray's ratio: the 1x art at ratio 1, as decoded at startup; above 1
// the art drawn at twice the size, resampled smoothly for any ratio but 2. The larger strip is
// decoded only when a tray of ratio above 1 needs it, and released once cut, like the 1x strip.
void MatchFacesToTray();
// The tray's picture was rebuilt at another ratio: the faces are matched to it, and the tray shows
// again what it showed, drawn at the new resolution.
void FollowTrayPixelRatio();
