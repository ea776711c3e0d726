// The second button: the count asked again, the window and its widgets refitted, the banner redrawn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program_fixture.h"
#include "support/tray_reading.h"
#include "platform/drawing.h"
#include "platform/testing/looks.h"
#include "platform/windows.h"
#include "state/program_state.h"

namespace {

using namespace platform::testing;
using tray_reading::kDark;
using tray_reading::TrayShows;

// Each test starts the program with Start and drives it through Launch, Tick and ChangeCount;
// ExpectFittedTo holds the layout that every change of count must leave behind.
class CountChange : public ProgramTest {
protected:
    // The inner height stays 178 at any width. The canvas takes rows from 0, the launch button
    // from 129 and the change-count button from 155, each the full width with a one-pixel gap
    // between them. A minimum equal to the maximum is how a fixed size shows.
    void ExpectFittedTo(int width) {
        EXPECT_EQ(TrayWidth, width);
        const auto look = LookAtWindow(MainWindow);
        ASSERT_TRUE(look.has_value());
        EXPECT_EQ(look->inner, (platform::Size{width, 178}));
        EXPECT_EQ(look->minimum, look->maximum) << "still not resizable";
        EXPECT_TRUE(look->visible);
        EXPECT_TRUE(look->staysOnTop);
        EXPECT_EQ(WidgetGeometry(TrayCanvas), (platform::Rect{0, 0, width, 128}));
        EXPECT_EQ(WidgetGeometry(LaunchButton), (platform::Rect{0, 129, width, 25}));
        EXPECT_EQ(WidgetGeometry(ChangeCountButton), (platform::Rect{0, 155, width, 25}));
        EXPECT_EQ(platform::testing::CanvasPictureSize(TrayCanvas), (platform::Size{width, 128}));
        EXPECT_TRUE(tray_reading::ShowsBanner());
    }
};

// The width is 128 pixels a die, but never less than 256: one die and two dice both give 256, and
// five give 640.
struct Row {
    const char* typed;
    int dice;
    int width;
    const char* box;  // the rejection box that comes up, or nullptr
};

// The rows run in order on one program, so each starts from the count the row before it left.
// Answers the prompt accepts outside 1 to 6, such as "17" or "-3", end as five dice with no box.
// "a3" and "256" both read as 0 and give six dice.
TEST_F(CountChange, EveryAnswerRefitsTheWindow) {
    const Row rows[] = {
        {"a3", 6, 768, nullptr},  // accepted, reads as 0: six dice here, unlike at startup
        {"0", 5, 640, "Error"},
        {"1", 1, 256, nullptr},   {"2", 2, 256, nullptr}, {"3", 3, 384, nullptr}, {"4", 4, 512, nullptr},
        {"5", 5, 640, nullptr},   {"6", 6, 768, nullptr}, {"17", 5, 640, nullptr}, {"-3", 5, 640, nullptr},
        {"256", 6, 768, nullptr},  // low 8 bits give 0
        {"9", 5, 640, "Error"},   {"", 5, 640, "Erreur"},
    };
    Start("2");
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string("typed \"") + row.typed + "\"");
        // Drops the modals seen so far, so that `seen` holds only this row's prompt and its box.
        TakeSeenModals();
        WatchVisibility(MainWindow);
        ChangeCount(row.typed);
        EXPECT_EQ(TakeVisibilityChanges(), (std::vector<bool>{false, true})) << "hidden once, then shown again";
        const std::vector<ModalSeen> seen = TakeSeenModals();
        // The count prompt always comes first; a second modal appears only for a rejected answer.
        ASSERT_GE(seen.size(), 1u);
        EXPECT_TRUE(seen[0].isPrompt);
        if (row.box == nullptr) {
            EXPECT_EQ(seen.size(), 1u);
        } else {
            ASSERT_EQ(seen.size(), 2u);
            EXPECT_EQ(seen[1].title, row.box);
        }
        EXPECT_EQ(DiceCount, row.dice);
        ExpectFittedTo(row.width);
        ExpectBannerFittedFrom32();
    }
}

// After three ticks the three faces cover the banner; asking for the same count again brings the
// banner back without making a new native window.
TEST_F(CountChange, TheSameCountAgainPutsTheBannerOverTheFaces) {
    Start("3");
    Launch();
    for (int i = 0; i < 3; ++i) Tick();
    ASSERT_FALSE(tray_reading::ShowsBanner());
    const auto before = LookAtWindow(MainWindow);
    ChangeCount("3");
    ExpectFittedTo(384);
    EXPECT_EQ(LookAtWindow(MainWindow)->nativeId, before->nativeId) << "the same window, shown again";
}

