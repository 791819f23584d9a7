// basepropertypage.h - the property page base of the DirectShow layer: an
// IPropertyPage that shows a dialog resource inside a host's property
// frame and hands the page's life to a derived class as events: connect to
// and disconnect from the object, activate, deactivate, apply, and the
// dialog's messages.
//
// Threads: the host's user-interface thread (the page's dialog lives there).
#pragma once
#include <ocidl.h>

#include "unknown.h"

namespace dshow {

class BasePropertyPage : public Unknown, public IPropertyPage {
public:
    // dialogId and titleId: the dialog template and the title string of module.
    BasePropertyPage(IUnknown* outer, HINSTANCE module, int dialogId, int titleId);
    ~BasePropertyPage() override;

    DSHOW_DELEGATING_UNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** out) override;

    // IPropertyPage
    HRESULT STDMETHODCALLTYPE SetPageSite(IPropertyPageSite* site) override;
    HRESULT STDMETHODCALLTYPE Activate(HWND parent, LPCRECT rect, BOOL modal) override;
    HRESULT STDMETHODCALLTYPE Deactivate() override;
    HRESULT STDMETHODCALLTYPE GetPageInfo(PROPPAGEINFO* info) override;
    HRESULT STDMETHODCALLTYPE SetObjects(ULONG count, IUnknown** objects) override;
    HRESULT STDMETHODCALLTYPE Show(UINT command) override;
    HRESULT STDMETHODCALLTYPE Move(LPCRECT rect) override;
    HRESULT STDMETHODCALLTYPE IsPageDirty() override;
    HRESULT STDMETHODCALLTYPE Apply() override;
    HRESULT STDMETHODCALLTYPE Help(LPCOLESTR helpDir) override;
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG* msg) override;

protected:
    virtual HRESULT OnConnect(IUnknown* object);
    virtual HRESULT OnDisconnect();
    virtual HRESULT OnActivate();
    virtual HRESULT OnDeactivate();
    virtual HRESULT OnApplyChanges();
    // The dialog procedure of the page; FALSE leaves a message to the default.
    virtual INT_PTR OnReceiveMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // Marks the page changed and tells the frame (its Apply button).
    void SetDirty();
    bool dirty() const { return dirty_; }
    HWND window() const { return window_; }
    HINSTANCE module() const { return module_; }
    // The size of the page's dialog in pixels, measured from its template.
    SIZE dialogSize() const;

private:
    static INT_PTR CALLBACK dialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HINSTANCE module_;
    int dialogId_;
    int titleId_;
    IPropertyPageSite* site_ = nullptr;
    HWND window_ = nullptr;
    bool dirty_ = false;
    bool connected_ = false;
};

}  // namespace dshow
