#pragma once
// The second button: asks for the count again and refits the window, its widgets and the banner.
void ChangeDiceCount();
