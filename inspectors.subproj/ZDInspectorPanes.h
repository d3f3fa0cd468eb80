#pragma once

// Registers every inspector pane class of the application with the inspector
// framework, so the shipped lists can create them by class name. Called once
// before the first inspector registry is made; calling it again is harmless.
void registerInspectorPanes();

// One registration function per group of panes (each in its own folder).
void registerStyleInspectorPanes();     // object/: plastic, stroke, shadow, fill
void registerGeometryInspectorPanes();  // object/: geometry, alignment, corners, shape, line
void registerTypeInspectorPanes();      // object/: font, text, image placement
void registerPropertyInspectorPanes();  // canvas/: action, notes and data, connections
void registerCanvasInspectorPanes();    // canvas/: layout, grid, units, document, canvas size
