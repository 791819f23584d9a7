/* talunk/base.h - calling convention, result codes and basic types. */
#ifndef TALUNK_BASE_H
#define TALUNK_BASE_H

#include <windows.h>

#ifdef __cplusplus
#define YQ_EXTERN_C extern "C"
#else
#define YQ_EXTERN_C extern
#endif

/* Every export uses the standard Windows calling convention and C names. */
#define YQAPI WINAPI
#define YQEXPORT YQ_EXTERN_C

/* The system's own result codes (facility ITF, codes 0xE0xx). */
#define YQ_S_NOTHINGDONE      ((HRESULT)0x0004E001L) /* nothing was done */
#define YQ_S_CONTINUEONUI     ((HRESULT)0x0004E002L) /* continue on the UI thread */
#define YQ_S_NOSYNC           ((HRESULT)0x0004E005L) /* synchronisation not configured */
#define YQ_E_CANTCREATE       ((HRESULT)0x8004E006L) /* a file cannot be created */
#define YQ_E_CANTOPEN         ((HRESULT)0x8004E007L) /* a file cannot be opened */
#define YQ_E_READ             ((HRESULT)0x8004E008L) /* reading failed or came short */
#define YQ_E_WRITE            ((HRESULT)0x8004E009L) /* writing failed */
#define YQ_E_NOTFOUND         ((HRESULT)0x8004E00AL) /* not found */
#define YQ_E_CANCELLED        ((HRESULT)0x8004E00CL) /* cancelled, or refused while busy */
#define YQ_E_NODIALOG         ((HRESULT)0x8004E00FL) /* dialog or property page cannot be created */
#define YQ_E_BADFILEKIND      ((HRESULT)0x8004E016L) /* file kind cannot be opened */
#define YQ_E_NOTRIFF          ((HRESULT)0x8004E080L) /* not a RIFF file */
#define YQ_E_NOTLIST          ((HRESULT)0x8004E081L) /* not a list */
#define YQ_E_ZEROCHUNK        ((HRESULT)0x8004E082L) /* chunk of length 0 */
#define YQ_E_BADCHUNK         ((HRESULT)0x8004E083L) /* chunk of illegal length */

#endif
