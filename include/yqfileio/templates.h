/* yqfileio/templates.h - render templates: the template record shared by
 * every format that offers templates, the filters' template interface, the
 * file type objects of the file filter manager and their enumerator.
 *
 * A template is stored as its stream (the bytes Save writes): in a ".yqt"
 * file named by a REG_SZ value, or in a REG_BINARY value, of the key
 * HKCU\<registry path>{template class id}; each value is one user template
 * and its name is the template's name.
 */
#ifndef YQFILEIO_TEMPLATES_H
#define YQFILEIO_TEMPLATES_H

#include "filefilter.h"
#include "fileapi.h"
#include <vfw.h>

/* {80A33477-DD7A-11D2-8761-00C04F8EF35F}: WAV templates. */
YQ_DEFINE_GUID(CLSID_YqWaveTemplates, 0x80A33477, 0xDD7A, 0x11D2, 0x87, 0x61, 0x00, 0xC0, 0x4F, 0x8E, 0xF3, 0x5F);
/* {0B3FF10D-E3AF-11D2-8768-00C04F8EF35F}: AVI templates. */
YQ_DEFINE_GUID(CLSID_YqAviTemplates, 0x0B3FF10D, 0xE3AF, 0x11D2, 0x87, 0x68, 0x00, 0xC0, 0x4F, 0x8E, 0xF3, 0x5F);
/* {0B3FF10E-E3AF-11D2-8768-00C04F8EF35F}: AIFF templates. */
YQ_DEFINE_GUID(CLSID_YqAiffTemplates, 0x0B3FF10E, 0xE3AF, 0x11D2, 0x87, 0x68, 0x00, 0xC0, 0x4F, 0x8E, 0xF3, 0x5F);
/* {8D258912-D3E3-11D2-875F-00C04F8EF35F} */
YQ_DEFINE_GUID(IID_IYqFileTypeObject, 0x8D258912, 0xD3E3, 0x11D2, 0x87, 0x5F, 0x00, 0xC0, 0x4F, 0x8E, 0xF3, 0x5F);
/* {8D258913-D3E3-11D2-875F-00C04F8EF35F} */
YQ_DEFINE_GUID(IID_IYqEnumFileTypeFilters, 0x8D258913, 0xD3E3, 0x11D2, 0x87, 0x5F, 0x00, 0xC0, 0x4F, 0x8E, 0xF3, 0x5F);
/* {654F2F37-E3A1-11D2-8768-00C04F8EF35F} */
YQ_DEFINE_GUID(IID_IYqFileFilterManager, 0x654F2F37, 0xE3A1, 0x11D2, 0x87, 0x68, 0x00, 0xC0, 0x4F, 0x8E, 0xF3, 0x5F);

/* The stream's constants: cbSize is the record's size in its 32-bit form
 * and is written as this number on every platform. */
#define YQTEMPLATE_SIZE    548
#define YQTEMPLATE_VERSION 0x00010000

/* The audio part of a template (C heap, owned by its record). */
typedef struct YQTEMPLATEAUDIO {
    BYTE              formatHeader[20]; /* the first 18 bytes of a WAVEFORMATEX, padded */
    DWORD             outputs;          /* 1: one file; 2 or more: several */
    WAVEFORMATEX*     format;           /* full copy, C heap; 16 bytes for PCM and float, else 18 + extra */
    YQAUDIOEXTENSION  params;           /* handed back unchanged by GetRenderParams */
    DWORD             extraSize;
    HGLOBAL           extra;            /* global block of extraSize bytes, or null */
} YQTEMPLATEAUDIO;

/* The video part of the AVI filter's templates (C heap, owned by its
 * record).  The DIBs are packed DIBs in global memory of which the header
 * and colours are meaningful; the options are an AVICOMPRESSOPTIONS record
 * of Video for Windows in a global block whose format and state blocks are
 * its own. */
typedef struct YQTEMPLATEVIDEO {
    BITMAPINFOHEADER*           sourceFormat; /* the source frames */
    DWORD                       sourceValue;  /* the program's video value, handed back unchanged */
    YQVIDEOEXTENSION            sourceInfo;   /* its dFPS is the template's frame rate */
    BITMAPINFOHEADER*           outputFormat; /* its width and height are the output frame size */
    DWORD                       outputValue;
    YQVIDEOEXTENSION            outputInfo;   /* its dFPS is the output's frame rate */
    DWORD                       optionsSize;  /* the options' size in the template stream: 44 */
    AVICOMPRESSOPTIONS*         options;
} YQTEMPLATEVIDEO;

/* One template (C heap, owned by whoever made it). */
typedef struct YQRENDERTEMPLATE {
    DWORD            cbSize;            /* YQTEMPLATE_SIZE */
    DWORD            dwVersion;         /* YQTEMPLATE_VERSION */
    LONG             index;             /* list position when selected; 0 for loaded ones */
    DWORD            nameId;            /* string id of a built-in's name, else 0 */
    DWORD            descriptionId;     /* string id of a built-in's description, else 0 */
    char             name[260];
    char             description[260];
    YQTEMPLATEAUDIO* audio;
    YQTEMPLATEVIDEO* video;
} YQRENDERTEMPLATE;

