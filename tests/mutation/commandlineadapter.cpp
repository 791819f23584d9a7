// commandlineadapter.cpp - the program's command line and its response files
// in the campaign: the tokeniser and parser over damaged command lines, and
// the response-file reader over damaged files.  Nothing parsed is run.
#include <string.h>
#include "campaign.h"
#include "talun/commandline.h"

namespace mutation {
namespace {

// Passes space, quote, colon and newline on as the separators for every sample here. The call is
// qualified because an unqualified one would find only this two-argument function, which hides the
// three-argument one of the enclosing namespace.
Sample textSample(const char* name, const char* text)
{
    return mutation::textSample(name, text, " \":\n");
}

std::vector<Sample> samples()
{
    return {
        textSample("batch", "talun.exe /NOWINDOW /OPEN:\"C:\\My Projects\\a b.tal\" /TEMPLATE:\"CD quality\" "
                            "/REGION 2 /RENDERAS:out.wav /SAVEAS copy.tal /EXIT"),
        textSample("files", "talun.exe -nologo C:\\a.wav \"D:\\x \"\"y\"\" z.avi\" @more.rsp /LOGO"),
        textSample("response", "/NOWINDOW\r\n/OPEN \"C:\\p\\song.tal\"\r\n@ \"inner.rsp\"\r\n/RENDERAS:\"o u t.wav\"\r\n"),
    };
}

// Every item's value lies inside the token buffer and ends there.
void checkItems(Mutant& m, HRESULT hr, HYQLIST items, LPSTR* tokens, LONG count)
{
    // A refusal has to leave the list null, since the callers destroy whatever list they are
    // given.
    if (FAILED(hr) && items)
        m.fail("a refused command line gave items");
    if (!items)
        return;
    const char* low = tokens ? reinterpret_cast<const char*>(tokens) : nullptr;
    const char* high = low ? reinterpret_cast<const char*>(GlobalLock(GlobalHandle(tokens))) : nullptr;
    if (high)
        GlobalUnlock(GlobalHandle(tokens));
    // The bound is the size of the whole global block that starts at the token array. With null
    // tokens both low and size are zero, so an item with any value at all is reported.
    const SIZE_T size = tokens ? GlobalSize(GlobalHandle(tokens)) : 0;
    for (LONG i = 0; i < items->count; ++i) {
        const YQCMDITEM* it = reinterpret_cast<YQCMDITEM*>(items->storage) + i;
        if (it->takesValue && !it->value)
            m.fail("item %ld takes a value and has none", (long)i);
        // The range tests come first so that memchr starts inside the block and searches only what
        // is left of it: a value at offset 180 of a 200-byte block must end within 20 bytes.
        if (it->value && (it->value < low || it->value >= low + size || !memchr(it->value, 0, low + size - it->value)))
            m.fail("item %ld's value lies outside the token buffer", (long)i);
    }
    if (items->count > count)
        m.fail("%ld items from %ld tokens", (long)items->count, (long)count);
}

void readCommandLine(Mutant& m)
{
    const std::vector<uint8_t>& bytes = m.bytes();
    // The extra byte holds the terminator, so even an empty mutant is a valid string. A zero byte
    // inside the mutant ends the text early.
    char* text = reinterpret_cast<char*>(m.buffer(bytes.size() + 1));
    memcpy(text, bytes.data(), bytes.size());
    text[bytes.size()] = 0;
    LONG count = 0;
    LPSTR* tokens = CommandLine_Tokenize(text, &count);
    // Pointer and count must agree: either both are empty or neither is.
    if ((tokens == nullptr) != (count == 0))
        m.fail("%ld tokens without a buffer, or a buffer without tokens", (long)count);
    for (LONG i = 0; tokens && i < count; ++i)
        if (!tokens[i])
            m.fail("token %ld is null", (long)i);
    if (tokens && tokens[count])
        m.fail("the token array does not end with a null pointer");
    HYQLIST items = nullptr;
    YQCMDPROBLEM problem{};
    // Parsing starts at token 1 because token 0 is the program's name; the response-file reader
    // below starts at 0.
    const HRESULT hr = CommandLine_ParseEx(&items, tokens, 1, count, &problem);
    m.require(hr == S_OK, "the undamaged command line parses");
    if (hr != S_OK && hr != E_INVALIDARG)
        m.fail("parse gave 0x%08lX", (unsigned long)hr);
    if (!memchr(problem.token, 0, sizeof(problem.token)))
        m.fail("the problem's token is not terminated");
    // The items' values point into the token buffer, so this check has to run before the tokens
    // are freed.
    checkItems(m, hr, items, tokens, count);
    if (items)
        YqList_Destroy(items);
    CommandLine_FreeTokens(tokens);
    CommandLine_PreScan(text, 0);
}

void readResponseFile(Mutant& m)
{
    LPSTR* tokens = nullptr;
    LONG count = 0;
    YQCMDPROBLEM problem{};
    HRESULT hr = CommandLine_ReadResponseFile(m.path().c_str(), &tokens, &count, &problem);
    m.require(hr == S_OK && tokens, "the undamaged response file reads");
    if (FAILED(hr) && tokens)
        m.fail("a failed read gave tokens");
    HYQLIST items = nullptr;
    // This runs even after a failed read, so the parser also meets a null token array.
    hr = CommandLine_ParseEx(&items, tokens, 0, count, &problem);
    checkItems(m, hr, items, tokens, count);
    if (items)
        YqList_Destroy(items);
    CommandLine_FreeTokens(tokens);
}

}  // namespace

extern const Adapter commandLineAdapter = {".txt", samples, readCommandLine, nullptr, nullptr};
extern const Adapter responseFileAdapter = {".rsp", samples, readResponseFile, nullptr, nullptr};

}  // namespace mutation
