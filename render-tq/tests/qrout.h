// Files that the QR Code tests leave for the decoders run on the Linux side
// after the test program (check_qr.py): symbols as BMP files with a white
// margin, each beside the data it must decode to, and encoder matrices with
// the settings they were made with.
#pragma once
#include <string>
#include "canvas.h"
#include "qrencode.h"
#include "testutil.h"

inline std::string QrOutFolder()
{
    std::string dir = ProgramFolder() + "\\qr_out";
    CreateDirectoryA(dir.c_str(), NULL);
    return dir;
}

// A symbol that must decode to data (decoders compare the text, Shift-JIS
// read as code page 932).
inline void LeaveForDecoder(const std::string &name, const Canvas &canvas, const std::string &data)
{
    std::string base = QrOutFolder() + "\\" + name;
    ASSERT_TRUE(canvas.SaveBmp(base + ".bmp")) << name;
    ASSERT_TRUE(WriteBytes(base + ".data", data)) << name;
}

// The encoder's current matrix drawn 4 dots a module inside a 4-module margin.
inline void LeaveEncoderSymbol(const std::string &name, const std::string &data)
{
    int n = g_qr.size, scale = 4, margin = 4;
    Canvas c((n + 2 * margin) * scale, (n + 2 * margin) * scale);
    HBRUSH black = (HBRUSH)GetStockObject(BLACK_BRUSH);
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++)
            if (QrModuleDark(x, y)) {
                RECT r = {(x + margin) * scale, (y + margin) * scale, (x + margin + 1) * scale,
                          (y + margin + 1) * scale};
                FillRect(c.dc(), &r, black);
            }
    LeaveForDecoder(name, c, data);
}

// The matrix as rows of '0' and '1' after a first line naming level, mask,
// version and the data in hexadecimal, for a module-by-module comparison.
inline void LeaveMatrix(const std::string &name, char level, const std::string &data)
{
    std::string text;
    text += level;
    text += " " + std::to_string(g_qr.mask) + " " + std::to_string(g_qr.version) + " ";
    for (unsigned char b : data) {
        static const char digits[] = "0123456789abcdef";
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    text += "\n";
    for (int y = 0; y < g_qr.size; y++) {
        for (int x = 0; x < g_qr.size; x++) text += QrModuleDark(x, y) ? '1' : '0';
        text += "\n";
    }
    ASSERT_TRUE(WriteBytes(QrOutFolder() + "\\" + name + ".matrix", text)) << name;
}