/* One entry of a filter's format list, as the audio page reads it. */
typedef struct YQTEMPLATEFORMATENTRY {
    char     name[128];
    DWORD    formatTag;
    UINT_PTR driver;                    /* the codec driver's id, 0 for none */
} YQTEMPLATEFORMATENTRY;

#ifdef __cplusplus
/* The file filter operations followed by the template operations. */
struct IYqTemplateFilter : public IYqFileFilter {
    virtual HRESULT STDMETHODCALLTYPE GetClassID(CLSID* id) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsDirty() = 0;                                     /* always S_FALSE */
    virtual HRESULT STDMETHODCALLTYPE Load(IStream* stream) = 0;                         /* becomes the current template */
    virtual HRESULT STDMETHODCALLTYPE Save(IStream* stream, BOOL clearDirty) = 0;        /* 1, or STG_E_CANTSAVE */
    virtual HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* size) = 0;              /* E_NOTIMPL */
    virtual HRESULT STDMETHODCALLTYPE GetFormatEntry(LONG index, YQTEMPLATEFORMATENTRY** entry) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPersistSite(IUnknown* site) = 0;                /* not counted */
    virtual HRESULT STDMETHODCALLTYPE PrepareTemplates() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetProjectFormat(const WAVEFORMATEX* header, DWORD outputs,
                                                       const YQAUDIOEXTENSION* params, const void* videoFormat,
                                                       DWORD videoValue, const YQVIDEOEXTENSION* videoParams,
                                                       BOOL singleFile) = 0;
    virtual HRESULT STDMETHODCALLTYPE CheckTemplateFormat(const YQTEMPLATEAUDIO* audio) = 0; /* 1: not writable */
    virtual HRESULT STDMETHODCALLTYPE GetTemplateCount(LONG* count) = 0;                 /* visible entries */
    virtual HRESULT STDMETHODCALLTYPE GetBuiltInCount(LONG* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE SelectTemplate(LONG position) = 0;                 /* S_FALSE past the end */
    virtual HRESULT STDMETHODCALLTYPE NewTemplate(YQRENDERTEMPLATE** record) = 0;
    virtual HRESULT STDMETHODCALLTYPE FreeTemplate(YQRENDERTEMPLATE** record) = 0;
    virtual HRESULT STDMETHODCALLTYPE CopyTemplate(YQRENDERTEMPLATE* destination, const YQRENDERTEMPLATE* source) = 0;
    virtual HRESULT STDMETHODCALLTYPE DiscardPendingTemplate() = 0;                      /* S_FALSE when none */
    virtual HRESULT STDMETHODCALLTYPE NewPendingTemplate(YQRENDERTEMPLATE** record) = 0;
    virtual HRESULT STDMETHODCALLTYPE SaveCurrentTemplate() = 0;
    virtual HRESULT STDMETHODCALLTYPE DeleteTemplate(LPCSTR name) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurrentTemplate(YQRENDERTEMPLATE** record) = 0; /* the filter's own */
    virtual HRESULT STDMETHODCALLTYPE GetCurrentIndex(LONG* position) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTemplateName(LONG position, LPSTR buffer, int size) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTemplateDescription(LONG position, LPSTR buffer, int size) = 0;
    virtual HRESULT STDMETHODCALLTYPE EditTemplates(HWND parent, LONG* position, DWORD unused,
                                                    const DWORD* videoPageParams, DWORD highestRate,
                                                    DWORD highestBits) = 0;             /* 0: new selection */
    virtual HRESULT STDMETHODCALLTYPE GetRenderParams(LONG* fileCount, void** videoFormat, DWORD* videoValue,
                                                      YQVIDEOEXTENSION* videoParams, WAVEFORMATEX* header,
                                                      LONG* audioStreamsPerFile, YQAUDIOEXTENSION* params) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateFromTemplate(HYQFILE* file, LPCSTR path, LONGLONG start, LONGLONG length,
                                                         IStream** videoSources, LPCSTR* videoNames, LONG videoCount,
                                                         IStream** audioSources, LPCSTR* audioNames,
                                                         LONG audioCount) = 0;
    virtual HRESULT STDMETHODCALLTYPE CloseTemplateFile(HYQFILE file) = 0;
    virtual HRESULT STDMETHODCALLTYPE SaveTemplateFile(HYQFILE file, WRITE_STATUS* status,
                                                       YQWRITEPROGRESS progress) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetTemplateFileSummary(HYQFILE file, HYQLIST list, DWORD kinds) = 0;
};

/* One writable file type of the manager; its template operations forward
 * to the filter's template interface. */
