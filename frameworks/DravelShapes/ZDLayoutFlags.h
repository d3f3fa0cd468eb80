#pragma once
// Bits of a canvas's layout flags (LayoutInfo::flags).

#include "DravelShapes/ZDModel.h"

// The canvas lays its graphics out automatically as they change.
inline constexpr unsigned ZDLayoutFlagAutomatic = 1;

inline bool ZDLayoutIsAutomatic(const LayoutInfo& info) { return info.isAutomatic(); }
