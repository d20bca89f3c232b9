// Little-endian numbers and texts written into and read from byte strings,
// for the fixtures that build files byte by byte at the offsets of their
// layouts.
#pragma once
#include <string>

inline void PutU16(std::string &b, size_t at, unsigned v)
{
    if (b.size() < at + 2) b.resize(at + 2, '\0');
    b[at] = (char)(v & 0xFF);
    b[at + 1] = (char)((v >> 8) & 0xFF);
}

inline void PutU32(std::string &b, size_t at, unsigned long v)
{
    PutU16(b, at, (unsigned)(v & 0xFFFF));
    PutU16(b, at + 2, (unsigned)((v >> 16) & 0xFFFF));
}

inline void PutText(std::string &b, size_t at, const std::string &text)
{
    if (b.size() < at + text.size()) b.resize(at + text.size(), '\0');
    b.replace(at, text.size(), text);
}

inline unsigned GetU16(const std::string &b, size_t at)
{
    return (unsigned char)b[at] | ((unsigned char)b[at + 1] << 8);
}

inline unsigned long GetU32(const std::string &b, size_t at)
{
    return GetU16(b, at) | ((unsigned long)GetU16(b, at + 2) << 16);
}
