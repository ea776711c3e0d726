#include "app/roll.h"

#include "app/tray_layout.h"
#include "chance/clock_seed.h"
#include "chance/face_draw.h"
#include "draw/faces.h"
#include "draw/tray.h"
#include "draw/tray_record.h"
#include "draw/tray_words.h"
#include "media/media.h"
#include "platform/drawing.h"
#include "state/object_numbers.h"
#include "state/program_state.h"

void LaunchDice() {
    SeedFaceGenerator(ClockSeed());
    platform::OpenDrawing(TrayCanvas);
    DarkenTray();
    platform::CloseDrawing();
    RecordDarkTray();
    TellTrayCleared();
    PlayRollSound();
    // A LAUNCH during a roll keeps the counters: the reveal goes on in the next slot.
    Rolling = 1;
}

void RevealStep() {
    RevealedCount = RevealedCount + 1;
    platform::OpenDrawing(TrayCanvas);
    const int value = DrawFaceValue();
    DrawFace(value, RevealX);
    TellFaceShown();
    RevealX = RevealX + kFaceSide;
    platform::CloseDrawing();
    if (RevealedCount == DiceCount) {
        RevealX = 0;
        RevealedCount = 0;
        Rolling = 0;
    }
}
