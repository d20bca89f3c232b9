// Inside QVPRVTR.dll, the LM-510 labeller driver: the four labeller records,
// their two links, the records that go to the labeller, and the functions
// the driver's files share.
#pragma once
#include <winsock2.h>
#include <windows.h>
#include <stdint.h>
#include "exportboundary.h"
#include "fmtfile.h"
#include "prdriver.h"

#define PRVTR_SEND_SIZE   300000   // one whole label bitmap fits
#define PRVTR_RECV_SIZE   512
#define PRVTR_STATUS_READ 1024     // bytes a status read takes at most
#define PRVTR_STATUS_KEEP 64       // a status frame being joined (the longest is 30)
#define PRVTR_FRAME_MAX_LENGTH 999999   // what the header's 6-digit length holds

#define PRVTR_WAIT_MS          30000   // connect, accept and reply waits
#define PRVTR_STATUS_TIMEOUT   10000   // send and receive limits of a status socket
#define PRVTR_DEFAULT_CMD_PORT 20002
#define PRVTR_DEFAULT_LISTEN   20003
#define PRVTR_ERR_TIMEOUT      10060   // WSAETIMEDOUT

// Last errors of a channel besides the Winsock codes.
#define PRVTR_ERR_FAILED  (-1)   // a receive failed, or the reply was of another code
#define PRVTR_ERR_CLOSED  (-2)
#define PRVTR_ERR_SHORT   (-3)

// The most a caller's text buffer takes.
#define PRVTR_CALLER_TEXT_SIZE 256
// Between the two prints of a test, call-code or pre-print sequence.
#define PRVTR_PRINT_PAUSE_MS   1000

// The hidden window's class and its notice of a readable status socket.
#define PRVTR_STATUS_CLASS "STATUSPORT123"
#define WM_STATUSPORT_READ (WM_USER + 2)

#pragma pack(push, 1)
// The labeller's maintenance record, sent with the all-initial request:
// fixed-width ASCII fields at the offsets MAINT_ names.
struct MaintenanceSt {
    char c[186];
};
// The liner-less labeller's two printer-description records.
struct LinerLessSpecSt {
    char c[66];
};
struct LinerLessSpec2St {
    char c[14];
};
#pragma pack(pop)
RECORD_SIZE(MaintenanceSt, 186);
RECORD_SIZE(LinerLessSpecSt, 66);
RECORD_SIZE(LinerLessSpec2St, 14);

// Offsets of the maintenance record that the driver reads back.
#define MAINT_MODE_K        0     // '3' in k mode, else '1'
#define MAINT_STEP_SPEED    22    // 3 digits, set by the all-initial request
#define MAINT_MAINT79       79
#define MAINT_LABELLER_MODE 80
#define MAINT_OPTION_95     95
#define MAINT_ADDRESS       105   // four 3-digit groups
#define MAINT_CMD_PORT      141   // 5 digits
#define MAINT_LISTEN_PORT   146   // 5 digits
#define MAINT_ALL_INITIAL   184
#define MAINT_SENT_SIZE     185   // bytes of the record the labeller gets

// Byte 12 of the second liner-less description record: the pre-print character.
#define LLSPEC2_PREPRINT 12
#define LLSPEC2_ERROR_DISTANCE 1  // 4 digits

// One TCP connection to a labeller.
struct ChannelSt {
    SOCKET   sock;                         // INVALID_SOCKET when none
    uint8_t  sendBuf[PRVTR_SEND_SIZE + 1];
    uint8_t  recvBuf[PRVTR_RECV_SIZE + 1];
    uint32_t sendSize;
    uint32_t expectSize;
    int32_t  lastError;
    uint16_t port;      // command: the labeller's port; status: the listening port
    uint32_t address;   // command: the labeller's IPv4 address, host byte order
};

