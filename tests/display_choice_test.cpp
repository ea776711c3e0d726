// Which display the program asks the toolkit for, from what the environment names and what answers.
#include <gtest/gtest.h>

#include <string>

#include "platform/toolkit.h"

namespace {

constexpr char kNoDisplay[] = "cannot open a display: no X11 or Wayland display is available (is DISPLAY set?)";

struct Case {
    const char* what;
    platform::DisplaySurvey survey;
    std::string platform;  // asked of the toolkit
    std::string failure;   // empty when the toolkit may start
};

TEST(ChooseDisplay, PrefersX11KeepsTheUsersChoiceAndSaysWhyNothingOpens) {
    const Case cases[] = {
        {"X11 alone", {"", ":0", true, "", false}, "xcb", ""},
        {"XWayland: both answer", {"", ":0", true, "wayland-0", true}, "xcb", ""},
        {"Wayland alone", {"", "", false, "wayland-0", true}, "wayland", ""},
        {"Wayland, and an X11 display that refuses", {"", ":5", false, "wayland-0", true}, "wayland", ""},
        {"nothing named", {"", "", false, "", false}, "", kNoDisplay},
        {"an X11 display that refuses", {"", ":5", false, "", false}, "",
         "cannot open a display: the X11 display \":5\" does not answer"},
        {"neither answers", {"", ":5", false, "wayland-9", false}, "",
         "cannot open a display: the X11 display \":5\" does not answer and the Wayland display "
         "\"wayland-9\" does not answer"},
        // What the user sets is kept: never replaced, only checked when it needs a display.
        {"offscreen needs no display", {"offscreen", "", false, "", false}, "", ""},
        {"wayland asked for beside X11", {"wayland", ":0", true, "wayland-0", true}, "", ""},
        {"a list falls back to its second entry", {"wayland;xcb", ":0", true, "", false}, "", ""},
        {"options after the platform's name", {" xcb:nomitshm ", ":0", true, "", false}, "", ""},
        {"xcb asked for, only Wayland there", {"xcb", "", false, "wayland-0", true}, "",
         "cannot open a display: QT_QPA_PLATFORM is \"xcb\", but DISPLAY is not set"},
        {"a list where nothing answers", {"wayland;xcb", ":5", false, "", false}, "",
         "cannot open a display: QT_QPA_PLATFORM is \"wayland;xcb\", but the X11 display \":5\" does not "
         "answer and WAYLAND_DISPLAY is not set"},
        // The line goes to a terminal: whatever the environment holds, it stays one printable line.
        {"a display name with a line break", {"", ":5\nX", false, "", false}, "",
         "cannot open a display: the X11 display \":5?X\" does not answer"},
    };
    for (const Case& c : cases) {
        const platform::DisplayChoice choice = platform::ChooseDisplay(c.survey);
        EXPECT_EQ(choice.platform, c.platform) << c.what;
        EXPECT_EQ(choice.failure, c.failure) << c.what;
    }
}

}  // namespace
