/* talun/render.h - rendering the project into media files: the request the
 * Render As and Mix dialogs edit, the settings and outputs of a render, and
 * the render job on the background job thread.
 *
 * Threads: the commands, the dialogs, the preparation of the settings and
 * every completion run on the UI thread; Render_RunOutput runs on the job
 * thread, reading the render stream, on which the engine's offline render
 * calls the play engine's mix callback for the audio streams (the
 * program's thread map is app/threads.md).  The transport is stopped before a render and stays
 * stopped; the render callbacks read the project under its shared lock.
 *
 * Results: 0 success, 1 cancelled by the user (the commands), a negative
 * HRESULT on failure; YQ_S_NOTHINGDONE from Render_FillRequest when there is
 * nothing to render. */
#ifndef TALUN_RENDER_H
#define TALUN_RENDER_H

#include "talun/engine.h"
#include "talun/records.h"
#include "yqfileio/templates.h"
#include "talun/results.h"

/* Content flags of a request and of the settings. */
#define YQRENDER_AUDIO        0x01
#define YQRENDER_VIDEO        0x02
#define YQRENDER_OFFERPROJECT 0x10
#define YQRENDER_OFFEREDL     0x20

/* Kinds of the chosen file type. */
#define YQRENDER_KIND_PROJECT 16
#define YQRENDER_KIND_EDL     32

/* Kinds of an output file. */
#define YQROUT_LEFT     1  /* the left channel of a bus as a mono file */
#define YQROUT_RIGHT    2  /* the right channel of a bus as a mono file */
#define YQROUT_STEREO   3  /* one bus or the stereo mix */
#define YQROUT_ALLBUSES 4  /* every bus in one multichannel file */
#define YQROUT_MONOMIX  16 /* the mix folded to mono */

/* The error box contexts of rendering. */
#define YQ_ERRCTX_RENDER      7
#define YQ_ERRCTX_SAVE        6

/* Texts of rendering. */
#define IDS_RENDER_STATUS     195   /* "Rendering %s" */
#define IDS_RENDER_SAVESTATUS 73    /* "Writing Project %s" */
#define IDS_RENDER_SAVEAS     20381
#define IDS_RENDER_LEFT       20719
#define IDS_RENDER_RIGHT      20718
#define IDS_RENDER_NEWTRACK   22002 /* "New Track %d.wav" */
#define IDS_RENDER_MIXTITLE   50368
#define IDS_RENDER_NOPLAYER   50373
#define IDS_RENDER_EXISTS     20720 /* the question before files are replaced */
#define IDS_RENDER_NOTYPE     21920 /* no writable type has the extension */
#define IDS_RENDER_NOTEMPLATE 21921 /* the type has no template of the name */
#define IDS_RENDER_NOREGION   21922 /* the project has no region of the name */
#define IDS_RENDER_NOVIDEOTYPE 21923 /* a video-only project and a type without video */
#define IDS_RENDER_NOCONTENT  21924 /* the type holds nothing the project has */
#define IDS_RENDER_NOTPUT     21925 /* a batch render after a reported problem is not put in place */
#define IDS_RENDER_NOWRITER   21926 /* the type's outside writer is not installed */

/* The template child of the Render As dialog, the Mix to Preview dialog and their controls. */
#define IDD_RENDER_TEMPLATE    804
#define IDD_RENDER_PREVIEW     811
#define IDC_RENDER_TEMPLATE    1003
#define IDC_PREVIEW_TYPE       1004
#define IDC_RENDER_CUSTOM      9
#define IDC_RENDER_DESCRIPTION 1080
#define IDC_RENDER_COPYMEDIA   1138
#define IDC_RENDER_ENTIRE      1137
#define IDC_RENDER_MARKERS     1147

/* The program's setting of the temporary folder. */
#define YQPREF_TEMPFOLDERSETTING 10061

/* The highest rate and sample size a render writes. */
#define YQRENDER_MAXRATE      96000
#define YQRENDER_MAXBITS      24
/* Audio streams of one output at most (a mono stream per bus channel). */
#define YQRENDER_MAXSTREAMS   64

