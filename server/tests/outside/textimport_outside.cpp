// The Windows step of the outside check of the text import: imports
// fixture.csv of the current folder into a new database fixture.DBS and
// writes the database's text export export.txt, both as comma-separated
// text with double quotes. Exit code 0 when both were made.
#include "textimport.h"
#include "convert/conversions.h"
#include "tqlib.h"
#include <stdio.h>
#include <string>

int main()
{
    WritePrivateProfileStringA("System Data", "TextForm", "0100,0000", ZOLGetIniFileName());
    DeleteFileA("fixture.DBS");
    char here[MAX_PATH];
    GetCurrentDirectoryA(sizeof here, here);
    std::string dir = std::string(here) + "\\";
    if (!ImportTextToDatabase((dir + "fixture.DBS").c_str(), (dir + "fixture.csv").c_str())) {
        fprintf(stderr, "the import failed (last error %lu)\n", (unsigned long)QvGetLastError());
        return 1;
    }
    if (!ExportRecordsAsText((dir + "fixture.DBS").c_str(), (dir + "export.txt").c_str(), NULL, 1)) {
        fprintf(stderr, "the export failed\n");
        return 1;
    }
    printf("imported and exported\n");
    return 0;
}
