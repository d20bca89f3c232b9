// A stand-in for the request handling of the sessions: serves one file as it
// is, for the V1 download words and for D2, in acknowledged segments. Other
// words go to the built-in handling. Used by the server's tests and its
// benchmark to exercise the sessions with real transfers.
#pragma once
#include <string>

// The file every download sends, and the storage-relative name the transfer
// log records; an empty path restores the built-in request handling.
void UsePassThroughFile(const std::string &path);
// A download of this name holds the converter lock for the given time
// before it answers (0: none).
void SetPassThroughLockHold(const std::string &name, unsigned ms);
// Number of sessions whose hold of the converter lock ran to its end.
long PassThroughLockHoldsCompleted();
