/* talun/results.h - the program's result codes.
 *
 * The kernel's codes (talunk/base.h, talunk/plugingraph.h, talunk/transport.h)
 * keep their names wherever the program answers them; the codes below are
 * the program's own, by the subsystem that answers them.  Several share a
 * number with a kernel code of another meaning: the caller's context tells
 * them apart.
 */
#ifndef TALUN_RESULTS_H
#define TALUN_RESULTS_H

#include "talunk/base.h"

/* Projects and their records. */
#define YQ_E_REFUSED         ((HRESULT)0x8004E001L)
#define YQ_E_NULLTRACK       ((HRESULT)0x8004E025L)
#define YQ_E_VIDEOSLOT       ((HRESULT)0x800404B0L)
#define YQ_E_NOTEMPNAME      ((HRESULT)0x8004E00DL) /* no temporary name for the undo store */
#define YQ_S_PROJECTDAMAGED  ((HRESULT)0x0004E010L) /* opened, but the file is damaged or ends early */

/* The edit list. */
#define YQ_S_EDLPARSE        ((HRESULT)0x0004E000L) /* a line could not be parsed (the detail names it) */
#define YQ_E_EDLLINE         ((HRESULT)0x8004E00BL) /* the code of the parse error's detail line */

/* The media pool. */
#define YQ_S_MEDIAOFFLINE    ((HRESULT)0x0004E003L) /* added, but the file cannot be opened */
#define YQ_S_NOVIDEO         ((HRESULT)0x0004E006L) /* opened, but its video cannot be decoded */
#define YQ_E_WRONGSTREAM     ((HRESULT)0x8004E000L) /* a reader asked of a stream of another type */
#define YQ_E_VIDEOBLACK      ((HRESULT)0x8004E01FL) /* the detail line of a video shown as black frames */

/* Track plug-in chains. */
#define YQ_E_CHAINFULL       ((HRESULT)0x8004E02EL) /* the track can take no more plug-ins */

/* The disk reader. */
#define YQ_E_NOQUEUE         ((HRESULT)0x8004E003L) /* a queue cannot be initialised */
#define YQ_E_NOSLOT          ((HRESULT)0x8004E02CL) /* no free I/O slot within 10 seconds */
#define YQ_E_NOREADER        ((HRESULT)0x8004E0A3L) /* the stream's reader cannot be obtained */

/* The engine and recording. */
#define YQ_E_NODENOTFOUND    ((HRESULT)0x8004E00AL)
#define YQ_E_TAKEWRITE       ((HRESULT)0x8004E009L)
#define YQ_E_TAKEOPEN        ((HRESULT)0x8004E007L) /* a take or peak file cannot be created */
#define YQ_E_FREEBUFFERS     ((HRESULT)0x8004E018L)
#define YQ_E_NAMEEXISTS      ((HRESULT)0x8004E032L)

/* Rendering.  A render with nothing to write answers YQ_S_NOTHINGDONE. */
#define YQ_E_RENDERREFUSED   ((HRESULT)0x8004E001L) /* beyond 96,000 Hz or 24 bits */
#define YQ_E_FILEINUSE       ((HRESULT)0x8004E051L)
#define YQ_E_NOPLAYER        ((HRESULT)0x8004E0A6L)
#define YQ_E_RULERTAKEN      ((HRESULT)0x8004E0A7L) /* a file's video not placed: the Video Ruler shows another */

#endif
