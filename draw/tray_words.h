#pragma once
// What the tray shows, in words, for screen readers: the tray's name always says what is on it, and
// the end of a roll is announced once. Whoever draws on the tray tells it here, once drawn: the faces
// are read from the tray's record (draw/tray_record.h).

// The banner is on the tray: "3 dice, ready to roll". Takes back the last roll's announcement.
void TellBannerShown();
// LAUNCH has cleared the tray: "Rolling: 0 of 3 shown". Takes back the last roll's announcement.
void TellTrayCleared();
// The reveal step has drawn a face. Until the roll's last face the tray reads
// "Rolling: 2 of 3 shown: 5, 1"; the last one (RevealedCount has reached DiceCount) makes it read
// "Dice: 5, 1, 4", described "Total 10", and announces "Dice: 5, 1, 4. Total 10.".
void TellFaceShown();
