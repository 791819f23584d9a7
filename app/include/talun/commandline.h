/* talun/commandline.h - the program's command line and response files.
 *
 * Switches begin with "/" or "-", take a value after ":" or in the next
 * token, and compare case-insensitively; "@file" runs a response file (up to
 * YQCMD_MAXDEPTH deep); any other token is a file to open.  A malformed
 * switch fails the whole command line with E_INVALIDARG before anything
 * runs.  Running a command line opens its files and collects its batch work
 * (save and render jobs, in order) in a YQCMDLINE record, which start-up
 * queues once the command line is done.  UI thread. */
#ifndef TALUN_COMMANDLINE_H
#define TALUN_COMMANDLINE_H

#include "talun/shellheader.h"

#include "talunk.h"

/* The program's flags that switches change. */
#define YQAPP_NOWINDOW  0x10
#define YQAPP_EXIT      0x20
#define YQAPP_SHOWLOGO  0x40
#define YQAPP_LOGOSET   0x80

/* Codes of the switch table. */
#define YQCMD_NOWINDOW  1
#define YQCMD_NOLOGO    2
#define YQCMD_LOGO      3
#define YQCMD_RESPONSE  5
#define YQCMD_TEMPLATE  6
#define YQCMD_REGION    7
#define YQCMD_OPEN      40101
#define YQCMD_SAVEAS    40104
#define YQCMD_RENDERAS  40105
#define YQCMD_EXIT      40113

/* Response files that run response files stop at this depth. */
#define YQCMD_MAXDEPTH  8
/* Response files larger than this are refused. */
#define YQCMD_MAXRESPONSEBYTES (1024 * 1024)

typedef struct YQCMDSWITCH {
    LPCSTR name;
    LONG   code;
    BOOL   takesValue;
} YQCMDSWITCH;

/* One parsed item: a switch, an open or a response file. */
typedef struct YQCMDITEM {
    LONG  code;
    BOOL  takesValue;
    LPSTR value;      /* into the token buffer, or null */
} YQCMDITEM;

/* Why a command line was refused: the problem and the token at fault. */
#define YQCMDERR_NONE        0
#define YQCMDERR_EMPTYNAME   1 /* "/" or "-" alone */
#define YQCMDERR_UNKNOWN     2 /* no such switch */
#define YQCMDERR_NOVALUE     3 /* a switch that takes a value has none */
#define YQCMDERR_UNEXPECTED  4 /* a switch that takes no value has one */
#define YQCMDERR_BADPATH     5 /* the value is no usable file path */
#define YQCMDERR_TOODEEP     6 /* response files nest deeper than YQCMD_MAXDEPTH */
#define YQCMDERR_TOOLARGE    7 /* a response file is larger than YQCMD_MAXRESPONSEBYTES */
#define YQCMDERR_NOTTEXT     8 /* a response file holds a zero byte or a control character */
#define YQCMDERR_OPENQUOTE   9 /* a response file ends inside a quoted stretch */
#define YQCMDERR_CANTREAD   10 /* a response file cannot be opened or read */
#define YQCMDERR_LAST       YQCMDERR_CANTREAD
typedef struct YQCMDPROBLEM {
    int  kind;
    char token[MAX_PATH];
} YQCMDPROBLEM;

/* One save or render job of the command line. */
typedef struct YQCMDBATCHJOB {
    LONG code;                  /* YQCMD_SAVEAS or YQCMD_RENDERAS */
    char szPath[MAX_PATH];      /* the file to write */
    BOOL fTemplate;             /* a TEMPLATE came before this RENDERAS */
    char szTemplate[MAX_PATH];
    BOOL fRegion;               /* a REGION came before this RENDERAS */
    char szRegion[MAX_PATH];
} YQCMDBATCHJOB;

/* What running a command line leaves for start-up. */
typedef struct YQCMDLINE {
    DWORD          dwAppFlags;  /* in and out: the program's flags */
    LONG           cJobs;
    YQCMDBATCHJOB* pJobs;       /* in command-line order; CommandLine_FreeResult frees them */
    LONG           nDepth;      /* response files being run */
    YQCMDPROBLEM   problem;     /* the last refusal */
} YQCMDLINE;

extern const YQCMDSWITCH g_CommandLineSwitches[];

/* The token buffer (a null-ended array of token pointers followed by the
 * text, cut and unquoted in place), or null when there are no tokens. */
LPSTR*  CommandLine_Tokenize(LPCSTR text, LONG* count);
void    CommandLine_FreeTokens(LPSTR* tokens);
BOOL    CommandLine_FindSwitch(const YQCMDSWITCH* table, LPCSTR name, YQCMDITEM* item);
/* 0 with the item list (a fixed-size list of YQCMDITEM, null when there
 * were none), or E_INVALIDARG with none. */
HRESULT CommandLine_Parse(HYQLIST* items, LPSTR* tokens, LONG first, LONG count);
HRESULT CommandLine_ParseEx(HYQLIST* items, LPSTR* tokens, LONG first, LONG count, YQCMDPROBLEM* problem);
/* Reads a response file and tokenises it: 0 with the tokens (null when it
 * holds none), E_INVALIDARG (too large, not text, or ending inside quotes),
 * 0x8004E007 when it cannot be opened, 0x8004E008 when it cannot be read,
 * E_OUTOFMEMORY; the problem names the file for each but the last. */
HRESULT CommandLine_ReadResponseFile(LPCSTR path, LPSTR** tokens, LONG* count, YQCMDPROBLEM* problem);

HRESULT CommandLine_Execute(LPSTR* tokens, LONG first, LONG count, YQCMDLINE* state);
HRESULT CommandLine_RunResponseFile(LPCSTR path, YQCMDLINE* state);
HRESULT CommandLine_RunString(LPCSTR text, BOOL skipFirst, YQCMDLINE* state);
/* The flags the process command line's NOWINDOW, NOLOGO, LOGO and EXIT give
 * (commandLine null: the process's), with those of the response files it
 * names, read for their switches as if they stood on the command line;
 * nothing else runs and nothing is reported. */
DWORD   CommandLine_PreScan(LPCSTR commandLine, DWORD appFlags);
/* FALSE when the command line (null: the process's) holds nothing but the
 * start-up switches NOWINDOW, NOLOGO, LOGO and EXIT: running it does no work.
 * A command line that cannot be parsed, or that names a response file, has
 * work (its refusal at least). */
BOOL    CommandLine_HasWork(LPCSTR commandLine);
void    CommandLine_FreeResult(YQCMDLINE* state);
/* The detail line that names a refusal ("" for none). */
void    CommandLine_ProblemText(const YQCMDPROBLEM* problem, LPSTR text, int size);
/* The program's flags after a NOWINDOW, NOLOGO, LOGO or EXIT item (others
 * leave them). */
DWORD   CommandLine_ApplyFlag(LONG code, DWORD flags);

#endif
