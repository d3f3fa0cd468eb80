#pragma once
// The colour panel's layout measures, shared by its sliders (ColorPanel.cpp)
// and its swatch and pattern pages (ColorPanelPages.cpp). Internal to kit.

namespace kit::colorpanel {

inline constexpr double PanelWidth = 300;
inline constexpr double Margin = 14;
inline constexpr double RowHeight = 24;
inline constexpr double RowGap = 4;

}  // namespace kit::colorpanel
