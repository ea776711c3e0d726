#include "app/count_change.h"
#include "app/pixel_ratio.h"
#include "app/roll.h"
#include "app/shell.h"
#include "platform/windows.h"
#include "state/object_numbers.h"
#include "state/program_state.h"

void DispatchEvent(const platform::Event& event) {
    switch (event.kind) {
        case platform::EventKind::Timer:
            if (Rolling == 1) RevealStep();
            break;
        case platform::EventKind::Widget:
            switch (platform::EventWidgetNumber(event)) {
                case LaunchButton:
                    LaunchDice();
                    break;
                case ChangeCountButton:
                    ChangeDiceCount();
                    break;
                default:  // pointer activity over the tray, among others: nothing to do
                    break;
            }
            break;
        case platform::EventKind::Close:
            QuitRequested = 1;
            break;
        case platform::EventKind::Redraw:
            FollowTrayPixelRatio();
            break;
        case platform::EventKind::None:
            break;
    }
}

void RunEventLoop() {
    // One event per pass, each handled to its end before the next is fetched; while nothing is
    // pending the wait sleeps, so an open window costs no CPU. Between rolls the reveal timer's ticks
    // would do nothing, so it sleeps and the process sleeps with it until input comes; it keeps its
    // schedule, so a roll's first face lands on the tick it would have had anyway.
    while (QuitRequested != 1) {
        platform::SetWindowTimerAwake(RevealTimer, Rolling == 1);
        DispatchEvent(platform::WaitEvent());
    }
}
