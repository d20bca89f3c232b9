// Small helpers the list's tests share: the working copy of a history
// built in the test, a column of a table, a text of QvRes.
#pragma once
#include "histfixture.h"
#include "histlist.h"
#include "testutil.h"
#include <gtest/gtest.h>
#include <stdio.h>

// The history written as name in dir, read back and widened as the list's
// working copy is.
inline HistTable Working(const ScratchDir &dir, const HistBytes &h, const char *name = "h.hdt")
{
    EXPECT_TRUE(WriteBytes(dir.file(name), h.Bytes()));
    HistTable in, out;
    EXPECT_TRUE(HistReadTable(dir.file(name).c_str(), &in)) << name;
    HistWidenSummed(in, &out);
    return out;
}

inline std::vector<std::string> Column(const HistTable &t, int field)
{
    std::vector<std::string> v;
    for (long r = 0; r < t.Count(); r++) v.push_back(HistFieldValue(t.fields[(size_t)field], t.Record(r)));
    return v;
}

inline std::string Text(UINT id)
{
    char text[256] = "";
    LoadStringFnI(id, text, sizeof text);
    return text;
}