struct IYqFileTypeObject : public IPersistStream {
    virtual HRESULT STDMETHODCALLTYPE GetTemplateCount(LONG* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTemplateName(LONG position, LPSTR buffer, int size) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTemplateDescription(LONG position, LPSTR buffer, int size) = 0;
    virtual HRESULT STDMETHODCALLTYPE SelectTemplate(LONG position) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetProjectFormat(const WAVEFORMATEX* header, DWORD outputs,
                                                       const YQAUDIOEXTENSION* params, const void* videoFormat,
                                                       DWORD videoValue, const YQVIDEOEXTENSION* videoParams,
                                                       BOOL singleFile) = 0;
    virtual HRESULT STDMETHODCALLTYPE EditTemplates(HWND parent, LONG* position, DWORD unused,
                                                    const DWORD* videoPageParams, DWORD highestRate,
                                                    DWORD highestBits) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDefaultExtension(LPSTR buffer, int size) = 0;   /* "wav"; S_FALSE when none */
    virtual HRESULT STDMETHODCALLTYPE GetName(LPSTR buffer, int size) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDescription(LPSTR buffer, int size) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFileTypeInfo(YQFILETYPEINFO* info) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFilterString(LPSTR buffer, int size) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetStreamKinds(DWORD* kinds, DWORD* second) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRenderParams(LONG* fileCount, void** videoFormat, DWORD* videoValue,
                                                      YQVIDEOEXTENSION* videoParams, WAVEFORMATEX* header,
                                                      LONG* audioStreamsPerFile, YQAUDIOEXTENSION* params) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateFromTemplate(HYQFILE* file, LPCSTR path, LONGLONG start, LONGLONG length,
                                                         IStream** videoSources, LPCSTR* videoNames, LONG videoCount,
                                                         IStream** audioSources, LPCSTR* audioNames,
                                                         LONG audioCount) = 0;
    virtual HRESULT STDMETHODCALLTYPE CloseTemplateFile(HYQFILE file) = 0;
    virtual HRESULT STDMETHODCALLTYPE SaveTemplateFile(HYQFILE file, WRITE_STATUS* status,
                                                       YQWRITEPROGRESS progress) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetTemplateFileSummary(HYQFILE file, HYQLIST list, DWORD kinds) = 0;
};

/* Next hands out objects with a reference added; S_FALSE at the end. */
struct IYqEnumFileTypeFilters : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Next(ULONG count, IYqFileTypeObject** objects, ULONG* fetched) = 0;
    virtual HRESULT STDMETHODCALLTYPE Skip(ULONG count) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
    virtual HRESULT STDMETHODCALLTYPE Clone(IYqEnumFileTypeFilters** out) = 0;           /* E_NOTIMPL */
};

struct IYqFileFilterManager : public IUnknown {
    /* Types whose caps share a bit with caps and whose kinds equal kinds
     * (exact) or are 0 or share a bit with it. */
    virtual HRESULT STDMETHODCALLTYPE GetFilterEnum(IYqEnumFileTypeFilters** out, DWORD caps, DWORD kinds,
                                                    BOOL exact) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved1(DWORD_PTR, DWORD_PTR) = 0;               /* E_NOTIMPL */
    virtual HRESULT STDMETHODCALLTYPE Reserved2(DWORD_PTR, DWORD_PTR) = 0;               /* E_NOTIMPL */
    virtual HRESULT STDMETHODCALLTYPE Reserved3(DWORD_PTR, DWORD_PTR) = 0;               /* E_NOTIMPL */
};
#else
typedef struct IYqTemplateFilter IYqTemplateFilter;
typedef struct IYqFileTypeObject IYqFileTypeObject;
typedef struct IYqEnumFileTypeFilters IYqEnumFileTypeFilters;
typedef struct IYqFileFilterManager IYqFileFilterManager;
#endif

/* The registry path under HKCU, "Software\File Filters\Templates\" until changed. */
YQEXPORT HRESULT YQAPI YqTemplate_SetDefaultRegPath(LPCSTR path, int maxLength, DWORD reserved);
YQEXPORT HRESULT YQAPI YqTemplate_GetDefaultRegPath(LPSTR buffer, int size);     /* E_INVALIDARG for null */
/* The template files' folder ("DefLocation", REG_EXPAND_SZ): 0, 1 on failure, E_POINTER. */
YQEXPORT HRESULT YQAPI YqTemplate_SetDefaultSavePath(LPCSTR path);
YQEXPORT HRESULT YQAPI YqTemplate_GetDefaultSavePath(LPSTR buffer, int size);

/* The manager of the writable types (flags as YqFindFileTypes). */
YQEXPORT HRESULT YQAPI YqGetFileIOManager(IYqFileFilterManager** out, DWORD flags);
/* An enumerator over the file list's types (snapshot, not exact). */
YQEXPORT HRESULT YQAPI YqGetFileTypeFilterEnum(IYqEnumFileTypeFilters** out, DWORD caps, DWORD kinds);

#endif
