// basefilter.h - the base of every built-in file filter: the defaults of
// the 48 operations (internal).
#pragma once
#include "fileiostate.h"
#include "common/comobject.h"
#include <new>

namespace yqfileio {

// Filters live in zero-filled global memory, as every object of the library,
// start with the list's reference, and answer only the filter id (not
// IUnknown itself).
class CYqFileFilter : public talun::ComObject<IYqFileFilter> {
public:
    CYqFileFilter() : talun::ComObject<IYqFileFilter>(1) {}
    ~CYqFileFilter() override = default;

    void setIndex(LONG index) { index_ = index; }
    LONG index() const { return index_; }

    HRESULT STDMETHODCALLTYPE BuildFormatList(LONG* count) override;
    HRESULT STDMETHODCALLTYPE GetAttribCount(YQFILEFORMATINFO*, YQSTREAMINFO*, LONG* count) override;
    HRESULT STDMETHODCALLTYPE GetAttribName(YQFILEFORMATINFO*, YQSTREAMINFO*, LONG, LPSTR text, int size) override;
    BOOL STDMETHODCALLTYPE IsMoreFileInfo() override { return TRUE; }
    BOOL STDMETHODCALLTYPE IsMoreStreamInfo(YQSTREAMINFO*) override { return FALSE; }
    HRESULT STDMETHODCALLTYPE SetFileInfo(HWND, YQFILEINFO*, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetStreamInfo(HWND, YQSTREAMINFO*, YQSTREAMINFO*, DWORD, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetUnopenedFileInfo(LPCSTR, YQFILEINFO*) override { return E_NOTIMPL; }
    int STDMETHODCALLTYPE GetStreamCountFromPath(LPCSTR) override { return 0; }
    LONG STDMETHODCALLTYPE GetStreamKind(HYQFILE, LONG) override { return E_NOTIMPL; }
    DWORD STDMETHODCALLTYPE GetFileExtra(LPCSTR, void** block) override;
    HRESULT STDMETHODCALLTYPE GetSummaryInfo(YQFILTERFILE, HYQLIST, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetSummaryInfo(YQFILTERFILE, HYQLIST, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Create(LPCSTR, DWORD, YQFILTERFILE*, void*, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Open(LPCSTR, DWORD, YQFILTERFILE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OpenEx(LPCSTR, DWORD, YQFILTERFILE*, DWORD, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Close(YQFILTERFILE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CopyStreamExtra(YQSTREAMINFO*, const YQSTREAMINFO*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetStreamInfo(YQFILTERSTREAM, YQSTREAMINFO*, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetStreamInfoFromPath(LPCSTR, LONG, YQSTREAMINFO*, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FreeStreamInfo(YQSTREAMINFO*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE FreeStreamExtra(YQSTREAMINFO*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE AddStream(YQFILTERFILE, DWORD, IStream*, const void*, YQSTREAMINFO*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OpenStream(YQFILTERFILE, LONG, DWORD, YQSTREAMINFO*, YQFILTERSTREAM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CloseStream(YQFILTERSTREAM) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Seek(YQFILTERSTREAM, LONGLONG, DWORD, LONGLONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SeekReport(YQFILTERSTREAM, LONGLONG, DWORD, LONGLONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SeekTime(YQFILTERSTREAM, LONGLONG, DWORD, LONGLONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SeekBytes(YQFILTERSTREAM, LONGLONG, DWORD, LONGLONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetLength(YQFILTERSTREAM, LONGLONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDuration(YQFILTERSTREAM, double*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Read(YQFILTERSTREAM, void*, LONG, LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ReadFrame(YQFILTERSTREAM, void**, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetRawDataInfo(YQFILTERSTREAM, LONGLONG*, LONGLONG*, HANDLE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SaveData(YQFILTERFILE, WRITE_STATUS*, YQWRITEPROGRESS) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetUserValue(UINT_PTR, DWORD) override { return E_NOTIMPL; }
    void* STDMETHODCALLTYPE Destroy(DWORD flags) override;

protected:
    REFIID interfaceId() const override { return IID_IYqFileFilter; }
    bool answersUnknown() const override { return false; }
    void finalRelease() override { Destroy(1); }

    // Fills the type part of a file record as the placeholder types do:
    // zeroed, filter index, texts unless flags bit 0, caps, kinds.
    HRESULT fillTypeOnlyFileInfo(YQFILTERFILE file, YQFILEINFO* info, DWORD flags);

    LONG index_ = 0;
    LONG formatCount_ = 0;
};

// The built-in filters (one file each).
CYqFileFilter* createWaveFilter();
CYqFileFilter* createAiffFilter();
CYqFileFilter* createProjectFilter();
CYqFileFilter* createEdlFilter();

}  // namespace yqfileio
