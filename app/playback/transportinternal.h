// transportinternal.h - what the transport wrapper's two units share: its
// process-wide state and the small helpers over the transport.
//
// Threads (the program's thread map is app/threads.md): the context, the resume record, the chase flag and the
// simultaneous play and record switch are plain variables written on the UI
// thread; the event callback reads them on the engine's threads, and only
// the preview-stopping event clears the preview stream there.  No lock is
// taken: the transport's own locks order its calls, and the callback never
// touches windows off the UI thread (it posts to the main frame).
#pragma once
#include "talun/engine.h"
#include "talun/project.h"

namespace playback {

extern tTRANSPORTCONTEXT& g_context;  // the engine handles' record (TransportCtl_GetContext)
extern tTRANSPORTRESUME g_resume;
extern BOOL g_chase;
extern BOOL g_simultaneous;
extern YQMEDIASTREAM* volatile g_previewStream;

// The transport state word; 0 without a transport or when it cannot be read.
DWORD state();
// The transport's position of the source (0 play, 16 preview); -1 when it cannot be read.
NANOTIME position(DWORD source);
bool onUiThread();
// ORs refresh bits into the context project's word.
void refreshProject(DWORD bits);
// The kernel's error box over the main frame, with a text of the program as detail (0: none).
void errorBox(int context, HRESULT hr, UINT detailText = 0);
// A loop record of the program's play parameters.
tPLAYREGION playParams(NANOTIME loopStart, NANOTIME loopLength, BOOL loop);
void installPoll();
void removePoll();

}  // namespace playback
