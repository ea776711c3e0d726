#include "app/shell.h"

int main() {
    if (!StartTumblora()) return 1;
    RunEventLoop();
    ShutDownTumblora();
    return 0;
}
