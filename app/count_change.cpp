#include "app/count_change.h"

#include "app/tray_layout.h"
#include "draw/banner.h"
#include "input/ask_dice_count.h"
#include "platform/windows.h"
#include "state/object_numbers.h"
#include "state/program_state.h"

namespace {

// A roll can only go on while more dice remain to reveal than it has revealed already; otherwise it
// would never reach its count and would draw past the tray's edge for ever.
void EndRollIfTheCountLeftItBehind() {
    if (Rolling == 1 && DiceCount <= RevealedCount) {
        Rolling = 0;
        RevealedCount = 0;
        RevealX = 0;
    }
}

}  // namespace

void ChangeDiceCount() {
    const int answer = AskDiceCount();
    BannerFontSize = kBannerStartSize;
    const TrayChoice choice = ChangedTrayChoice(answer);
    DiceCount = choice.diceCount;
    TrayWidth = choice.trayWidth;
    EndRollIfTheCountLeftItBehind();

    platform::HideWindow(MainWindow);
    platform::ResizeWindowInnerWidth(MainWindow, TrayWidth);
    platform::ResizeWidget(TrayCanvas, TrayCanvasRect(TrayWidth));
    platform::ResizeWidget(LaunchButton, LaunchButtonRect(TrayWidth));
    platform::ResizeWidget(ChangeCountButton, ChangeCountButtonRect(TrayWidth));
    DrawBanner();
    platform::ShowWindow(MainWindow);
    platform::FocusWidget(LaunchButton);
}
