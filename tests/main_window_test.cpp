// Startup, the main window and the event loop's dispatch, on the real widgets.
#include <gtest/gtest.h>

#include <string>

#include "app/shell.h"
#include "support/program_fixture.h"
#include "input/ask_dice_count.h"
#include "platform/drawing.h"
#include "platform/events.h"
#include "platform/testing/looks.h"
#include "platform/testing/probe.h"
#include "platform/testing/modal_driver.h"
#include "platform/toolkit.h"
#include "platform/windows.h"
#include "state/object_numbers.h"
#include "state/program_state.h"

namespace {

using namespace platform::testing;

// The trailing underscore keeps the fixture's name apart from MainWindow, which names the window's
// object number throughout these tests.
class MainWindow_ : public ProgramTest {};

// Each answer goes to Start, and the program is shut down after each one so the next Start begins
// fresh. The expected widths are 128 per slot: "1" and "2" give two slots, while "0", "-4", "9"
// and the empty answer give five. A minimum equal to the maximum means the window cannot be
// resized.
TEST_F(MainWindow_, OpensSizedForTheCountWithItsWidgetsInPlace) {
    const std::pair<const char*, int> answers[] = {{"1", 256}, {"2", 256}, {"3", 384}, {"6", 768}, {"0", 640},
                                                   {"-4", 640}, {"9", 640}, {"", 640}};
    for (const auto& [answer, width] : answers) {
        SCOPED_TRACE(std::string("answer \"") + answer + "\"");
        Start(answer);
        EXPECT_EQ(TrayWidth, width);
        const auto look = LookAtWindow(MainWindow);
        ASSERT_TRUE(look.has_value());
        EXPECT_EQ(look->title, "Tumblora");
        EXPECT_EQ(look->inner, (platform::Size{width, 178}));
        EXPECT_EQ(look->minimum, look->maximum);
        EXPECT_EQ(look->minimum, look->inner);
        EXPECT_TRUE(look->visible);
        EXPECT_TRUE(look->staysOnTop);
        EXPECT_TRUE(look->hasCloseBox);
        EXPECT_FALSE(look->hasMinimiseBox);
        EXPECT_FALSE(look->hasMaximiseBox);
        EXPECT_EQ(WidgetGeometry(TrayCanvas), (platform::Rect{0, 0, width, 128}));
        EXPECT_EQ(WidgetGeometry(LaunchButton), (platform::Rect{0, 129, width, 25}));
        EXPECT_EQ(WidgetGeometry(ChangeCountButton), (platform::Rect{0, 155, width, 25}));
        EXPECT_EQ(WidgetText(LaunchButton), "LAUNCH");
        EXPECT_EQ(WidgetText(ChangeCountButton), "CHANGE NUMBER OF DICES");
        EXPECT_EQ(platform::testing::CanvasPictureSize(TrayCanvas), (platform::Size{width, 128}));
        ExpectBannerFittedFrom32();
        EXPECT_EQ(TimerPeriodMs(RevealTimer), 300) << "a face every 300 ms";
        ShutDownTumblora();
    }
}

// Which button takes the focus first is not fixed, so the test learns it from the first Tab. It
// then checks that Tab only alternates between the two buttons, in either direction, and that
// clicking the tray leaves the focus where it was.
TEST_F(MainWindow_, TabMovesTheFocusBetweenTheButtonsOnly) {
    Start("4");
    EXPECT_FALSE(WidgetAcceptsFocus(TrayCanvas));
    EXPECT_TRUE(WidgetAcceptsFocus(LaunchButton));
    EXPECT_TRUE(WidgetAcceptsFocus(ChangeCountButton));
    PressTab(false);
    const int first = FocusedWidget();
    ASSERT_TRUE(first == LaunchButton || first == ChangeCountButton) << first;
    const int second = first == LaunchButton ? ChangeCountButton : LaunchButton;
    for (int i = 0; i < 3; ++i) {
        PressTab(false);
        EXPECT_EQ(FocusedWidget(), second);
        PressTab(false);
        EXPECT_EQ(FocusedWidget(), first);
    }
    PressTab(true);
    EXPECT_EQ(FocusedWidget(), second);
    PressTab(true);
    EXPECT_EQ(FocusedWidget(), first);
    ClickWidget(TrayCanvas);
    EXPECT_EQ(FocusedWidget(), first) << "the tray never takes the focus";
}

// Pointer activity over the tray must start no roll, reveal nothing, request no quit, leave the
// dice count alone, open no prompt, and leave the tray's pixels unchanged.
TEST_F(MainWindow_, PointerActivityOverTheTrayChangesNothing) {
    Start("5");
    DispatchPending();
    const auto pixel = platform::testing::CanvasPixel(TrayCanvas, 100, 60);
    PointerActivityOver(TrayCanvas);
    DispatchPending();
    EXPECT_EQ(platform::testing::CanvasPixel(TrayCanvas, 100, 60), pixel);
    EXPECT_EQ(Rolling, 0);
    EXPECT_EQ(RevealedCount, 0);
    EXPECT_EQ(QuitRequested, 0);
    EXPECT_EQ(DiceCount, 5);
    EXPECT_EQ(TakeSeenModals().size(), 0u);
}

// The program's queued events are drained before the click. Timer events are then skipped, because
// the reveal timer can fire before the click arrives.
TEST_F(MainWindow_, AClickPostsTheButtonsNumber) {
    Start("2");
    Pump(10);
    while (platform::testing::FetchEvent().kind != platform::EventKind::None) {
    }
    ClickWidget(LaunchButton);
    platform::Event event = platform::testing::FetchEvent();
    while (event.kind == platform::EventKind::Timer) event = platform::testing::FetchEvent();
    EXPECT_EQ(event.kind, platform::EventKind::Widget);
    EXPECT_EQ(platform::EventWidgetNumber(event), LaunchButton);
}

// A held key sends either pairs of release and press marked as repeats, or (where the server is
// asked to) presses alone until the one real release. Either way the button is pressed once.
TEST_F(MainWindow_, AHeldKeyPressesTheButtonOnce) {
    Start("2");
    for (const Key key : {Key::Enter, Key::Space}) {
        for (const bool pairs : {true, false}) {
            SCOPED_TRACE(std::string(key == Key::Enter ? "Enter" : "Space") + (pairs ? ", repeat pairs" : ", presses alone"));
            // Pending events are dispatched first, so count only sees what these keys post. count
            // drains the queue after every key event, which catches a launch from any one of them;
            // only one may post.
            DispatchPending();
            int launches = 0;
            const auto count = [&] {
                for (platform::Event e = platform::testing::FetchEvent(); e.kind != platform::EventKind::None;
                     e = platform::testing::FetchEvent()) {
                    if (platform::EventWidgetNumber(e) == LaunchButton) ++launches;
                }
            };
            SendKey(LaunchButton, key, true, false);
            count();
            for (int repeat = 0; repeat < 5; ++repeat) {
                if (pairs) SendKey(LaunchButton, key, false, true);
                count();
                SendKey(LaunchButton, key, true, pairs);
                count();
            }
            SendKey(LaunchButton, key, false, false);
            count();
            EXPECT_EQ(launches, 1);
        }
    }
}

// A tick is queued ahead of the close request, so the loop must handle the tick and still stop at
// the close.
TEST_F(MainWindow_, ACloseRequestEndsTheLoopAndLeavesTheWindowUntilShutdown) {
    Start("3");
    platform::PostEvent({platform::EventKind::Timer, RevealTimer, MainWindow});
    platform::PostEvent({platform::EventKind::Close, MainWindow, MainWindow});
    RunEventLoop();  // returns only because the close request was handled
    EXPECT_EQ(QuitRequested, 1);
    EXPECT_TRUE(platform::testing::WindowExists(MainWindow));
    ShutDownTumblora();
    EXPECT_FALSE(platform::testing::WindowExists(MainWindow));
}

// A close made through the window manager must take the same route as a posted close: it sets
// QuitRequested and leaves the window in place.
TEST_F(MainWindow_, TheWindowManagersCloseBecomesACloseRequest) {
    Start("3");
    DispatchPending();
    CloseWindowAsTheUserWould(MainWindow);
    DispatchPending();
    EXPECT_EQ(QuitRequested, 1);
    EXPECT_TRUE(LookAtWindow(MainWindow)->visible) << "the window stays until shutdown";
}

}  // namespace

