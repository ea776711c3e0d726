#pragma once
// A roll: LAUNCH clears the tray and starts it; each timer tick then reveals one face, left to right.

// Reseeds the face generator from the clock, clears the tray, plays the roll sound, starts revealing.
void LaunchDice();
// Reveals the next face; after DiceCount faces the roll is over and its counters return to 0.
void RevealStep();
