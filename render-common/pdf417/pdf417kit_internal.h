// Private to the PDF417 kit.
#pragma once
#include <stdint.h>
#include <vector>

extern const uint32_t kPdf417Patterns[3][929];

// The data as codewords (without the length descriptor, padding and error
// correction), compacted as the mode asks; false when a value cannot be
// represented.
bool Pdf417Compact(const uint8_t *data, int length, int compaction, std::vector<int> *codewords);

// The error-correction codewords of a level for the given codewords.
std::vector<int> Pdf417ErrorCorrection(const std::vector<int> &codewords, int level);
