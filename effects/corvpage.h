// corvpage.h - the frame every filter's property page is built on: the
// connection to the filter's parameter interface with its notifications,
// the page information with the help file, the context menu of presets,
// Help and About..., and context help for the controls.  A page gives its
// parameter interface, its controls' set-up and refresh, and its own
// messages.
//
// Threads: the host's user-interface thread; the filter posts its
// notifications (command 32700) to the page's window.
#pragma once
#include <basepropertypage.h>

namespace corv {

class CorvPage : public dshow::BasePropertyPage {
public:
    CorvPage(IUnknown* outer, int dialogId, int titleId, const int* helpTable, const char* filterName);
    ~CorvPage() override;
    HRESULT STDMETHODCALLTYPE GetPageInfo(PROPPAGEINFO* info) override;

protected:
    HRESULT OnConnect(IUnknown* object) override;
    HRESULT OnDisconnect() override;
    INT_PTR OnReceiveMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

    // The page's parameter interface: taken from the object (E_NOINTERFACE
    // when it is not there), released, and told the window to post to.
    virtual HRESULT takeParams(IUnknown* object) = 0;
    virtual void dropParams() = 0;
    virtual void setNotify(HWND window, UINT command) = 0;
    virtual void InitControls() = 0;
    // Refreshes the controls of a parameter from the filter (0: all).
    virtual void UpdateControls(int id) = 0;
    // The page's own messages while connected; FALSE when not its own.
    virtual INT_PTR pageMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;

    bool connected() const { return connected_; }

private:
    const int* helpTable_;
    const char* filterName_;
    IUnknown* object_ = nullptr;
    bool connected_ = false;
};

// A page of one parameter interface (with SetNotify): its connection.
template <class Params>
class ParamsPage : public CorvPage {
public:
    ParamsPage(IUnknown* outer, REFIID iid, int dialogId, int titleId, const int* helpTable, const char* filterName)
        : CorvPage(outer, dialogId, titleId, helpTable, filterName), iid_(iid)
    {
    }
    ~ParamsPage() override
    {
        // Disconnected here, while the page's own parts still exist.
        if (connected())
            OnDisconnect();
    }

protected:
    HRESULT takeParams(IUnknown* object) override
    {
        return object->QueryInterface(iid_, reinterpret_cast<void**>(&params_));
    }
    void dropParams() override
    {
        if (params_)
            params_->Release();
        params_ = nullptr;
    }
    void setNotify(HWND window, UINT command) override
    {
        if (params_)
            params_->SetNotify(window, command);
    }
    HWND item(int id) const { return GetDlgItem(window(), id); }
    void setRange(int id, int minimum, int maximum) const;

    Params* params_ = nullptr;

private:
    IID iid_;
};

template <class Params>
void ParamsPage<Params>::setRange(int id, int minimum, int maximum) const
{
    SendMessageA(item(id), 0x604, 0, minimum);  // the trackbar's and the fader's minimum
    SendMessageA(item(id), 0x605, 0, maximum);  // and maximum
}

}  // namespace corv
