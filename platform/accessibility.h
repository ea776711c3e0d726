#pragma once
// What assistive technology (a screen reader) is told about the program's windows and widgets, each
// addressed by its object number. While none listens, nothing here draws, maps or sends anything.
#include <string_view>

namespace platform {

// Gives the program's own widget kinds the roles a screen reader understands: a top-level window
// is a frame, a canvas is an image. Done once, when the toolkit starts.
void InstallAccessibleRoles();

// The words a screen reader reads for a widget or window: its name, and a longer description.
// Repeating the words it already has sends nothing.
void DescribeWidget(int number, std::string_view name, std::string_view description);

// True while some assistive technology listens (a screen reader on the accessibility bus).
bool AssistiveTechnologyListens();

// Speaks `text` once through a listening screen reader, as a notification from the window; while
// none listens, nothing is made or sent.
void Announce(int window, std::string_view text);
// Takes the window's last announcement back, so no screen reader finds it later as current.
void WithdrawAnnouncement(int window);

}  // namespace platform
