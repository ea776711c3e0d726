#pragma once
// What the process needs settled before it writes a line or opens a connection.

namespace platform {

// A reader that went away (a dropped ssh -X link takes standard error with it) turns a write into an
// error instead of ending the process by SIGPIPE; and a standard descriptor closed by the parent is
// opened on /dev/null, so no connection the program opens later lands on it and receives what is
// meant for standard output or error. Call first thing in main.
void SettleProcess();

}  // namespace platform