namespace {

// The callback runs while the prompt is open: it records how the window looks and clicks both
// buttons. During the prompt the window is the same native window, still visible, but no longer
// kept on top; once the prompt closes, it is on top again, and the drained queue must hold no
// widget event.
TEST_F(MainWindow_, APromptOwnedByTheWindowSuspendsItWithoutReplacingIt) {
    Start("3");
    DispatchPending();
    const auto before = LookAtWindow(MainWindow);
    std::optional<WindowLook> during;
    AnswerNextPrompt("4", PromptExit::OkButton, [&] {
        during = LookAtWindow(MainWindow);
        ClickWidget(LaunchButton);  // the window takes no input while the prompt is open
        ClickWidget(ChangeCountButton);
    });
    EXPECT_EQ(AskDiceCount(), 4);
    ASSERT_TRUE(during.has_value());
    EXPECT_FALSE(during->staysOnTop);
    EXPECT_TRUE(during->visible);
    EXPECT_EQ(during->nativeId, before->nativeId);
    const auto after = LookAtWindow(MainWindow);
    EXPECT_TRUE(after->staysOnTop);
    EXPECT_TRUE(after->visible);
    EXPECT_EQ(after->nativeId, before->nativeId);
    for (platform::Event e = platform::testing::FetchEvent(); e.kind != platform::EventKind::None; e = platform::testing::FetchEvent()) {
        EXPECT_NE(e.kind, platform::EventKind::Widget) << "a click reached the window behind the prompt";
    }
}

}  // namespace
