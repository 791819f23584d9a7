/* yqfileio/settingspage.h - a filter's embedded settings page (the AIFF
 * filter's sample size choice): a plain table of five operations, handed
 * out by the filter's QueryInterface with a reference on the filter that
 * the holder releases when it is done with the page. */
#ifndef YQFILEIO_SETTINGSPAGE_H
#define YQFILEIO_SETTINGSPAGE_H

#include "filefilter.h"

/* {7D7602A0-E0B6-11D0-9DD3-00AA006BA2BA} */
YQ_DEFINE_GUID(IID_IYqFileSettingsPage, 0x7D7602A0, 0xE0B6, 0x11D0, 0x9D, 0xD3, 0x00, 0xAA, 0x00, 0x6B, 0xA2, 0xBA);

#ifdef __cplusplus
struct IYqFileSettingsPage {
    virtual HRESULT STDMETHODCALLTYPE Create(HWND parent, const RECT* rect) = 0;       /* E_INVALIDARG without an audio source */
    virtual HRESULT STDMETHODCALLTYPE Destroy() = 0;                                   /* removes the page's window */
    virtual HRESULT STDMETHODCALLTYPE GetSize(SIZE* size) = 0;                         /* the page's size in pixels */
    virtual HRESULT STDMETHODCALLTYPE SetStreams(const YQSTREAMINFO* source, const YQSTREAMINFO* destination) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetStreamInfo(YQSTREAMINFO* destination) = 0;    /* with the chosen format */
};
#else
typedef struct IYqFileSettingsPage IYqFileSettingsPage;
#endif

#endif
