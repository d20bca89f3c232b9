// Puts a barcode item's type back when a drawing ends: the EAN-8 fallback of
// code 3 changes the type only while the item is drawn.
#pragma once

#include "itembody.h"

class BarcodeTypeRestore {
public:
    explicit BarcodeTypeRestore(BarcodeItemSt *item) : item_(item), type_(item->bBarcodeType) {}
    ~BarcodeTypeRestore() { item_->bBarcodeType = type_; }
    BarcodeTypeRestore(const BarcodeTypeRestore &) = delete;
    BarcodeTypeRestore &operator=(const BarcodeTypeRestore &) = delete;

private:
    BarcodeItemSt *item_;
    decltype(BarcodeItemSt::bBarcodeType) type_;
};
