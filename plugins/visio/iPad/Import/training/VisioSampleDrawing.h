/*
 * Builds a drawing's text in memory, its size set by the three counts alone. On each page one loop
 * writes shapes on a grid of 25 columns, a second writes connectors whose ends are worked out from
 * the same grid, and a third writes the connections. The second and third loops compute the IDs
 * separately, so their formulas must stay the same.
 */
#pragma once
// A Visio 2003 XML drawing made up for measuring and training the import:
// pages of shapes (a transform, a fill, two connection points, a closed
// outline and a line of text each) and of connectors glued to them (a 1-D
// transform, an arrow, an open outline), with the page's connections.

#include <cstdio>
#include <string>

// Connectors need shapesPerPage above zero, as it is a divisor, and no more connectors than
// shapes, or a begin end would name an ID that is no shape.
inline std::string visioSampleDrawing(int pages, int shapesPerPage, int connectorsPerPage) {
    std::string x = "<?xml version='1.0' encoding='utf-8'?>\n<VisioDocument version='11.0'><Pages>\n";
    for (int p = 0; p < pages; ++p) {
        x += "<Page ID='" + std::to_string(p) + "' Name='Page " + std::to_string(p + 1) +
             "'><PageSheet><PageProps><PageWidth>34</PageWidth><PageHeight>22</PageHeight></PageProps></PageSheet><Shapes>\n";
        for (int s = 1; s <= shapesPerPage; ++s) {
            // The integer division gives the row: shape 30 is in column 5 of row 1, so at 7.5, 2.
            const double px = 1 + (s % 25) * 1.3, py = 1 + (s / 25) * 1.0;
            char buf[1024];
            // Text past the buffer's 1024 bytes would be cut, so a longer shape needs a larger
            // one. The colour varies with the ID through unsigned wrap-around: shape 1 gets
            // #3779B1.
            std::snprintf(buf, sizeof buf,
                          "<Shape ID='%d' Type='Shape'><XForm><PinX>%.3f</PinX><PinY>%.3f</PinY><Width>1</Width>"
                          "<Height>0.5</Height><LocPinX>0.5</LocPinX><LocPinY>0.25</LocPinY></XForm>"
                          "<Fill><FillForegnd>#%06X</FillForegnd></Fill>"
                          "<Connection IX='0'><X>0.5</X><Y>0.5</Y></Connection><Connection IX='1'><X>0.5</X><Y>0</Y></Connection>"
                          "<Geom IX='0'><MoveTo IX='1'><X>0</X><Y>0</Y></MoveTo><LineTo IX='2'><X>1</X><Y>0</Y></LineTo>"
                          "<LineTo IX='3'><X>1</X><Y>0.5</Y></LineTo><LineTo IX='4'><X>0</X><Y>0.5</Y></LineTo>"
                          "<LineTo IX='5'><X>0</X><Y>0</Y></LineTo></Geom><Text>Shape %d of page %d</Text></Shape>\n",
                          s, px, py, (s * 2654435761u) & 0xFFFFFF, s, p + 1);
            x += buf;
        }
        for (int c = 0; c < connectorsPerPage; ++c) {
            // With 500 shapes, connector 0 has ID 501 and joins shape 1 to shape 26, one row on in
            // the same column.
            const int id = shapesPerPage + 1 + c, a = 1 + c, b = 1 + (c + 25) % shapesPerPage;
            const double ax = 1 + (a % 25) * 1.3, ay = 1 + (a / 25) * 1.0 + 0.25, bx = 1 + (b % 25) * 1.3, by = 1 + (b / 25) * 1.0 - 0.25;
            char buf[1024];
            std::snprintf(buf, sizeof buf,
                          "<Shape ID='%d' Type='Shape'><XForm><PinX>0</PinX><PinY>0</PinY><Width>1</Width><Height>1</Height>"
                          "<LocPinX>0</LocPinX><LocPinY>0</LocPinY></XForm><XForm1D><BeginX>%.3f</BeginX><BeginY>%.3f</BeginY>"
                          "<EndX>%.3f</EndX><EndY>%.3f</EndY></XForm1D><Line><EndArrow>13</EndArrow></Line>"
                          "<Geom IX='0'><NoFill>1</NoFill><MoveTo IX='1'><X>%.3f</X><Y>%.3f</Y></MoveTo>"
                          "<LineTo IX='2'><X>%.3f</X><Y>%.3f</Y></LineTo></Geom></Shape>\n",
                          id, ax, ay, bx, by, ax, ay, bx, by);
            x += buf;
        }
        x += "</Shapes><Connects>\n";
        for (int c = 0; c < connectorsPerPage; ++c) {
            const int id = shapesPerPage + 1 + c, a = 1 + c, b = 1 + (c + 25) % shapesPerPage;
            x += "<Connect FromSheet='" + std::to_string(id) + "' FromCell='BeginX' ToSheet='" + std::to_string(a) +
                 "' ToPart='100'/><Connect FromSheet='" + std::to_string(id) + "' FromCell='EndX' ToSheet='" +
                 std::to_string(b) + "' ToPart='101'/>\n";
        }
        x += "</Connects></Page>\n";
    }
    return x + "</Pages></VisioDocument>\n";
}