// Status bytes received and not yet a whole frame, and the notices of the
// status link that came while a read of it was being handled.
struct StatusJoinSt {
    char bytes[PRVTR_STATUS_KEEP];
    int  count;
    long skip;   // bytes of a frame of an unknown code still to pass over
    uint8_t serving;       // a read's frames are being handled
    uint8_t readPending;   // a read notice came meanwhile
    uint8_t endPending;    // the link's end was told meanwhile
    uint8_t ackFailed;     // an acknowledgement failed: the link is read to its end, then taken down
};

// One labeller.
struct PrvtrSt {
    HWND      engineWnd;
    UINT      engineMsg;
    uint8_t   index;
    uint8_t   connected;    // its status link was accepted and is up
    uint8_t   ready;        // set-up done on links that are still up
    char      stateChar;
    uint8_t   dpi300;
    uint8_t   enable;
    ChannelSt cmd;
    ChannelSt status;
    StatusJoinSt join;
    int32_t   statusFrameSize;
    PrPara2St para;
    MaintenanceSt maint;
    int32_t   lastError;
    char      formatPath[260];
    int32_t   downloadStatus;
    int32_t   replySwitch;
    int32_t   testPrintAllowed;
    uint8_t   linerLess;
    LinerLessSpecSt llSpec;
    LinerLessSpec2St llSpec2;
    char      nearEnd;
    uint8_t   rfidTagCheck;
    uint8_t   rfidReaderCheck;
    uint32_t  linkEpoch;        // changes when its links close or its status link is replaced
    uint8_t   cassettePrint;    // cleared for good by an error frame's condition 6
    uint8_t   nonCassette;      // SetIsCassette: selects message texts
    uint8_t   rfidReaderError;
    uint8_t   rfidTagError;
};

// ---- state (state.cpp) ----
extern PrvtrSt g_Prvtr[PR_LABELLERS];
extern CRITICAL_SECTION g_LabellerChannelLock[PR_LABELLERS];
extern volatile LONG g_PrvtrOffline;
extern SOCKET g_PrvtrListener;        // the shared listening socket, INVALID_SOCKET when none
extern HWND g_PrvtrStatusWnd;
extern HINSTANCE g_PrvtrInstance;

// The labeller of an entry point's argument (its low byte), or NULL when
// that is no labeller: every entry point then fails without touching state.
PrvtrSt *PrvtrOf(int labeller);
BOOL PrvtrAttachFnV(HINSTANCE instance);
extern DoReply1Fn g_PrvtrDoReply1;   // the engine's, found at attach
void PrvtrDetachFnV(void);
void PrvtrResetLabellerFnV(PrvtrSt *p);

// Holds a labeller's channel lock for a scope.
class PrvtrChannelLock {
public:
    explicit PrvtrChannelLock(const PrvtrSt *p) : cs_(&g_LabellerChannelLock[p->index]) { EnterCriticalSection(cs_); }
    ~PrvtrChannelLock() { LeaveCriticalSection(cs_); }
    PrvtrChannelLock(const PrvtrChannelLock &) = delete;
    PrvtrChannelLock &operator=(const PrvtrChannelLock &) = delete;

private:
    CRITICAL_SECTION *cs_;
};

// ---- log (log.cpp) ----
void PrvtrLog(const char *format, ...) __attribute__((format(printf, 1, 2)));

