#pragma once
// A test fixture that runs the real program's startup on the offscreen toolkit, answering the real
// prompt, and hands events to the program's own dispatcher as its loop would.
#include <gtest/gtest.h>

#include <string>

#include "app/shell.h"
#include "draw/banner.h"
#include "platform/events.h"
#include "platform/testing/probe.h"
#include "platform/testing/modal_driver.h"
#include "platform/toolkit.h"
#include "state/object_numbers.h"
#include "state/program_state.h"
#include "tray_reading.h"

class ProgramTest : public ::testing::Test {
protected:
    // Starts the program, answering its prompt (and a rejection box, if one comes) with `answer`.
    void Start(const std::string& answer) {
        platform::StartToolkit();  // the answers are queued on the toolkit, before the program starts
        platform::testing::AnswerNextPrompt(answer, platform::testing::PromptExit::OkButton);
        platform::testing::AcknowledgeNextMessageBox();
        ASSERT_TRUE(StartTumblora());
        platform::testing::Pump(50);  // let the window come up and take the focus
        platform::testing::ClearQueuedAnswers();
        platform::testing::TakeSeenModals();
        DropPendingEvents();
    }
    void TearDown() override { ShutDownTumblora(); }

    // Events the toolkit queued by itself (timer ticks, pointer moves) are dropped, so that each test
    // decides exactly which events the program sees.
    static void DropPendingEvents() {
        while (platform::testing::FetchEvent().kind != platform::EventKind::None) {
        }
    }
    // Hands every pending event to the program.
    static void DispatchPending() {
        platform::testing::Pump(20);
        for (platform::Event e = platform::testing::FetchEvent(); e.kind != platform::EventKind::None;
             e = platform::testing::FetchEvent()) {
            DispatchEvent(e);
        }
    }
    // The banner on the tray is the one a fitting that starts at 32 points gives for this tray.
    static void ExpectBannerFittedFrom32() {
        const int size = BannerFontSize;
        const auto shown = tray_reading::TrayPixels();
        BannerFontSize = 32;
        DrawBanner();
        EXPECT_EQ(size, BannerFontSize) << "the fitting did not start at 32 points";
        EXPECT_TRUE(tray_reading::TrayPixels() == shown) << "the banner differs from one fitted from 32 points";
    }
    static void Tick() { DispatchEvent({platform::EventKind::Timer, RevealTimer, MainWindow}); }
    static void Launch() { DispatchEvent({platform::EventKind::Widget, LaunchButton, MainWindow}); }
    // Presses the second button and answers the prompt (and a rejection box, if one comes).
    static void ChangeCount(const std::string& answer) {
        platform::testing::AnswerNextPrompt(answer, platform::testing::PromptExit::OkButton);
        platform::testing::AcknowledgeNextMessageBox();
        DispatchEvent({platform::EventKind::Widget, ChangeCountButton, MainWindow});
        platform::testing::ClearQueuedAnswers();
        DropPendingEvents();
    }
};