/* The request the Render As and Mix dialogs edit (copied as a whole). */
typedef struct tRENDERREQUEST {
    char               szPath[MAX_PATH];
    DWORD              fdwContent;     /* YQRENDER_ flags; 0x30 at the start */
    LONG               eTypeKind;      /* YQRENDER_KIND_PROJECT, _EDL, or a media type */
    IYqFileTypeObject* pType;          /* the chosen type (a reference), or null */
    LONG               ixTemplate;     /* 1 at the start */
    BOOL               fSelectionOnly;
    BOOL               fAddToProject;
    BOOL               fPlayAfter;
    DWORD              dwConfigKey;    /* the mixer's configuration key */
    WAVEFORMATEX       wfxBus;         /* PCM, the mixer's rate and bits, 2 channels per bus */
    LONG               cBuses;
    WAVEFORMATEX       wfxFile;        /* 2 channels in configuration 1, else 2 per bus */
    void*              apFrames[2];    /* packed bitmaps of the video frame size, or null */
    BOOL               fCopyMedia;     /* "Copy all media with project" */
    BOOL               fSaveMarkers;   /* "Save project markers in media file"; 1 at the start */
    BOOL               fHideCopyMedia; /* a Mix command uses the dialog */
    NANOTIME           ntSelStart;     /* the play view's selection (length 0: none) */
    NANOTIME           ntSelLength;
} tRENDERREQUEST;

/* One output file of a render. */
typedef struct tRENDEROUTPUT {
    LONG     nOutput;
    char     szPath[MAX_PATH];         /* the file the user sees */
    char     szWorkPath[MAX_PATH];     /* the file written, renamed to szPath when the render is done */
    LONG     cAudio;
    IStream* apAudio[YQRENDER_MAXSTREAMS];
    char     aszAudioNames[YQRENDER_MAXSTREAMS][80];
    DWORD    dwChannels;               /* the channel selection word of a one-stream output */
    DWORD    dwBusMask;
    LONG     ixBus;
    BOOL     fSkip;
    BOOL     fWritten;                 /* the work file is complete */
    BOOL     fDone;                    /* written and renamed into place */
    LONG     eKind;                    /* YQROUT_ */
    IStream* pVideo;                   /* the video stream of the output, or null */
    struct tRENDEROUTPUT* pNext;
} tRENDEROUTPUT;

typedef struct tRENDERSETTINGS {
    DWORD              fdwContent;
    IYqFileTypeObject* pType;           /* a reference */
    char               szPath[MAX_PATH];
    char               szFolder[MAX_PATH]; /* with its backslash */
    char               szBase[MAX_PATH];
    char               szExt[MAX_PATH];    /* with its dot, or empty */
    LONG               cOutputs;
    LONG               cStreamsPerFile;
    WAVEFORMATEX       wfxFile;         /* the format of one output */
    LONG               cBuses;
    NANOTIME           ntStart, ntLength, ntEnd;
    LONGLONG           cSamples;
    tMIXUSERVALUE      User;
    DWORD              dwStreamCounter;
    BOOL               fSelectionOnly, fSaveMarkers, fAddToProject, fPlayAfter;
    BOOL               fReplaceAsked;   /* the user agreed to replace existing files */
    BOOL               fShowInTrimmer;  /* show the file in the Trimmer again afterwards */
    tRENDEROUTPUT*     pOutputs;
} tRENDERSETTINGS;

/* The render job: a job record followed by the render's own data. */
typedef struct tRENDERJOB {
    tJOB             Job;
    YQPROJECT*       pProject;         /* null until a command-line job is prepared */
    LONG             cDone;            /* outputs written */
    LONG             nProgressBase;
    LONG             eStage;           /* internal */
    BOOL             fCommandLine;
    char             szTemplate[48];
    BOOL             fTemplate;
    char             szRegion[MAX_PATH]; /* the command line's region, "" for the whole project */
    tRENDERSETTINGS  Settings;
} tRENDERJOB;

