// basefilter.cpp - defaults of the file filter operations shared by the
// built-in filters.
#include "basefilter.h"

namespace yqfileio {

HRESULT STDMETHODCALLTYPE CYqFileFilter::BuildFormatList(LONG* count)
{
    formatCount_ = 1;
    if (count)
        *count = 1;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CYqFileFilter::GetAttribCount(YQFILEFORMATINFO*, YQSTREAMINFO*, LONG* count)
{
    if (count)
        *count = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CYqFileFilter::GetAttribName(YQFILEFORMATINFO*, YQSTREAMINFO*, LONG, LPSTR text, int size)
{
    if (text && size > 0)
        text[0] = 0;
    return S_OK;
}

DWORD STDMETHODCALLTYPE CYqFileFilter::GetFileExtra(LPCSTR, void** block)
{
    if (block)
        *block = nullptr;
    return 0;
}

void* STDMETHODCALLTYPE CYqFileFilter::Destroy(DWORD flags)
{
    if (flags & 1) {
        delete this;
        return nullptr;
    }
    this->~CYqFileFilter();
    return this;
}

HRESULT CYqFileFilter::fillTypeOnlyFileInfo(YQFILTERFILE file, YQFILEINFO* info, DWORD flags)
{
    if (!file || !info)
        return E_INVALIDARG;
    memset(info, 0, sizeof(*info));
    info->type.filterIndex = index_;
    if (!(flags & YQFILEINFO_NOTEXTS)) {
        GetName(info->type.name, sizeof(info->type.name));
        GetDescription(info->type.description, sizeof(info->type.description));
        GetFilterString(info->type.filterString, sizeof(info->type.filterString));
    }
    GetCaps(&info->type.caps);
    GetStreamKinds(&info->type.streamKinds);
    return S_OK;
}

}  // namespace yqfileio