// Two ticks reveal two faces, so RevealX is 2 × 128 = 256. Raising the count to 5 keeps the roll
// going: one more tick draws slot 2, and two further ticks reach five faces, which clears Rolling,
// RevealedCount and RevealX.
TEST_F(CountChange, ARollGoesOnWhenTheNewCountIsAboveWhatItRevealed) {
    Start("3");
    Launch();
    Tick();
    Tick();
    ChangeCount("5");
    EXPECT_EQ(Rolling, 1);
    EXPECT_EQ(RevealedCount, 2);
    EXPECT_EQ(RevealX, 256);
    Tick();
    std::vector<int> shown = TrayShows();
    EXPECT_GE(shown[2], 1);
    EXPECT_LE(shown[2], 6);
    EXPECT_EQ(shown[3], tray_reading::kOther) << "the banner still shows beyond the new face";
    Tick();
    Tick();
    EXPECT_EQ(Rolling, 0) << "ends when the revealed count reaches the new count";
    EXPECT_EQ(RevealedCount, 0);
    EXPECT_EQ(RevealX, 0);
    shown = TrayShows();
    for (int slot = 2; slot < 5; ++slot) EXPECT_GE(shown[slot], 1) << slot;
}

// Drains the whole queue and counts only timer events; every other queued event is discarded along
// with them.
int PendingTicks() {
    int ticks = 0;
    for (platform::Event e = platform::testing::FetchEvent(); e.kind != platform::EventKind::None; e = platform::testing::FetchEvent()) {
        ticks += e.kind == platform::EventKind::Timer;
    }
    return ticks;
}

// The real reveal timer: asleep between rolls it brings nothing; awake, its ticks go on under the
// count prompt, and those that fall while the prompt holds the roll wait as one.
TEST_F(CountChange, TheTimerSleepsAtRestAndItsTicksUnderThePromptWaitAsOne) {
    Start("3");
    platform::SetWindowTimerAwake(RevealTimer, false);  // as the loop leaves it at rest
    Pump(700);  // two periods and more
    EXPECT_EQ(PendingTicks(), 0) << "a sleeping timer ticked";
    Launch();
    platform::SetWindowTimerAwake(RevealTimer, Rolling == 1);  // as the loop sets it after LAUNCH
    AnswerNextPrompt("5", PromptExit::OkButton, [] { Pump(700); });  // two ticks and more
    DispatchEvent({platform::EventKind::Widget, ChangeCountButton, MainWindow});
    // Several periods passed while the prompt was open, yet only one timer event is waiting
    // afterwards.
    EXPECT_EQ(PendingTicks(), 1);
}

// With three of six faces revealed, a new count of 2 or 3 stops the roll at once and later ticks
// leave the banner untouched. ShutDownTumblora lets the next pass call Start on a fresh program.
TEST_F(CountChange, ARollEndsWhenTheNewCountIsNotAboveWhatItRevealed) {
    for (const char* typed : {"2", "3"}) {
        SCOPED_TRACE(typed);
        Start("6");
        Launch();
        for (int i = 0; i < 3; ++i) Tick();
        ChangeCount(typed);
        EXPECT_EQ(Rolling, 0);
        EXPECT_EQ(RevealedCount, 0);
        EXPECT_EQ(RevealX, 0);
        const std::vector<int> banner = TrayShows();
        for (int i = 0; i < 4; ++i) Tick();
        EXPECT_EQ(TrayShows(), banner) << "no face is drawn beyond the tray or over the banner";
        EXPECT_TRUE(tray_reading::ShowsBanner());
        ShutDownTumblora();
    }
}

// While the prompt is open the window stays visible but loses staysOnTop. A click on the launch
// button during the prompt leaves no widget event in the queue once the prompt has closed.
TEST_F(CountChange, ThePromptIsOwnedByTheWindowWhichTakesNoInputMeanwhile) {
    Start("4");
    std::optional<WindowLook> during;
    AnswerNextPrompt("2", PromptExit::OkButton, [&] {
        during = LookAtWindow(MainWindow);
        ClickWidget(LaunchButton);
    });
    DispatchEvent({platform::EventKind::Widget, ChangeCountButton, MainWindow});
    ASSERT_TRUE(during.has_value());
    EXPECT_FALSE(during->staysOnTop);
    EXPECT_TRUE(during->visible);
    for (platform::Event e = platform::testing::FetchEvent(); e.kind != platform::EventKind::None; e = platform::testing::FetchEvent()) {
        EXPECT_NE(e.kind, platform::EventKind::Widget);
    }
    ExpectFittedTo(256);
}

}  // namespace
