// Broken copies of valid files for the fuzz tests: a random source that a
// fixed seed repeats, and the mutations the fuzz loops make of a valid file
// (bits flipped, cut short, a count, size or offset field set to an extreme
// or a random value, junk appended), each told in words for the report.
#pragma once
#include <stdio.h>
#include <string>
#include <vector>

struct FuzzRandom {
    unsigned long long state;
    explicit FuzzRandom(unsigned seed) : state(0x9E3779B97F4A7C15ull ^ seed) {}
    unsigned Next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return (unsigned)(state >> 16);
    }
    unsigned Below(unsigned n) { return n ? Next() % n : 0; }
};

// A little-endian field of a file: its offset and its width (1, 2 or 4).
struct FuzzField {
    size_t at;
    int width;
};

inline void PutFuzzField(std::string &b, size_t at, int width, unsigned long v)
{
    for (int i = 0; i < width && at + i < b.size(); i++) b[at + i] = (char)(v >> (8 * i));
}

// One mutation of b, or two now and then; fields are the count, size and
// offset fields of the valid file. *what gets the mutations in words.
inline void MutateForFuzz(std::string &b, const std::vector<FuzzField> &fields, FuzzRandom &r, std::string *what)
{
    static const unsigned long kExtremes[] = {0, 1, 0x7F, 0x80, 0xFF, 0x7FFF, 0x8000, 0xFFFE, 0xFFFF,
                                              0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
    what->clear();
    int steps = 1 + (r.Below(4) == 0);
    for (int s = 0; s < steps; s++) {
        if (!what->empty()) *what += " + ";
        switch (r.Below(4)) {
        case 0: {
            int flips = 1 + (int)r.Below(8);
            for (int i = 0; i < flips && !b.empty(); i++) b[r.Below((unsigned)b.size())] ^= (char)(1 << r.Below(8));
            *what += std::to_string(flips) + " bits flipped";
            break;
        }
        case 1: {
            size_t n = r.Below((unsigned)b.size());
            b.resize(n);
            *what += "cut to " + std::to_string(n) + " bytes";
            break;
        }
        case 2: {
            if (fields.empty()) break;
            const FuzzField &f = fields[r.Below((unsigned)fields.size())];
            unsigned long v = kExtremes[r.Below(sizeof kExtremes / sizeof kExtremes[0])];
            if (r.Below(3) == 0) v = r.Next();
            PutFuzzField(b, f.at, f.width, v);
            char text[64];
            snprintf(text, sizeof text, "field at %u set to %#lx", (unsigned)f.at, v);
            *what += text;
            break;
        }
        default: {
            size_t n = 1 + r.Below(r.Below(2) ? 40 : 3000);
            for (size_t i = 0; i < n; i++) b += (char)r.Next();
            *what += std::to_string(n) + " bytes of junk appended";
            break;
        }
        }
    }
}
