#pragma once
// Registers the layouts of the fill, canvas fill, stroke and shadow panes.
void registerStylePaneNibs();
