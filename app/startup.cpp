#include <cstdio>
#include <string>

#include "app/pixel_ratio.h"
#include "app/shell.h"
#include "app/tray_layout.h"
#include "draw/banner.h"
#include "draw/faces.h"
#include "input/ask_dice_count.h"
#include "media/embedded_assets.h"
#include "media/media.h"
#include "platform/accessibility.h"
#include "platform/audio.h"
#include "platform/toolkit.h"
#include "platform/windows.h"
#include "state/object_numbers.h"
#include "state/program_state.h"

namespace {

constexpr int kRevealPeriodMs = 300;

void OpenMainWindow() {
    // Opened on top already: asked for after mapping, staying on top would cost a re-created window.
    platform::OpenWindow(MainWindow, TrayWidth, kWindowInnerHeight, "Tumblora");
    platform::CreateCanvas(TrayCanvas, MainWindow, TrayCanvasRect(TrayWidth));
    platform::CreateButton(LaunchButton, MainWindow, LaunchButtonRect(TrayWidth), "LAUNCH");
    platform::CreateButton(ChangeCountButton, MainWindow, ChangeCountButtonRect(TrayWidth),
                           "CHANGE NUMBER OF DICES");
    // Space or Enter rolls as soon as the window is up.
    platform::FocusWidget(LaunchButton);
}

}  // namespace

bool StartTumblora() {
    ResetProgramState();
    // The audio library reads its settings before the toolkit starts its threads; the output itself
    // still opens in its place below.
    platform::PrepareAudioLibrary();
    const std::string failure = platform::StartToolkit();
    if (!failure.empty()) {
        std::fprintf(stderr, "tumblora: %s\n", failure.c_str());
        return false;
    }
    platform::InstallAccessibleRoles();
    for (std::size_t i = 0; i < ApplicationIconPngCount; ++i) {
        platform::AddApplicationIconSize(ApplicationIconPngs[i].data, ApplicationIconPngs[i].size);
    }
    BannerFontSize = kBannerStartSize;
    LoadBannerFont();
    PrepareRollSound();
    DecodeFaceSheet();

    const TrayChoice choice = StartupTrayChoice(AskDiceCount());
    DiceCount = choice.diceCount;
    TrayWidth = choice.trayWidth;
    OpenMainWindow();
    SliceFaceSheet();
    MatchFacesToTray();
    DrawBanner();

    platform::StartWindowTimer(RevealTimer, MainWindow, kRevealPeriodMs);
    return true;
}
