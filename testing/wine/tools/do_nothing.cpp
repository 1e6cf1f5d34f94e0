// do-nothing.exe: a windowed program that ends at once with 0. It measures
// what starting any program under wine costs, and warms the wine server up.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return 0; }
