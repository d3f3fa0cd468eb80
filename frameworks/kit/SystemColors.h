#pragma once
// The desktop's palette: kit posts SystemColorsDidChangeNotification on the
// default centre, with the application as object, whenever the desktop's
// colours change (a new theme, light or dark mode, a palette set by the
// program). Windows that draw with the system colours redraw on it.

namespace kit {

inline constexpr const char* SystemColorsDidChangeNotification = "SystemColorsDidChangeNotification";

// Starts watching the desktop's palette (the application does this when it
// is made; calling again does nothing).
void watchSystemColors();

// The program's own light or dark palette in place of the desktop's (light
// puts the desktop's back); announced as any palette change.
void setDarkAppearance(bool dark);
bool isDarkAppearance();
// Whether windows look dark: the program's dark palette, or a desktop
// palette whose window colour is dark.
bool appearanceIsDark();

// Tests: changes the application's palette as a new desktop theme would, and
// puts the previous one back with a second call (each change is announced).
void changeDesktopPaletteForTesting();

}  // namespace kit
