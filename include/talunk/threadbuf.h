/* talunk/threadbuf.h - per-thread scratch buffers of 128 KB. */
#ifndef TALUNK_THREADBUF_H
#define TALUNK_THREADBUF_H

#include "talunk/base.h"

#define YQTHREADBUF_SIZE 0x20000 /* bytes of every thread's scratch buffer */

/* The calling thread's zero-filled scratch buffer, created on first use;
 * *size (when given) gets YQTHREADBUF_SIZE; null when the list does not exist. */
YQEXPORT LPVOID YQAPI YqThreadBuf_Get(DWORD* size);
/* Frees the calling thread's buffer (at thread detach). */
YQEXPORT void YQAPI YqThreadBuf_FreeCurrent(void);
/* Frees every buffer and destroys the list (at process detach). */
YQEXPORT void YQAPI YqThreadBuf_FreeAll(void);
/* Creates the list when missing (at process attach); the list creation result. */
YQEXPORT HRESULT YQAPI YqThreadBuf_CreateList(void);

#endif
