// A whole labeller label for the benchmarks, 100 x 150 mm at 12 dots/mm:
// twenty items of every kind as the print engine hands them to QvDrw
// (tagged TrueType and device-font texts, EAN-13, Code 128, GS1-128, QR
// Code, Data Matrix, PDF417, a picture, boxes, a captioned circle and a
// polygon), and a peer that draws the same with plain GDI doing the least
// the items allow. Compiled by bench/qvlabel and by any benchmark that
// prints the same label.
#pragma once
#include <windows.h>
#include <string>
#include <vector>
#include "qvdrw.h"

enum WholeLabelKind { KIND_TEXT, KIND_BARCODE, KIND_QR, KIND_DM, KIND_PDF, KIND_PICTURE, KIND_BOX, KIND_CIRCLE, KIND_POLYGON };

// One item: its record for its kind's drawer, its data (text, barcode data,
// picture path or caption) and, for a polygon, its points.
struct WholeLabelItem {
    WholeLabelKind kind;
    TextItemSt text = {};
    BarcodeItemSt bar = {};
    Code2DItemSt code = {};
    ImageItemSt image = {};
    ShapeItemSt shape = {};
    ShapeTextSt caption = {};
    std::vector<PolygonPointSt> points;
    std::string data;
    // How the item goes to QvDrw: a text's size-from-text switch and entry
    // flags; whether a barcode is given its data again as its second text.
    int sizeFromText = 1;
    DWORD entryFlags = 0x40;
    bool dataAsControl = false;
    std::vector<RECT> bars;   // the peer's rectangles of bars and modules
};

class WholeLabel {
public:
    static const int kWidth = 1200, kHeight = 1800;   // dots

    // The items; the picture file is written into folder.
    explicit WholeLabel(const std::string &folder);
    ~WholeLabel();
    WholeLabel(const WholeLabel &) = delete;
    WholeLabel &operator=(const WholeLabel &) = delete;

    // Draws every item through QvDrw's exports from a fresh copy of its
    // record, the context set first; false when an item failed. The 2-D
    // code maker must be loaded (LoadQRMakerDLL).
    bool Draw(HDC dc) const;
    // Item k alone, as Draw draws it once the context is set.
    bool DrawItem(HDC dc, int k) const;
    // Finds the bars and modules the peer draws from one drawing through
    // QvDrw into dc, a memory context holding a 1-bit bitmap of the
    // label's size (its rows read back after each item); false when an item
    // failed.
    bool PreparePeer(HDC dc);
    // The peer: a font an item with each character measured and drawn by
    // itself, the bars and modules by PatBlt, the picture read with
    // LoadImageA and stretched, one GDI call a shape.
    void DrawPeer(HDC dc) const;
    void DrawPeerItem(HDC dc, int k) const;
    int ItemCount() const { return (int)items_.size(); }
    // Item k, for benchmarks that build the label into a format and draw
    // it with the values the format gives.
    WholeLabelItem &Item(int k) { return *items_[(size_t)k]; }

private:
    std::vector<WholeLabelItem *> items_;
    std::string picture_;
};
