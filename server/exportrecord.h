/* The record of the text exports of histories that the server has written.
 *
 * A session writes a history's text export wherever the settings of its
 * printer say at that moment; the settings may say otherwise after a
 * restart. The record keeps the path of every export written, one a line,
 * in the file EXPORT_RECORD_NAME of the storage folder, so that the drop
 * pass never takes one of them for a drop, whatever the settings say now.
 * The record is rewritten whole: a new file takes the old one's place once
 * it is on the disk, so that after a power cut it is the old record or the
 * new one. */
#pragma once
#include <windows.h>
#include <string>
#include <vector>

#define EXPORT_RECORD_NAME "TQEXPORT.LST"

/* Adds the export at textPath, a file that exists, to the record of the
 * storage folder directory (nothing to do when it is there already, or when
 * there is no storage folder). False with the last error set when the
 * record could not be read or written; it is then as it was. */
bool RecordTextExport(const char *directory, const char *textPath);

/* The full paths of the exports recorded in the storage folder directory
 * into paths (none when there is no record or no storage folder). False,
 * with none and the last error set, when the record exists and cannot be
 * read. */
bool RecordedTextExports(const char *directory, std::vector<std::string> *paths);
