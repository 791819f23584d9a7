/* talun/fieldview.h - the record inspectors: dialogs that show the raw
 * fields of the document's records in the kernel's field dialog and, when
 * the user confirms, copy the fields their table shows back into the
 * record under the document's exclusive lock.
 *
 * Every inspector answers the dialog's result: IDOK (1) when the record
 * took the edits, anything else (cancel, failure) leaving it untouched.
 * They run on the UI thread. */
#ifndef TALUN_FIELDVIEW_H
#define TALUN_FIELDVIEW_H

#include "talun/records.h"
#include "talunk/viewfield.h"

INT_PTR FieldView_EditProject(HWND parent, YQPROJECT* doc);
INT_PTR FieldView_EditTake(HWND parent, YQREGION* take);
INT_PTR FieldView_EditMedia(HWND parent, YQMEDIA* media);
INT_PTR FieldView_EditMediaStream(HWND parent, YQMEDIASTREAM* stream);
INT_PTR FieldView_EditWaveFormat(HWND parent, WAVEFORMATEX* format);
INT_PTR FieldView_EditBitmapHeader(HWND parent, BITMAPINFOHEADER* header);
INT_PTR FieldView_EditAudioExtension(HWND parent, YQAUDIOEXTENSION* extension);
INT_PTR FieldView_EditVideoExtension(HWND parent, YQVIDEOEXTENSION* extension);

/* The audio extension's fields (the 32-byte block of a stream record). */
#define YQAEX_FDWRUVO     8
#define YQAEX_FDWBINAR    12
#define YQAEX_FINETUNE    16
#define YQAEX_BEATS       20
#define YQAEX_TIMESIG     24
#define YQAEX_TEMPO       28

#endif