// ---- settings (settings.cpp) ----
// A key of the settings file into buf (size bytes with its NUL): the number
// of characters read, 0 when the key is missing or empty.
int PrvtrReadKey(const char *section, const char *key, char *buf, int size);
void PrvtrWriteKey(const char *section, const char *key, const char *value);
// Writes labeller text (a reply's version, date or cassette id) as a key:
// only when every byte is printable ASCII, else the key keeps its value and
// the log says why. TRUE when written.
BOOL PrvtrWriteLabellerText(int labeller, const char *key, const char *text, int len);
BOOL PrvtrIsKMode(void);
void PrvtrBuildMaintenance(int labeller, MaintenanceSt *m);
void PrvtrApplyMaintenance(PrvtrSt *p, const MaintenanceSt *m);
void PrvtrLoadLinerLessSpec(int labeller, LinerLessSpecSt *rec);
void PrvtrLoadLinerLessSpec2(int labeller, LinerLessSpec2St *rec);
void PrvtrApplyLabellerCondition(int labeller, FmtHeaderSt *header);
int PrvtrCassetteType(int labeller);
int PrvtrStepSpeed(void);
int PrvtrConveySpeed(void);
void PrvtrFillHeadCheck(HeadCheckSt *request);
uint32_t PrvtrConfiguredAddress(int labeller);
// The stored print parameters' format header.
inline FmtHeaderSt *PrvtrHeader(PrvtrSt *p) { return reinterpret_cast<FmtHeaderSt *>(p->para.bHeader); }
void PrvtrStoreDefaultPara(PrvtrSt *p);
extern "C" void WINAPI QvPrParaToPrPara2(PrParaSt *para, PrPara2St *para2, int sizeOnly);
extern "C" void WINAPI QvPrPara2ToPrPara(PrParaSt *para, PrPara2St *para2);

// ---- fixed-width fields ----
// value as exactly width decimal digits (a leading '-' for a negative one),
// clamped to what the width holds.
void PrvtrPutNumber(char *out, int width, long value);
long PrvtrNumber(const char *text, int width);

// ---- links and frames (link.cpp) ----
// The frame header in the channel's send buffer; FALSE (nothing built)
// for a length the header cannot hold.
BOOL PrvtrBuildFrame(PrvtrSt *p, ChannelSt *ch, long length, const char *code);
BOOL PrvtrSend(PrvtrSt *p, ChannelSt *ch);
BOOL PrvtrRecv(PrvtrSt *p, ChannelSt *ch);
// Size of the reply to a request code, header included (0 for none). Each
// reply's code is the request's with '1' first ("0010" -> "1010").
int PrvtrReplySize(const char *request);
// The request built in the command channel, sent once what was left on
// the link from earlier replies is dropped.
BOOL PrvtrSendRequest(PrvtrSt *p);
// The reply to the request code, of the size the code has.
BOOL PrvtrRecvReply(PrvtrSt *p, const char *request);
// Whether the reply in the command channel is the request code's.
BOOL PrvtrCheckReply(ChannelSt *ch, const char *request);
void PrvtrLinkDown(void);
void PrvtrCloseLinks(PrvtrSt *p);
BOOL PrvtrHasSocket(SOCKET s);
// One request and its reply: frame with the payload, send, receive the
// reply, check its code. The caller holds the labeller's lock.
BOOL PrvtrTransact(PrvtrSt *p, const char *code, const void *payload, int payloadLen);
void PrvtrSendAck(PrvtrSt *p, const char *code);

// ---- set-up (setup.cpp) and status window (statuswnd.cpp) ----
BOOL PrvtrEnsureStatusWindow(void);
void PrvtrDestroyStatusWindow(void);
// The window handed to the system at unload, closed on its own thread.
void PrvtrLeaveStatusWindow(void);
// Every link and the listener closed, nothing sent (QvPrShutDown, unload).
void PrvtrCloseAllLinks(void);
void PrvtrStatusRead(SOCKET s);
void PrvtrStatusClosed(SOCKET s);
// Makes s the labeller's status socket and has the window told of its frames.
BOOL PrvtrAssignStatusSocket(PrvtrSt *p, SOCKET s);
// The frame in the status channel's buffer: logged, then handled when its
// bytes were read while the driver was online, acknowledged when its link
// is still up.
void PrvtrHandleStatusFrame(PrvtrSt *p, BOOL readOnline, BOOL linkUp);
// ---- status frames (status.cpp) ----
// Length of a status frame of the code, 0 for an unknown code.
int PrvtrStatusFrameLength(const char *code);
// Whether the first `have` characters of a code can begin a known one.
BOOL PrvtrStatusCodeBegins(const char *code, int have);
// Handles the frame in the status channel's buffer (after its code was
// recognised): its log line, its acknowledgement (when acknowledge), what
// it does. The frame may take the links down through the engine.
void PrvtrDispatchStatus(PrvtrSt *p, BOOL acknowledge);
// The feed-check mode's look at a label-printed frame before it is handled.
void PrvtrFeedCheck(const char *frame);
// Millimetres of one dot at the labeller's density.
double PrvtrMmPerDot(const PrvtrSt *p);

