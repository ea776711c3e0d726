// xwatch: watches an X display from outside a program, for the benchmarks: when a window becomes
// viewable, and when pixels on the screen change after a click. Clicks and keys go through XTest, so
// they arrive as a user's would, and the moment the server has them is known to a fraction of a
// millisecond. Every time printed is CLOCK_MONOTONIC in seconds, the clock Python's
// time.monotonic() reads, so the caller can set them beside its own.
//
//   xwatch map TITLE [TIMEOUT_S]
//       prints "ready", then waits for a viewable window named TITLE and prints "mapped T".
//   xwatch key KEYSYM TITLE [TIMEOUT_S]
//       presses KEYSYM ("key T" once the server has the press), then waits as map does.
//   xwatch roll CLICK_X CLICK_Y ROW_Y X0 STEP SLOTS DARK [FILE] [TIMEOUT_S]
//       prints "before K RRGGBB" for each slot's pixel (X0 + K*STEP, ROW_Y), clicks at
//       (CLICK_X, CLICK_Y) ("click T" once the server has the release), then follows the pixels:
//       "dark K T S" when slot K first shows the colour DARK (hex RRGGBB), "face K T S" when it
//       next shows anything else. With FILE (not "-"), also "size BYTES T" at the click and
//       whenever FILE's size changes. It sleeps between events: the server's damage reports for
//       the screen wake it, and only drawing that touches the row makes it read the row back. T is
//       when the report of the drawing reached it (or, if more drawing on the row was reported while
//       it read the row, when the row came back); S is the server's own time in that report, to the
//       millisecond (the server's clock is CLOCK_MONOTONIC too), so T - S is the watcher's lag.
//       Ends once every slot has shown a face again, or at the timeout (exit status 2).
//   xwatch stall SECONDS
//       spins for SECONDS and prints "stall MS": the longest the machine kept it from running, the
//       floor under every time above (a virtual machine's processor can be away for a while).
//   xwatch ticks COUNT PERIOD_MS
//       sleeps to COUNT ticks PERIOD_MS apart, each reckoned from the first (as a drift-free timer
//       does), and prints "late MS": the latest it woke after a tick. An idle processor of a
//       virtual machine can take a while to come back; a face drawn on a tick waits for that too.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <errno.h>
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static double Now(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

static void Pause(long microseconds) {
    struct timespec ts = {0, microseconds * 1000L};
    nanosleep(&ts, NULL);
}

static int SpinStall(double seconds) {
    const double end = Now() + seconds;
    double previous = Now(), stall = 0;
    while (previous < end) {
        const double now = Now();
        if (now - previous > stall) stall = now - previous;
        previous = now;
    }
    printf("stall %.3f\n", stall * 1000);
    return 0;
}

static int SleepTicks(int count, double periodMs) {
    if (count < 1 || periodMs <= 0) return 1;
    struct timespec tick;
    clock_gettime(CLOCK_MONOTONIC, &tick);
    const double first = (double)tick.tv_sec + (double)tick.tv_nsec * 1e-9;
    double late = 0;
    for (int k = 1; k <= count; ++k) {
        const double due = first + k * periodMs / 1000;
        tick.tv_sec = (time_t)due;
        tick.tv_nsec = (long)((due - (double)tick.tv_sec) * 1e9);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &tick, NULL) == EINTR) {
        }
        const double woke = Now();
        if (woke - due > late) late = woke - due;
    }
    printf("late %.3f\n", late * 1000);
    return 0;
}

static int IgnoreXError(Display* display, XErrorEvent* error) {
    (void)display;
    (void)error;  // windows come and go while we look at them
    return 0;
}

// Whether the window's title (the UTF-8 _NET_WM_NAME, else WM_NAME) is exactly `title`.
static int TitleIs(Display* display, Window window, const char* title) {
    static Atom netName = None;
    if (netName == None) netName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom names[2] = {netName, XA_WM_NAME};
    for (int i = 0; i < 2; ++i) {
        Atom type;
        int format;
        unsigned long items, after;
        unsigned char* data = NULL;
        if (XGetWindowProperty(display, window, names[i], 0, 256, False, AnyPropertyType, &type, &format, &items,
                               &after, &data) != Success || data == NULL)
            continue;
        const int same = format == 8 && items == strlen(title) && memcmp(data, title, items) == 0;
        XFree(data);
        if (same) return 1;
    }
    return 0;
}

