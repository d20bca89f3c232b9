// Entry points whose requests, status handling, sequences and files are not
// built yet: each fails as its callers expect a failure to look, and touches
// nothing.
#include "prvtr.h"

#define PRVTR_API extern "C"

// Sequences.
PRVTR_API int WINAPI QvPrFeedLabel(int, PrParaSt *, int) { return 0; }
PRVTR_API int WINAPI QvPrGetFeedResult(int, char *) { return 0; }
PRVTR_API int WINAPI QvPrCasseteOut(int, int) { return 0; }
PRVTR_API int WINAPI QvPrCasseteInsert(int, int) { return 0; }
PRVTR_API int WINAPI QvPrGetCasseteOutResult(int, char *) { return -1; }
PRVTR_API int WINAPI QvPrGetCasseteInsertResult(int, char *) { return -1; }
