#pragma once
// Test support: looking at and driving the real widgets behind the object numbers.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/events.h"
#include "platform/geometry.h"

namespace platform::testing {

struct WindowLook {
    std::string title;
    Size inner;
    Size minimum;
    Size maximum;
    bool visible = false;
    bool staysOnTop = false;
    bool hasCloseBox = false;
    bool hasMinimiseBox = false;
    bool hasMaximiseBox = false;
    std::uintptr_t nativeId = 0;
};

std::optional<WindowLook> LookAtWindow(int number);
std::optional<Rect> WidgetGeometry(int number);
std::string WidgetText(int number);
bool WidgetAcceptsFocus(int number);
// What a screen reader reads for a widget: the name and description the program gave it.
struct AccessibleWords {
    std::string name;
    std::string description;
};
AccessibleWords WidgetAccessibleWords(int number);
// How many widgets a window holds as its direct children, shown or hidden.
int ChildWidgetCount(int window);
// The object number of the widget that has the keyboard focus, or 0.
int FocusedWidget();

// Notes every time the window is hidden (false) or shown (true) from now on, until the next call;
// TakeVisibilityChanges hands over what was noted so far, in order, and forgets it.
void WatchVisibility(int window);
std::vector<bool> TakeVisibilityChanges();

void ClickWidget(int number);
// Asks the window to close, as its close box does.
void CloseWindowAsTheUserWould(int number);
// Presses and releases the pointer over a widget, moves over it, and turns the wheel over it.
void PointerActivityOver(int number);
void PressTab(bool withShift);
// One key event straight to a widget, as the window system delivers it: a press or a release,
// marked as a repeat of a held key or not.
enum class Key { Enter, Space };
void SendKey(int number, Key key, bool press, bool markedAsRepeat);
// Lets the toolkit deliver what it has, then takes the next pending event of the program's queue, or
// an event of kind None at once when nothing is pending.
Event FetchEvent();
// Presses and releases Shift where the keyboard focus is: input that changes nothing.
void TouchKeyboard();
// Whether a text field with the focus would blink its caret now.
bool CaretBlinks();
// Delivers what the toolkit has pending, for the given time.
void Pump(int milliseconds);
// Moves a window's top-left corner to (x, y) of the virtual desktop, onto whichever screen is there,
// as a user dragging it would.
void MoveWindow(int number, int x, int y);

}  // namespace platform::testing
