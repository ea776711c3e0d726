#pragma once
// The title banner: the whole tray dark, "EnJoY YoUr DiCeS" in white in its middle.

inline constexpr const char* kBannerText = "EnJoY YoUr DiCeS";
// Points: where the fitting starts, at startup and after every count change.
inline constexpr int kBannerStartSize = 32;

// Loads the banner font at BannerFontSize, replacing the earlier one.
void LoadBannerFont();

// Reseeds the face generator from the clock, then draws the banner at the largest even size, from
// BannerFontSize down, whose text fits the tray's width. Leaves BannerFontSize at the size used.
void DrawBanner();
// The same drawing without the reseeding, and without noting the banner in the tray's record.
void PaintFittedBanner();
