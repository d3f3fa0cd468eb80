#pragma once
// The descriptor rows of the style, text and structure properties beside
// the basic ones of ZDPropertyTable.cpp (internal to the framework).

#include <vector>

#include "DravelShapes/ZDPropertyTable.h"

// Fill filters and blending, shadow level (solid graphics).
std::vector<ZDGraphicPropertyDescriptor> fillAndShadowStyleDescriptors();
// Stroke kinds (every graphic with a stroke of its own).
std::vector<ZDGraphicPropertyDescriptor> strokeKindDescriptors();
// Text placement, paddings, spacing (solid graphics).
std::vector<ZDGraphicPropertyDescriptor> textPlacementDescriptors();
// The image a solid graphic shows: sizing, opacity, offset.
std::vector<ZDGraphicPropertyDescriptor> imageFillDescriptors();
// Merged drawing (groups); collapsed size and state (subgraphs).
std::vector<ZDGraphicPropertyDescriptor> groupStructureDescriptors();
std::vector<ZDGraphicPropertyDescriptor> subgraphDescriptors();
// The shape by name (shaped graphics).
std::vector<ZDGraphicPropertyDescriptor> shapeDescriptors();
