// edlfilter.cpp - the edit decision list file type: named in the type
// lists and dialogs, never claimed by content; the program reads and
// writes the lists itself.
#include "basefilter.h"

namespace yqfileio {
namespace {

// Fetches the text in the current language on each call and copies it under the caller's buffer
// size, so no string is kept here.
void kernelText(UINT id, LPSTR text, int size)
{
    copyText(text, size, YqGetString(language(), id));
}

// Supplies only names, abilities and the stream kind, and leaves the other calls to the base
// class. Sniff refuses every file, so this type cannot be picked by looking at content.
class CEdlFileFilter : public CYqFileFilter {
public:
    BOOL STDMETHODCALLTYPE Sniff(HANDLE, LPCSTR) override { return FALSE; }
    HRESULT STDMETHODCALLTYPE GetName(LPSTR text, int size) override { kernelText(20019, text, size); return S_OK; }
    HRESULT STDMETHODCALLTYPE GetDescription(LPSTR text, int size) override { kernelText(20020, text, size); return S_OK; }
    HRESULT STDMETHODCALLTYPE GetFilterString(LPSTR text, int size) override { kernelText(20021, text, size); return S_OK; }
    HRESULT STDMETHODCALLTYPE GetFormatInfo(LONG index, YQFILEFORMATINFO* format) override
    {
        // Builds the base class's list first, since formatCount_ is the bound for the index test
        // that follows.
        BuildFormatList(nullptr);
        if (!format || index < 0 || index >= formatCount_)
            return E_INVALIDARG;
        loadText(12, format->name, sizeof(format->name));
        format->streamKind = YQSTREAM_EDL;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCaps(DWORD* caps) override { *caps = YQFILECAPS_OPEN | YQFILECAPS_WRITE; return S_OK; }
    HRESULT STDMETHODCALLTYPE GetStreamKinds(DWORD* kinds) override { *kinds = YQSTREAM_EDL; return S_OK; }
    HRESULT STDMETHODCALLTYPE GetFileInfo(YQFILTERFILE file, YQFILEINFO* info, DWORD flags) override
    {
        // The shared helper fills in the type description; no stream of the file is opened here.
        return fillTypeOnlyFileInfo(file, info, flags);
    }
};

}  // namespace

CYqFileFilter* createEdlFilter()
{
    // Gives null when memory runs out, so the caller must test the result.
    return new (std::nothrow) CEdlFileFilter();
}

}  // namespace yqfileio