// A viewable window named `title` at most `depth` levels below `parent` (a window manager's frame
// holds the program's window a level or two down).
static int FindViewable(Display* display, Window parent, const char* title, int depth) {
    Window root, up, *children = NULL;
    unsigned int count = 0;
    if (!XQueryTree(display, parent, &root, &up, &children, &count)) return 0;
    int found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable)
            continue;
        found = TitleIs(display, children[i], title) ||
                (depth > 1 && FindViewable(display, children[i], title, depth - 1));
    }
    if (children) XFree(children);
    return found;
}

// Waits for the window: looks again after every structure change on the screen, and every
// millisecond in case a change came in a way that sends us nothing.
static int WaitMapped(Display* display, const char* title, double timeout) {
    const double deadline = Now() + timeout;
    struct pollfd fd = {ConnectionNumber(display), POLLIN, 0};
    while (Now() < deadline) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
        }
        if (FindViewable(display, DefaultRootWindow(display), title, 4)) {
            printf("mapped %.6f\n", Now());
            return 0;
        }
        poll(&fd, 1, 1);
    }
    fprintf(stderr, "xwatch: no window %s\n", title);
    return 2;
}

static unsigned long PixelAt(XImage* row, int x) { return XGetPixel(row, x, 0) & 0xFFFFFFUL; }

// The screen's row from x0, `width` pixels wide, on line y: what a watched drawing must touch.
typedef struct {
    int x0, y, width;
} Span;

// Takes every event Xlib already holds, without reading the connection; says whether any of them
// reported drawing on the span, and sets `when` to the server's time in the last that did.
static int TakeDamage(Display* display, int damageNotify, Span span, Time* when) {
    int touched = 0;
    while (QLength(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != damageNotify) continue;
        const XDamageNotifyEvent* report = (XDamageNotifyEvent*)&event;
        const XRectangle area = report->area;
        if (area.y <= span.y && span.y < area.y + area.height && area.x < span.x0 + span.width &&
            span.x0 < area.x + area.width) {
            touched = 1;
            *when = report->timestamp;
        }
    }
    return touched;
}

// The server's time `t` (milliseconds of CLOCK_MONOTONIC, wrapping at 32 bits) in seconds, taken
// as the nearest such time to `near`.
static double ServerSeconds(Time t, double near) {
    const long long nearMs = (long long)(near * 1000);
    const int32_t behind = (int32_t)((uint32_t)nearMs - (uint32_t)t);
    return (double)(nearMs - behind) / 1000;
}

// Prints the file's size with time `at` if it is not `*size` any more.
static void NoteSize(const char* file, long long* size, double at) {
    struct stat info;
    if (stat(file, &info) == 0 && (long long)info.st_size != *size) {
        *size = (long long)info.st_size;
        printf("size %lld %.6f\n", *size, at);
    }
}