// ---- message texts and events (events.cpp) ----
// Text id of QvRes with its %d directives replaced by args in order (other
// directives are kept as they are), cut to fit size bytes; a missing text
// gives an empty one. The length written.
int PrvtrMessage(char *out, int size, UINT id, int argc, const long *args);
// The labeller's text id formatted with its number (index + 1).
int PrvtrLabellerMessage(PrvtrSt *p, char *out, int size, UINT id);
// WM_EX_PRTEVENT sent to the labeller's engine window; the engine's answer.
LRESULT PrvtrSendEvent(PrvtrSt *p, WPARAM code, LPARAM lParam);
void PrvtrEventRecord(PrEventSt *ev, uint8_t code, const char *text);

// ---- requests (requests.cpp) ----
BOOL PrvtrRequestVersion(PrvtrSt *p);
BOOL PrvtrRequestStart(PrvtrSt *p);
BOOL PrvtrRequestAllInitial(PrvtrSt *p);
BOOL PrvtrRequestPrintPara(PrvtrSt *p, const PrParaSt *para);
BOOL PrvtrRequestSimple(PrvtrSt *p, const char *code);
BOOL PrvtrRequestLinerLessSpec(PrvtrSt *p);
BOOL PrvtrRequestLinerLessSpec2(PrvtrSt *p);
// Payload bytes 0 to 18 of the print parameters (0020, 0031, 0041).
void PrvtrPutPrintPara(char *out, const PrParaSt *para);
// One request under the labeller's lock; 1 or 0.
int PrvtrLockedTransact(PrvtrSt *p, const char *code, const void *payload, int payloadLen);
// The feed status (0032) or cassette status (0042) poll: 1 for status '0',
// 2 for '1', 0 for another, -1 when the transaction failed; the reply's
// payload (its size less the header) into out when it came.
int PrvtrStatusPoll(PrvtrSt *p, const char *code, char *out);

// ---- bitmaps and printing (bitmap.cpp) ----
// 0021 for the whole label (rects NULL) or each rectangle; the caller holds
// the lock. TRUE when every request went out and passed.
BOOL PrvtrSendBitmap(PrvtrSt *p, HBITMAP bitmap, const PrRectListSt *rects);
// 0025 from its arguments and the labeller's cassette print flag.
BOOL PrvtrRequestPrint(PrvtrSt *p, int type, BOOL a, char c, char d, BOOL b);
// The print requests of the sequences, each with its arguments from one
// table (sequences.cpp).
enum PrintRowEn {
    PRINT_ONE_CONTINUOUS, PRINT_ONE, PRINT_TEST0_FIRST, PRINT_TEST0_SECOND, PRINT_TEST99_FIRST,
    PRINT_TEST99_SECOND, PRINT_TEST_BITMAP, PRINT_AFTER_BITMAP, PRINT_CALL_PASTE, PRINT_CALL_CODE,
    PRINT_PREPRINT_FIRST, PRINT_PREPRINT_SECOND, PRINT_AFTER_CASSETTE, PRINT_SCANNER, PRINT_ROWS
};
// 0025 of the row; para gives the offsets where the row asks for them.
// The caller holds the lock.
BOOL PrvtrPrintRow(PrvtrSt *p, PrintRowEn row, const PrParaSt *para);
// Label start (0027) on or off; the caller holds the lock.
BOOL PrvtrLabelStart(PrvtrSt *p, BOOL on);
// The engine's label bitmap for the labeller (PRTEV_GET_BITMAP), NULL when
// its answer is no bitmap. The handle stays the engine's.
HBITMAP PrvtrEngineBitmap(PrvtrSt *p);
// The four 0025 characters.
void PrvtrPrintChars(char out[4], int type, BOOL a, char c, char d, BOOL b, BOOL cassettePrint);
