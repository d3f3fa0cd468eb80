#pragma once
// What printing asks of a canvas: whether anything on it prints, how many
// pages it prints on, and whether its pages lie across the paper.

class ZDModel;

// Some layer of the canvas (own or shared) prints.
bool ZDHasPrintableLayer(const ZDModel& model);
// The pages the canvas prints on: its pages across times down when it is
// measured in pages and not printed on one page (a count of 0 counts as 1),
// else 1.
int ZDPrintingPages(const ZDModel& model);
// The canvas's page orientation (0 portrait, 1 landscape) differs from the
// paper's.
bool ZDOrientationRotatedFromPaper(const ZDModel& model, bool paperIsLandscape);
