#pragma once
// The automatic layout's animation type: how graphics that a layout (or
// another model change that moves many graphics) moves are shown moving.
// 1 slides each moved graphic from its old frame to its new one over the
// canvas; 0 shows them at once in their new places. The user default
// ZDGraphicAnimationTypeKey holds it; 1 when absent.

inline constexpr const char* ZDGraphicAnimationTypeKey = "LMGraphvizAnimationType";
// Posted (no object) when the animation type is set; the automatic layout
// posts the same name when its menu item switches the type.
inline constexpr const char* ZDGraphicAnimationTypeDidChangeNotification = "LayoutAnimationTypeDidChangeNotification";

int ZDGraphicAnimationType();
void ZDSetGraphicAnimationType(int type);
