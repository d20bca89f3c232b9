/* Separators of paths in the ANSI code page (Shift-JIS on a Japanese
 * system): how the suite finds, tests, appends and trims the backslash of
 * a path.
 *
 * The second byte of a double-byte character can have the code of a
 * backslash (表 is 0x95 0x5C, ソ 0x83 0x5C), so a path is walked character
 * by character, as the file system reads it, and a separator counts only
 * as a character of its own: a folder named "帳票表" does not end in a
 * backslash, and the last backslash of "C:\帳票表" is the one after "C:".
 *
 * Each function takes the set of single-byte characters that separate
 * there: a backslash alone by default, "\\/" where a slash is taken too,
 * "\\/:" where a drive colon ends a folder part as well. Header-only: the
 * libraries link their own runtimes and each takes its own copy. */
#pragma once
#include <windows.h>
#include <string.h>
#include <string>

#define PATH_SEPARATORS_DEFAULT "\\"

/* The character after the one at p (p not at the end): two bytes for a
 * lead byte with its second byte, one for any other byte. */
inline const char *PathCharNext(const char *p)
{
    return p + ((IsDBCSLeadByte((BYTE)p[0]) && p[1]) ? 2 : 1);
}

/* Whether the character at p (the start of a character: never a second
 * byte, and no lead byte is a separator) is one of the separators in seps. */
inline bool PathCharIsSeparator(const char *p, const char *seps)
{
    return *p && strchr(seps, *p) != NULL;
}

/* The last separator of the first n bytes of path, as a character of its
 * own; NULL when there is none. */
inline const char *PathLastSeparator(const char *path, size_t n, const char *seps = PATH_SEPARATORS_DEFAULT)
{
    if (!path) return NULL;
    const char *last = NULL;
    const char *end = path + n;
    for (const char *p = path; p < end && *p; p = PathCharNext(p))
        if (PathCharIsSeparator(p, seps)) last = p;
    return last;
}

inline const char *PathLastSeparator(const char *path, const char *seps = PATH_SEPARATORS_DEFAULT)
{
    return path ? PathLastSeparator(path, strlen(path), seps) : NULL;
}

inline char *PathLastSeparator(char *path, const char *seps = PATH_SEPARATORS_DEFAULT)
{
    return const_cast<char *>(PathLastSeparator(const_cast<const char *>(path), seps));
}

/* Whether path holds a separator anywhere. */
inline bool PathHasSeparator(const char *path, const char *seps = PATH_SEPARATORS_DEFAULT)
{
    return PathLastSeparator(path, seps) != NULL;
}

/* Whether the n bytes at path end in a separator (its last character is
 * one); an empty path does not. */
inline bool PathEndsInSeparator(const char *path, size_t n, const char *seps = PATH_SEPARATORS_DEFAULT)
{
    const char *last = PathLastSeparator(path, n, seps);
    return last && last == path + n - 1;
}

inline bool PathEndsInSeparator(const char *path, const char *seps = PATH_SEPARATORS_DEFAULT)
{
    return path && PathEndsInSeparator(path, strlen(path), seps);
}

inline bool PathEndsInSeparator(const std::string &path, const char *seps = PATH_SEPARATORS_DEFAULT)
{
    return PathEndsInSeparator(path.c_str(), path.size(), seps);
}

/* What goes between a folder and a name joined to it: a backslash, or
 * nothing when the folder is empty or already ends in a separator. */
inline const char *PathJoinSeparator(const char *folder, const char *seps = PATH_SEPARATORS_DEFAULT)
{
    return folder && folder[0] && !PathEndsInSeparator(folder, seps) ? "\\" : "";
}

/* Appends a backslash to a path that is not empty and does not end in a
 * separator; false (the path as it was) when the buffer of size bytes has
 * no room for it. */
inline bool PathAppendSeparator(char *path, size_t size, const char *seps = PATH_SEPARATORS_DEFAULT)
{
    size_t n = strlen(path);
    if (!n || PathEndsInSeparator(path, n, seps)) return true;
    if (n + 1 >= size) return false;
    path[n] = '\\';
    path[n + 1] = '\0';
    return true;
}

inline void PathAppendSeparator(std::string &path)
{
    if (!path.empty() && !PathEndsInSeparator(path)) path += '\\';
}

/* Takes one trailing separator off a path longer than keep bytes (keep 3
 * leaves the root "C:\" whole); the length that is left. */
inline size_t PathTrimSeparator(char *path, size_t keep = 0, const char *seps = PATH_SEPARATORS_DEFAULT)
{
    size_t n = strlen(path);
    if (n > keep && PathEndsInSeparator(path, n, seps)) path[--n] = '\0';
    return n;
}
