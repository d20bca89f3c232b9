// Symbology knowledge that both rendering libraries share: the standard
// tables of the 1-D symbologies, the check-digit arithmetic and the Code 128
// and GS1-128 encoder. Side-free: plain C++ over bytes, nothing of either
// library's records, module state or headers, so that each library compiles
// it as it is and keeps its own numbering of symbologies and methods.
#pragma once
#include <stdint.h>
#include <string>
#include <vector>

namespace barcore {

// ---- Standard tables --------------------------------------------------

// EAN/UPC digit sets, seven modules each, first module in bit 6, 1 a bar.
extern const uint8_t kEanSetA[10];
extern const uint8_t kEanSetB[10];
extern const uint8_t kEanSetC[10];
// Sets of the six left digits of EAN-13 by its first digit: bit 5 for the
// first of them, 1 for set B.
extern const uint8_t kEan13Parity[10];

// Code 39: nine elements a character (bar, space, ... bar), bit 8 first, 1
// wide; values 0-43, 43 the start and stop character.
extern const uint16_t kCode39Patterns[44];
constexpr int CODE39_START_STOP = 43;
// The value of a Code 39 data byte (lower-case letters as upper case, the
// yen byte 0x5C as '$'); -1 for none.
int Code39Value(uint8_t c);

// NW-7: seven elements a character, bar first, bit 6 first, 1 wide; values
// 0-19 ("0"-"9", "-", "$", ":", "/", ".", "+", A, B, C, D).
extern const uint8_t kNw7Patterns[20];
extern const char kNw7Text[21];
// The value of an NW-7 byte (a-d as A-D); -1 for none.
int Nw7Value(uint8_t c);
inline bool Nw7StartStop(int v) { return v >= 16; }
inline bool Nw7ThreeWide(int v) { return v >= 12; }

// 2 of 5: five elements a digit, bit 4 first, 1 wide.
extern const uint8_t kTwoOfFiveDigits[10];
// The elements of an Interleaved 2 of 5 symbol of n digit values (n even),
// in order: the start (narrow bar, space, bar, space), each pair of digits
// with the first in the bars and the second in the spaces, the stop (wide
// bar, narrow space, narrow bar). element(bar, wide) is called for each.
template <class ElementFn>
void InterleavedTwoOfFiveElements(const uint8_t *values, int n, ElementFn element)
{
    for (int i = 0; i < 4; i++) element(i % 2 == 0, false);
    for (int i = 0; i + 1 < n; i += 2) {
        uint8_t a = kTwoOfFiveDigits[values[i]], b = kTwoOfFiveDigits[values[i + 1]];
        for (int e = 4; e >= 0; e--) {
            element(true, (a >> e) & 1);
            element(false, (b >> e) & 1);
        }
    }
    element(true, true);
    element(false, false);
    element(true, false);
}

// ---- Check-digit arithmetic --------------------------------------------
// Over count values; sums kept in 16 bits.

// Weights 3, 1 from the rightmost; (10 - s mod 10) mod 10.
uint8_t CheckMod10W31(unsigned count, const uint8_t *d);
// Sum mod 7.
uint8_t CheckMod7(unsigned count, const uint8_t *d);
// From the rightmost every second value doubled, digit sums; (10 - s mod
// 10) mod 10.
uint8_t CheckLuhn(unsigned count, const uint8_t *d);
// Weights 1, 2 from the left; s mod 10.
uint8_t CheckMod10W12(unsigned count, const uint8_t *d);
// The price check digit of 4 or 5 price digits of the in-store EAN-13
// codes; 255 for any other count.
uint8_t PriceCheckDigit(unsigned count, const uint8_t *d);

// ---- Code 128 and GS1-128 ----------------------------------------------

// Element widths in modules of values 0-106 (bar first; 106 the stop).
extern const char *const kCode128Patterns[107];

// The caret escapes of a data text moved into a control text: every data
// byte has a placeholder byte (placeholder) in the control text, "^^" one
// data caret (control " " as well), ^ with one of 1-4 A-C S a-c s a
// control of two bytes; ^ with any other byte stays as two data bytes.
void DeriveCode128Control(const uint8_t *data, int n, char placeholder, std::string *dataOut,
                          std::string *control);

// Inserts the code-set escapes into a zero-terminated GS1-128 element
// string held in a buffer of bufferSize bytes; false (the text untouched)
// when the result with its terminator would not fit.
bool PrepareGs1128(char *text, int bufferSize);

struct Code128Options {
    bool gs1;              // FNC1 after the start; parentheses for the eye only
    bool setARefusesLower; // code set A refuses 0x60-0x7F instead of encoding them
    bool gs1StartFnc1;     // GS1-128 data may begin with ^1 (the FNC1 that follows the start)
    int maxValues;         // room of the caller's element list
};

// Encodes data (n bytes) with its control text into symbol values: start,
// data and controls, the mod 103 check character (always: no scanner reads
// a symbol without it), stop. Controls behind the last data byte, or after
// an end-of-data ^s, stand before the check character, which thus covers
// them. *shown gets the text for under the bars. false refuses: a byte the
// code set cannot take, a control where none may stand, or more values
// than maxValues.
bool EncodeCode128(const uint8_t *data, int n, const char *control, const Code128Options &opt,
                   std::vector<int> *values, std::string *shown);

}  // namespace barcore
