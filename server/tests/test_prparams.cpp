// Printer parameters from the built-in table and [Printer Data].
#include "prparams.h"
#include "tqlib.h"
#include <gtest/gtest.h>

namespace {
// Keys written for one case, removed afterwards.
struct PrinterDataKeys {
    PrinterDataKeys() { Clear(); }
    ~PrinterDataKeys() { Clear(); }
    void Clear() { WritePrivateProfileStringA("Printer Data", nullptr, nullptr, ZOLGetIniFileName()); }
    void Put(const char *key, const char *value)
    {
        if (value) WritePrivateProfileStringA("Printer Data", key, value, ZOLGetIniFileName());
    }
};

bool NtFamily()
{
    OSVERSIONINFOA v = {};
    v.dwOSVersionInfoSize = sizeof v;
    return GetVersionExA(&v) && v.dwPlatformId == VER_PLATFORM_WIN32_NT;
}
} // namespace

TEST(PrinterParams, TableAndSettings)
{
    const uint16_t nt = NtFamily() ? 1 : 0;
    // The caller's record before the call: every field marked.
    const PrPrintDataSt before = {0, 0x1111, 1, 0x2222, 0x3333, 2, 0x4444, 0xC0F0, 0xA5, 0x5A, 3};
    struct {
        uint16_t type;
        const char *typeKey, *paraKey;
        PrPrintDataSt want;
    } cases[] = {
        // No settings: table values, extra parameter 7, flags 0 (NT bit), bytes by type.
        {0, nullptr, nullptr, {0, 0x1111, 80, 0x2222, 0x3333, 800, 0x4444, (uint16_t)(0xC000 | nt), 0, 0, 7}},
        {1, nullptr, nullptr, {1, 0x1111, 120, 0x2222, 0x3333, 1280, 0x4444, (uint16_t)(0xC000 | nt), 0xA0, 0x5A, 7}},
        {8, nullptr, nullptr, {8, 0x1111, 120, 0x2222, 0x3333, 800, 0x4444, (uint16_t)(0xC000 | nt), 0, 0, 7}},
        {9, nullptr, nullptr, {9, 0x1111, 120, 0x2222, 0x3333, 1280, 0x4444, (uint16_t)(0xC000 | nt), 0, 0, 7}},
        {12, nullptr, nullptr, {12, 0x1111, 80, 0x2222, 0x3333, 800, 0x4444, (uint16_t)(0xC000 | nt), 0xA5, 0x5A, 7}},
        // Type1 "1A 5 255": field 1 = 0x1A, flags 5, low three bits of byte A = 7.
        {1, "1A 5 255", nullptr, {1, 0x1A, 120, 0x2222, 0x3333, 1280, 0x4444, (uint16_t)(0xC000 | 5 | nt), 0xA7, 0x5A, 7}},
        // Types 0, 2, 3, 8, 9 take both bytes of the third value.
        {3, "FF 4 4660", "10 20 30", {3, 0xFF, 80, 10, 20, 800, 30, (uint16_t)(0xC000 | 4 | nt), 0x34, 0x12, 7}},
        // Only the low 14 bits of the flags come from the settings.
        {2, "0 65535 0", nullptr, {2, 0, 80, 0x2222, 0x3333, 800, 0x4444, 0xFFFF, 0, 0, 7}},
        // Types 5, 6, 7 keep the caller's bytes.
        {7, "2 0 4660", nullptr, {7, 2, 120, 0x2222, 0x3333, 1280, 0x4444, (uint16_t)(0xC000 | nt), 0xA5, 0x5A, 7}},
        // Two numbers in Para9: the parameters stay the caller's.
        {9, nullptr, "10 20", {9, 0x1111, 120, 0x2222, 0x3333, 1280, 0x4444, (uint16_t)(0xC000 | nt), 0, 0, 7}},
        // Type with two values: flags are taken, field 1 is not.
        {4, "3 6", nullptr, {4, 0x1111, 120, 0x2222, 0x3333, 1280, 0x4444, (uint16_t)(0xC000 | 6 | nt), 0xA0, 0x5A, 7}},
    };
    for (auto &c : cases) {
        PrinterDataKeys keys;
        char name[16];
        snprintf(name, sizeof name, "Type%u", c.type);
        keys.Put(name, c.typeKey);
        snprintf(name, sizeof name, "Para%u", c.type);
        keys.Put(name, c.paraKey);
        PrPrintDataSt rec = before;
        rec.wPrinterType = c.type;
        GetPrinterParams(&rec);
        EXPECT_EQ(memcmp(&rec, &c.want, sizeof rec), 0)
            << "type " << c.type << " Type=" << (c.typeKey ? c.typeKey : "-")
            << " Para=" << (c.paraKey ? c.paraKey : "-") << ": got " << rec.wTypeParam << " "
            << rec.wDensity << " " << rec.wPara1 << " " << rec.wPara2 << " " << rec.wMaxWidth << " "
            << rec.wPara3 << " " << std::hex << rec.wFlags << " " << (int)rec.byA << " "
            << (int)rec.byB << " " << std::dec << rec.wExtraPara;
    }
}
