/* yqfileio/enumerators.h - enumerators of the file types, the writable
 * formats of a type and the attribute sets of a format. */
#ifndef YQFILEIO_ENUMERATORS_H
#define YQFILEIO_ENUMERATORS_H

#include "filefilter.h"

YQ_DEFINE_GUID(IID_IYqFileTypeEnum,   0xB3041F00, 0x8FC7, 0x11D0, 0x9D, 0xD3, 0x00, 0xAA, 0x00, 0x6B, 0xA2, 0xBA);
YQ_DEFINE_GUID(IID_IYqFileFormatEnum, 0xB3041F01, 0x8FC7, 0x11D0, 0x9D, 0xD3, 0x00, 0xAA, 0x00, 0x6B, 0xA2, 0xBA);
YQ_DEFINE_GUID(IID_IYqFileAttribEnum, 0xB3041F02, 0x8FC7, 0x11D0, 0x9D, 0xD3, 0x00, 0xAA, 0x00, 0x6B, 0xA2, 0xBA);

#ifdef __cplusplus
/* Next zeroes the record; S_FALSE after the last entry. */
struct IYqFileTypeEnum : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
    virtual HRESULT STDMETHODCALLTYPE Next(YQFILETYPEINFO* record) = 0;
};
struct IYqFileFormatEnum : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
    virtual HRESULT STDMETHODCALLTYPE Next(YQFILEFORMATINFO* record) = 0;
};
struct IYqFileAttribEnum : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
    virtual HRESULT STDMETHODCALLTYPE Next(YQFILEATTRIBINFO* record) = 0;
};
#else
typedef struct IYqFileTypeEnum IYqFileTypeEnum;
typedef struct IYqFileFormatEnum IYqFileFormatEnum;
typedef struct IYqFileAttribEnum IYqFileAttribEnum;
#endif

/* The enumerator of every filter of the list; S_OK or E_OUTOFMEMORY. */
YQEXPORT HRESULT YQAPI YqGetFileTypeEnum(IYqFileTypeEnum** out);
/* The enumerator of the type's writable formats; S_OK or E_OUTOFMEMORY. */
YQEXPORT HRESULT YQAPI YqGetFileFormatEnum(IYqFileFormatEnum** out, const YQFILETYPEINFO* type);
/* The enumerator of the format's attribute sets for the stream (or none); S_OK or E_OUTOFMEMORY. */
YQEXPORT HRESULT YQAPI YqGetFileAttribEnum(IYqFileAttribEnum** out, const YQFILEFORMATINFO* format,
                                           const YQSTREAMINFO* stream);

#endif