#ifdef __cplusplus
extern "C" {
#endif

HRESULT Render_FillRequest(YQPROJECT* project, tRENDERREQUEST* request);
HRESULT Render_FillAudioDefaults(YQPROJECT* project, tRENDERREQUEST* request);
/* Sets the video content and the project's frame format (apFrames[0] its
 * bitmap header, apFrames[1] its YQVIDEOEXTENSION, kept by the render code
 * for the program: copies of a request share them) when the video track
 * holds events. */
HRESULT Render_FillVideoDefaults(YQPROJECT* project, tRENDERREQUEST* request);
void    Render_FreeRequest(tRENDERREQUEST* request);
HRESULT Render_PrepareSettings(tRENDERREQUEST* request, tRENDERSETTINGS* settings);
void    Render_FreeSettings(tRENDERSETTINGS* settings);
/* Makes the render job of the settings (taken over, also on failure) and submits it. */
HRESULT Render_QueueJob(YQPROJECT* project, tRENDERSETTINGS* settings);
HRESULT Render_StartJob(YQPROJECT* project, tRENDERREQUEST* request);
HRESULT Render_CreateAudioStreams(YQPROJECT* project, tRENDERSETTINGS* settings, tRENDEROUTPUT* output);
HRESULT Render_CreateVideoStreams(YQPROJECT* project, tRENDERSETTINGS* settings, tRENDEROUTPUT* output);
/* The stream of a render's video: each Read renders the next of frames
 * frames from first of the project's video track track in the header's
 * format at the extension's frame rate; Seek moves by whole frames. */
HRESULT RenderVideoStream_Create(IStream** out, YQPROJECT* project, LONG track, const BITMAPINFOHEADER* header,
                                 const YQVIDEOEXTENSION* format, LONGLONG first, LONGLONG frames);
/* Appends to list copies of the project list's markers of the range, moved
 * so that start becomes 0 (regions only when wholly inside). */
HRESULT Render_CollectMarkers(HYQLIST list, HYQLIST projectList, NANOTIME start, NANOTIME length);
typedef int (CALLBACK* YQRENDERPROGRESS)(WRITE_STATUS* status, LONGLONG position);
/* Writes one output's work file complete (fWritten); Render_CommitOutputs
 * puts every written one in place once all are written. */
HRESULT Render_RunOutput(YQPROJECT* project, tRENDERSETTINGS* settings, tRENDEROUTPUT* output,
                         YQRENDERPROGRESS progress, WRITE_STATUS* status);
/* Moves every written output over its file, all or none: when one cannot
 * be moved, those already moved are taken back and the old files return. */
HRESULT Render_CommitOutputs(tRENDERSETTINGS* settings);
/* The writable type whose extension is the type text, its template of the
 * name (null: the type's own first template) selected; YQ_E_BADFILEKIND
 * when no type has the extension, YQ_E_NOTFOUND when the type has no
 * template of the name (each with a detail line that names it). */
HRESULT Render_SettingsFromText(YQPROJECT* project, LPCSTR typeText, LPCSTR templateName, tRENDERSETTINGS* settings);
/* The command line's render job of the current project to the path: the
 * type from the path's extension, its template of the name (null: the
 * type's first), only the project's region of the name (null: the whole
 * project); a name no region has fails the job. */
HRESULT Render_QueueCommandLineRegion(LPCSTR path, LPCSTR templateName, LPCSTR region);
/* Waits until the shell has been told of every file written (a run without
 * a window tells it from a thread of its own): shut-down calls it. */
void Render_EndNotices(void);
/* The Render As command (1 when cancelled; close-after: when the chosen
 * type is the project's own, the main frame is asked to close once the
 * file is written) and its dialogs: 0 when confirmed, 1 when cancelled;
 * the request gets the chosen path, type and options. */
HRESULT Render_RenderAs(YQPROJECT* project, LPCSTR path, BOOL useProjectType, BOOL closeAfter);
HRESULT Render_ShowSaveDialog(HWND owner, tRENDERREQUEST* request, BOOL useProjectType);
HRESULT Render_ShowMixDialog(YQPROJECT* project, HWND owner, tRENDERREQUEST* request, LPCSTR extension);
HRESULT Render_ShowPreviewDialog(HWND owner, tRENDERREQUEST* request);
/* What the commands share: the transport stopped, the tracks view's
 * selection taken and the request's defaults filled (Render_FillRequest's
 * result); the template list of a dialog filled from a type (the template
 * of the name, else the index, selected; the selection's index), its
 * description shown; the pop-up help of a dialog's control. */
HRESULT Render_BeginCommand(YQPROJECT* project, tRENDERREQUEST* request);
LONG    Render_FillTemplateList(HWND dlg, IYqFileTypeObject* type, const tRENDERREQUEST* request, LPCSTR name,
                                LONG index);
void    Render_ShowTemplateDescription(HWND dlg, IYqFileTypeObject* type, LONG position);
void    Render_ShowControlHelp(const HELPINFO* info);
/* Mix to New Track and Mix to Preview (1 when cancelled); the deletion of
 * the preview files this run made. */
HRESULT Render_MixToNewTrack(YQPROJECT* project, LONG passedOn, LONG typeIndex);
HRESULT Render_MixToPreview(YQPROJECT* project);
HRESULT Render_DeletePreviewFiles(void);
/* Gives the type the request's format: a stereo bus at the project's rate
 * and bits, and the bus count. */
void    Render_GiveProjectFormat(IYqFileTypeObject* type, const tRENDERREQUEST* request);
/* Splits the settings' path into folder, base name and extension. */
void    Render_SplitPath(tRENDERSETTINGS* settings);
/* Names the outputs of the settings (their buses' names with several). */
HRESULT Render_NameOutputs(YQPROJECT* project, tRENDERSETTINGS* settings);
/* Asks once whether existing files of the outputs other than the chosen
 * name may be replaced: 0 (none exist, or yes; the settings remember it), 1 no. */
HRESULT Render_ConfirmReplace(HWND owner, tRENDERSETTINGS* settings);

#ifdef __cplusplus
}
#endif

#endif
