// internet.cpp - mail through the system's simple mail interface and the
// maker's web pages.
//
// The mail library is loaded from the system folder only.  Web addresses
// come from a setting, so only http and https addresses are ever handed to
// the shell: anything else could start a program.
#include <windows.h>
#include <mapi.h>
#include <shellapi.h>
#include <string.h>
#include <string>
#include "talunk.h"

namespace talunk {
namespace {

// Sends mail through the system's MAPI library and opens web pages through the shell, with the
// feedback address and the web base address taken from kernel settings or these defaults. Feedback
// passes through Internet_SendMail, which first checks that mail is set up, while
// Internet_MailFile goes straight to sendMail. Web pages are built from a checked base address and
// a fixed query. No state is kept between calls: the mail library is loaded and freed within each
// send.
const char kDefaultFeedback[] = "feedback@halvorn-ostrel.example";
const char kDefaultWeb[] = "https://www.halvorn-ostrel.example/info";

std::string kernelSetting(LONG number, const char* fallback)
{
    char buffer[1024];
    YqGetMetricStringEx(YQ_KERNEL_METRICS, number, buffer, sizeof(buffer), fallback, FALSE);
    // Returned as a string object, so the text outlives the local buffer.
    return buffer;
}

bool mailConfigured()
{
    char mapi[8], mapix[8];
    GetProfileStringA("MAIL", "MAPI", "0", mapi, sizeof(mapi));
    GetProfileStringA("MAIL", "MAPIX", "0", mapix, sizeof(mapix));
    // Either entry is enough, and a missing one reads as "0". Any other text counts as configured,
    // so the short buffers do no harm to the test.
    return strcmp(mapi, "0") != 0 || strcmp(mapix, "0") != 0;
}

HRESULT sendMail(HWND owner, const char* subject, const char* name, const char* address, const char* filePath,
                 const char* attachmentName)
{
    HMODULE library = LoadLibraryExA("mapi32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!library)
        return E_FAIL;
    LPMAPISENDMAIL send = (LPMAPISENDMAIL)(void*)GetProcAddress(library, "MAPISendMail");
    if (!send) {
        FreeLibrary(library);
        return E_FAIL;
    }
    char subjectText[255] = "";
    lstrcpynA(subjectText, subject ? subject : "", sizeof(subjectText));  // at most 254 characters
    MapiRecipDesc recipient{};
    MapiFileDesc attachment{};
    MapiMessage message{};
    message.lpszSubject = subjectText;
    // A file is sent without a recipient, which the user picks in the mail dialog. Without a file
    // the message goes to the given recipient and has no attachment.
    if (filePath) {
        // A position of -1 tells MAPI that the attachment has no place within the message text.
        attachment.nPosition = (ULONG)-1;
        attachment.lpszPathName = const_cast<char*>(filePath);
        attachment.lpszFileName = const_cast<char*>(attachmentName);
        message.nFileCount = 1;
        message.lpFiles = &attachment;
    } else {
        recipient.ulRecipClass = MAPI_TO;
        recipient.lpszName = const_cast<char*>(name);
        recipient.lpszAddress = const_cast<char*>(address);
        message.nRecipCount = 1;
        message.lpRecips = &recipient;
    }
    HCURSOR oldCursor = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    // Disabling the owner makes the mail dialog behave as modal to it.
    if (owner) {
        EnableWindow(owner, FALSE);
        SetCapture(owner);
    }
    SetFocus(nullptr);
    // The message, recipient and attachment are locals, which works because the call returns only
    // when the mail dialog is done.
    ULONG code = send(0, (ULONG_PTR)owner, &message, MAPI_LOGON_UI | MAPI_DIALOG, 0);
    if (owner) {
        ReleaseCapture();
        // Enabled again before it is activated, since a disabled window does not take activation.
        EnableWindow(owner, TRUE);
        SetActiveWindow(owner);
    }
    SetCursor(oldCursor);
    // Freed only after the call, as send points into this library.
    FreeLibrary(library);
    // Cancelling the dialog or failing to log on counts as success, so callers report an error
    // only when sending itself went wrong.
    return (code == SUCCESS_SUCCESS || code == MAPI_USER_ABORT || code == MAPI_E_LOGIN_FAILURE) ? S_OK : E_FAIL;
}

// Only plain http and https addresses, without blanks, quotes or control characters.
bool isWebAddress(const std::string& url)
{
    if (_strnicmp(url.c_str(), "http://", 7) != 0 && _strnicmp(url.c_str(), "https://", 8) != 0)
        return false;
    // Read as unsigned, so bytes beyond ASCII compare as 128 to 255 and are caught by the last
    // test.
    for (unsigned char c : url)
        if (c <= ' ' || c == '"' || c >= 0x7F)
            return false;
    return true;
}

}  // namespace
}  // namespace talunk

using namespace talunk;

YQEXPORT HRESULT YQAPI Internet_MailFile(HWND owner, LPCSTR filePath, LPCSTR attachmentName, LPCSTR subject)
{
    if (!filePath)
        return E_POINTER;
    return sendMail(owner, subject, nullptr, nullptr, filePath, attachmentName);
}

YQEXPORT HRESULT YQAPI Internet_SendMail(HWND owner, LPCSTR subject, LPCSTR recipientName,
                                         LPCSTR recipientAddress)
{
    // Returns a status of its own when no mail is set up, so a caller can tell this from a failed
    // send.
    if (!mailConfigured())
        return YQ_S_NOSYNC;
    return sendMail(owner, subject, recipientName, recipientAddress, nullptr, nullptr);
}

YQEXPORT HRESULT YQAPI Internet_SendFeedback(HWND owner, LPCSTR subject)
{
    // MAPI addresses carry their type in front, here "SMTP:". The same text serves as the display
    // name.
    std::string address = "SMTP:" + kernelSetting(YQSETTING_FEEDBACKADDRESS, kDefaultFeedback);
    return Internet_SendMail(owner, subject, address.c_str(), address.c_str());
}

YQEXPORT INT_PTR YQAPI Internet_BrowseWebPage(HWND, int page)
{
    const char* query;
    switch (page) {
    case YQWEB_NEWS: query = "Place=News"; break;
    case YQWEB_FAQ: query = "Place=FAQ"; break;
    case YQWEB_SUPPORT: query = "Place=Support"; break;
    case YQWEB_HOME: query = "Place=Home"; break;
    case YQWEB_PRODUCT: query = "Product=Companion"; break;
    // An unknown page ends here with 0, before any setting is read.
    default: return 0;
    }
    std::string base = kernelSetting(YQSETTING_WEBADDRESS, kDefaultWeb);
    // Checking the base alone is enough, as the query added below is one of the fixed texts above.
    if (!isWebAddress(base))
        return SE_ERR_ACCESSDENIED;
    // A base ending in "/info" gives "/info?Place=News", and one ending in "?a=1" gives
    // "?a=1&Place=News".
    std::string url = base + (base.find('?') == std::string::npos ? "?" : "&") + query;
    char windows[MAX_PATH] = "";
    GetWindowsDirectoryA(windows, sizeof(windows));
    // ShellExecute reports success with a value above 32. The refusal above uses one of its own
    // error codes, so callers can test both the same way.
    return (INT_PTR)ShellExecuteA(GetDesktopWindow(), "open", url.c_str(), nullptr, windows, SW_HIDE);
}