static int WatchRoll(Display* display, int argc, char** argv) {
    if (argc < 9) return 1;
    const int clickX = atoi(argv[2]), clickY = atoi(argv[3]), rowY = atoi(argv[4]);
    const int x0 = atoi(argv[5]), step = atoi(argv[6]), slots = atoi(argv[7]);
    const unsigned long dark = strtoul(argv[8], NULL, 16);
    const char* file = argc > 9 && strcmp(argv[9], "-") != 0 ? argv[9] : NULL;
    const double timeout = argc > 10 ? atof(argv[10]) : 5.0;
    if (slots < 1 || slots > 16 || step < 1) return 1;
    const Window root = DefaultRootWindow(display);
    const Span span = {x0, rowY, (slots - 1) * step + 1};

    // Damage on the root window covers drawing in every window on it, the program's included: one
    // report per drawing request, with the rectangle it touched.
    int damageNotify, damageError, major = 1, minor = 1;
    if (!XDamageQueryExtension(display, &damageNotify, &damageError) ||
        !XDamageQueryVersion(display, &major, &minor)) {
        fprintf(stderr, "xwatch: the X server has no DAMAGE extension\n");
        return 1;
    }
    damageNotify += XDamageNotify;
    XDamageCreate(display, root, XDamageReportRawRectangles);

    // The file is watched before its size is first read, so that no write goes unreported.
    int changes = -1;
    long long size = -1;
    if (file != NULL) {
        changes = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (changes < 0 || inotify_add_watch(changes, file, IN_MODIFY) < 0) {
            fprintf(stderr, "xwatch: cannot watch %s: %s\n", file, strerror(errno));
            return 1;
        }
        struct stat info;
        if (stat(file, &info) == 0) size = (long long)info.st_size;
    }

    XImage* row = XGetImage(display, root, span.x0, span.y, (unsigned)span.width, 1, AllPlanes, ZPixmap);
    if (row == NULL) return 1;
    for (int k = 0; k < slots; ++k) printf("before %d %06lx\n", k, PixelAt(row, k * step));
    XDestroyImage(row);

    XTestFakeMotionEvent(display, DefaultScreen(display), clickX, clickY, CurrentTime);
    XSync(display, False);
    Pause(2000);  // the program sees the pointer arrive before the button goes down
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
    const double clicked = Now();
    printf("click %.6f\n", clicked);
    if (file != NULL) printf("size %lld %.6f\n", size, clicked);

    struct pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {changes, POLLIN, 0}};
    int state[16] = {0};  // 0: waiting for dark, 1: waiting for a face, 2: done
    int done = 0;
    // When the events Xlib holds had reached us at the latest: those queued by now came in before
    // the click was through.
    double received = clicked;
    Time drawn = CurrentTime;
    int touched = TakeDamage(display, damageNotify, span, &drawn);
    while (done < slots) {
        while (!touched) {
            const double left = clicked + timeout - Now();
            if (left <= 0) return 2;
            if (poll(fds, file != NULL ? 2 : 1, (int)(left * 1000) + 1) < 0) {
                if (errno == EINTR) continue;
                return 1;
            }
            received = Now();
            if (file != NULL && (fds[1].revents & POLLIN)) {
                char events[4096];
                while (read(changes, events, sizeof events) > 0) {
                }
                NoteSize(file, &size, received);
            }
            if (fds[0].revents) XEventsQueued(display, QueuedAfterReading);
            touched = TakeDamage(display, damageNotify, span, &drawn);
        }
        row = XGetImage(display, root, span.x0, span.y, (unsigned)span.width, 1, AllPlanes, ZPixmap);
        const double shown = Now();
        if (row == NULL) return 1;
        // Drawing on the row reported while we waited for it may be in the picture already, so a
        // change seen in it is timed no earlier than the picture; the row is read again for them.
        touched = TakeDamage(display, damageNotify, span, &drawn);
        const double at = touched ? shown : received, server = ServerSeconds(drawn, at);
        for (int k = 0; k < slots; ++k) {
            const int isDark = PixelAt(row, k * step) == dark;
            if (state[k] == 0 && isDark) {
                printf("dark %d %.6f %.3f\n", k, at, server);
                state[k] = 1;
            } else if (state[k] == 1 && !isDark) {
                printf("face %d %.6f %.3f\n", k, at, server);
                state[k] = 2;
                ++done;
            }
        }
        XDestroyImage(row);
        received = shown;
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: xwatch map TITLE | key KEYSYM TITLE | roll CLICK_X CLICK_Y ROW_Y X0 STEP SLOTS DARK "
                        "| stall SECONDS | ticks COUNT PERIOD_MS\n");
        return 1;
    }
    if (strcmp(argv[1], "stall") == 0) return SpinStall(atof(argv[2]));
    if (strcmp(argv[1], "ticks") == 0) return argc > 3 ? SleepTicks(atoi(argv[2]), atof(argv[3])) : 1;
    Display* display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "xwatch: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(IgnoreXError);
    setvbuf(stdout, NULL, _IOLBF, 0);
    int status = 1;
    if (strcmp(argv[1], "map") == 0) {
        XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
        XSync(display, False);
        printf("ready\n");
        status = WaitMapped(display, argv[2], argc > 3 ? atof(argv[3]) : 20.0);
    } else if (strcmp(argv[1], "key") == 0 && argc >= 4) {
        const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(argv[2]));
        XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XSync(display, False);
        printf("key %.6f\n", Now());
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        XSync(display, False);
        status = WaitMapped(display, argv[3], argc > 4 ? atof(argv[4]) : 20.0);
    } else if (strcmp(argv[1], "roll") == 0) {
        status = WatchRoll(display, argc, argv);
    }
    XCloseDisplay(display);
    return status;
}
