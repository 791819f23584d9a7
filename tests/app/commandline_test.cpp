// commandline_test.cpp - the command line: tokens, parsed items, what a run
// leaves for start-up (flags, opened files, save and render jobs), response
// files with nesting and self-reference, and the start-up pre-scan.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "shellfiles.h"
#include "temp_file.h"
#include "appdoubles.h"
#include "talun/commandline.h"
#include "talun/job.h"
#include "yqfileio.h"

namespace {

// Copies each token before the array is freed, so the result outlives it. A null array gives an
// empty list.
std::vector<std::string> tokensOf(const char* text)
{
    LONG count = -1;
    LPSTR* tokens = CommandLine_Tokenize(text, &count);
    std::vector<std::string> out;
    for (LONG i = 0; tokens && i < count; ++i)
        out.push_back(tokens[i]);
    if (tokens) {
        EXPECT_EQ(tokens[count], nullptr) << "the pointer array ends with a null pointer";
    }
    CommandLine_FreeTokens(tokens);
    return out;
}

struct Item {
    LONG code;
    std::string value;
    bool operator==(const Item& o) const { return code == o.code && value == o.value; }
};

// The parse of a whole text: its items, or the failure.
HRESULT parse(const char* text, std::vector<Item>* items, YQCMDPROBLEM* problem = nullptr)
{
    LONG count = 0;
    LPSTR* tokens = CommandLine_Tokenize(text, &count);
    HYQLIST list = nullptr;
    // The parse starts at index 0 because the texts here hold no program name. Blank text arrives
    // as a null token array with count 0 and is parsed as an empty list.
    const HRESULT hr = CommandLine_ParseEx(&list, tokens, 0, count, problem);
    items->clear();
    for (LONG i = 0; list && i < list->count; ++i) {
        const YQCMDITEM* it = reinterpret_cast<YQCMDITEM*>(list->storage) + i;
        items->push_back({it->code, it->value ? it->value : ""});
    }
    if (list)
        YqList_Destroy(list);
    CommandLine_FreeTokens(tokens);
    return hr;
}

std::string tempFolder()
{
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    return dir;
}

// Writes the bytes as they are, embedded zeros and line ends included, and replaces a file left by
// an earlier run. The handle shares nothing, so it has to be closed before the program can read
// the file.
void writeText(const std::string& path, const std::string& text)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD put = 0;
    WriteFile(h, text.data(), (DWORD)text.size(), &put, nullptr);
    CloseHandle(h);
}

class CommandLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        shellfiles::installLoggingHandlers();
        YqErrorHandler_DetailsInit();
    }
    void TearDown() override
    {
        CommandLine_FreeResult(&state);
        FileOpen_SetHandlers(nullptr);
        YqErrorHandler_DetailsInit();
    }
    // state is carried from one call to the next, so a test with several cases has to clear what
    // it checks in between.
    HRESULT run(const char* text) { return CommandLine_RunString(text, FALSE, &state); }
    YQCMDLINE state{};
};

}  // namespace

TEST(CommandLineTokens, QuotesSpacesAndDoubledQuotes)
{
    struct Case {
        const char* text;
        std::vector<std::string> tokens;
    };
    // A quote switches quoting on or off without ending the token: x"y z"w is the one token xy zw.
    // Inside quotes a doubled quote stands for one quote character; outside, the pair opens and
    // closes at once, so a""b gives ab. A lone pair still makes a token, an empty one, and a quote
    // left open runs to the end of the text.
    const Case cases[] = {
        {"a b  c", {"a", "b", "c"}},
        {"  lead and trail  ", {"lead", "and", "trail"}},
        {"/OPEN \"C:\\My Music\\a b.wav\"", {"/OPEN", "C:\\My Music\\a b.wav"}},
        {"/OPEN:\"C:\\x y\\a.wav\" /EXIT", {"/OPEN:C:\\x y\\a.wav", "/EXIT"}},
        {"x\"y z\"w", {"xy zw"}},
        {"\"say \"\"hi\"\" now\"", {"say \"hi\" now"}},
        {"\"\"", {""}},
        {"\"unterminated quote", {"unterminated quote"}},
        {"tab\tand\r\nline ends", {"tab", "and", "line", "ends"}},
        {"a\"\"b", {"ab"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tokensOf(c.text), c.tokens) << c.text;
    LONG count = -1;
    EXPECT_EQ(CommandLine_Tokenize("", &count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(CommandLine_Tokenize("   \t ", &count), nullptr);
    EXPECT_EQ(CommandLine_Tokenize(nullptr, &count), nullptr);
}

TEST(CommandLineTokens, ManyShortTokensFitTheirBuffer)
{
    // One-character tokens need the most pointer room for their text.
    std::string text;
    // Each round adds two characters of input, but its token takes a pointer besides the letter
    // and its terminator, so a buffer measured by the length of the text alone would be too small.
    for (int i = 0; i < 2000; ++i)
        text += "a ";
    EXPECT_EQ(tokensOf(text.c_str()).size(), 2000u);
}

TEST(CommandLineParse, ItemsAndRefusals)
{
    struct Case {
        const char* text;
        HRESULT hr;
        std::vector<Item> items;
        int problem;
    };
    // A value follows the first colon or is the next token, so /OPEN:a.wav:b has the value
    // a.wav:b. A bare token is a file to open. A second slash before any colon makes the token a
    // path: /home/me/a serves as the value of /OPEN, while /EXIT in its place is a switch and
    // leaves /OPEN without one. /REGIONX:a/b has its slash only after the colon and stays an
    // unknown switch.
    const Case cases[] = {
        {"/OPEN:C:\\a.wav", S_OK, {{YQCMD_OPEN, "C:\\a.wav"}}, 0},
        {"/OPEN \"C:\\x y\\a.wav\"", S_OK, {{YQCMD_OPEN, "C:\\x y\\a.wav"}}, 0},
        {"-open C:\\a.wav", S_OK, {{YQCMD_OPEN, "C:\\a.wav"}}, 0},
        {"C:\\a.wav b.tal", S_OK, {{YQCMD_OPEN, "C:\\a.wav"}, {YQCMD_OPEN, "b.tal"}}, 0},
        {"/nowindow /NoLogo /LOGO /exit", S_OK,
         {{YQCMD_NOWINDOW, ""}, {YQCMD_NOLOGO, ""}, {YQCMD_LOGO, ""}, {YQCMD_EXIT, ""}}, 0},
        {"/TEMPLATE:\"CD quality\" /REGION 2 /RENDERAS:out.wav", S_OK,
         {{YQCMD_TEMPLATE, "CD quality"}, {YQCMD_REGION, "2"}, {YQCMD_RENDERAS, "out.wav"}}, 0},
        {"/SAVEAS copy.tal", S_OK, {{YQCMD_SAVEAS, "copy.tal"}}, 0},
        {"@resp.txt", S_OK, {{YQCMD_RESPONSE, "resp.txt"}}, 0},
        {"@ resp.txt", S_OK, {{YQCMD_RESPONSE, "resp.txt"}}, 0},
        {"/OPEN:a.wav:b", S_OK, {{YQCMD_OPEN, "a.wav:b"}}, 0},
        {"", S_OK, {}, 0},
        {"/EXIT:1", E_INVALIDARG, {}, YQCMDERR_UNEXPECTED},
        {"/EXIT:", E_INVALIDARG, {}, YQCMDERR_UNEXPECTED},
        {"a.wav /OPEN", E_INVALIDARG, {}, YQCMDERR_NOVALUE},
        {"/OPEN /EXIT", E_INVALIDARG, {}, YQCMDERR_NOVALUE},
        {"/OPEN:", E_INVALIDARG, {}, YQCMDERR_NOVALUE},
        {"/", E_INVALIDARG, {}, YQCMDERR_EMPTYNAME},
        {"-", E_INVALIDARG, {}, YQCMDERR_EMPTYNAME},
        {"/OPENX:a", E_INVALIDARG, {}, YQCMDERR_UNKNOWN},
        {"/:a", E_INVALIDARG, {}, YQCMDERR_UNKNOWN},
        {"@", E_INVALIDARG, {}, YQCMDERR_NOVALUE},
        {"/RENDERAS:out*.wav", E_INVALIDARG, {}, YQCMDERR_BADPATH},
        {"/SAVEAS \"a<b.tal\"", E_INVALIDARG, {}, YQCMDERR_BADPATH},
        {"/RENDERAS \"\"", E_INVALIDARG, {}, YQCMDERR_BADPATH},
        {"a.wav /FOO b.wav", E_INVALIDARG, {}, YQCMDERR_UNKNOWN},
        // Absolute paths of the host system (a shell's completion) are files.
        {"/home/me/demo.tal /RENDERAS:o.wav", S_OK,
         {{YQCMD_OPEN, "/home/me/demo.tal"}, {YQCMD_RENDERAS, "o.wav"}}, 0},
        {"/OPEN /home/me/a b.tal", S_OK, {{YQCMD_OPEN, "/home/me/a"}, {YQCMD_OPEN, "b.tal"}}, 0},
        {"/REGIONX:a/b", E_INVALIDARG, {}, YQCMDERR_UNKNOWN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<Item> items;
        YQCMDPROBLEM problem{};
        EXPECT_EQ(parse(c.text, &items, &problem), c.hr);
        // A refusal yields no items at all, not even those before the bad token: a.wav /FOO b.wav
        // gives an empty list.
        EXPECT_EQ(items, c.items);
        EXPECT_EQ(problem.kind, c.problem);
    }
    // A switch name longer than the table's is cut, not run past.
    std::vector<Item> items;
    std::string longName = "/" + std::string(300, 'N') + ":v";
    EXPECT_EQ(parse(longName.c_str(), &items), E_INVALIDARG);
    // A value of 400 characters is longer than MAX_PATH, 260 on Windows, and is refused, not cut
    // to fit.
    std::string longPath = "/OPEN:" + std::string(400, 'p');
    EXPECT_EQ(parse(longPath.c_str(), &items), E_INVALIDARG);
}

TEST(CommandLineParse, FirstIndexAndSwitchLookup)
{
    LONG count = 0;
    LPSTR* tokens = CommandLine_Tokenize("talun.exe /EXIT", &count);
    HYQLIST list = nullptr;
    // Index 1 passes over the program name, which as a bare token would otherwise be taken for a
    // file to open.
    ASSERT_EQ(CommandLine_Parse(&list, tokens, 1, count), S_OK);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count, 1);
    EXPECT_EQ(reinterpret_cast<YQCMDITEM*>(list->storage)[0].code, YQCMD_EXIT);
    YqList_Destroy(list);
    CommandLine_FreeTokens(tokens);
    YQCMDITEM item{};
    EXPECT_TRUE(CommandLine_FindSwitch(g_CommandLineSwitches, "renderas", &item));
    EXPECT_EQ(item.code, YQCMD_RENDERAS);
    EXPECT_TRUE(item.takesValue);
    EXPECT_FALSE(CommandLine_FindSwitch(g_CommandLineSwitches, "RENDER", &item));
}

TEST_F(CommandLine, SwitchFlagsAndResults)
{
    struct Case {
        const char* text;
        DWORD flags;
        HRESULT result;
    };
    // /NOWINDOW brings YQAPP_EXIT with it. YQAPP_LOGOSET tells that a logo switch was given and
    // YQAPP_SHOWLOGO which one; the last wins, so /LOGO /NOLOGO ends without YQAPP_SHOWLOGO. A run
    // that sets only logo flags, or nothing, answers 1, which SUCCEEDED also accepts, so compare
    // with S_OK. The text is parsed whole before an item runs: /NOWINDOW /FOO leaves no flag.
    const Case cases[] = {
        {"/NOWINDOW", YQAPP_NOWINDOW | YQAPP_EXIT, S_OK},
        {"/EXIT", YQAPP_EXIT, S_OK},
        {"/NOLOGO", YQAPP_LOGOSET, 1},
        {"/LOGO", YQAPP_LOGOSET | YQAPP_SHOWLOGO, 1},
        {"/LOGO /NOLOGO", YQAPP_LOGOSET, 1},
        {"", 0, 1},
        {"/NOWINDOW /FOO", 0, E_INVALIDARG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        state.dwAppFlags = 0;
        EXPECT_EQ(run(c.text), c.result);
        EXPECT_EQ(state.dwAppFlags, c.flags);
        EXPECT_EQ(state.cJobs, 0);
    }
    EXPECT_EQ(YqErrorHandler_GetLastError(), E_INVALIDARG) << "the refusal left a detail line";
}

TEST_F(CommandLine, RenderJobsTakeTheValuesSeenBeforeThem)
{
    // Template and region stay in force for later renders until given again: first.wav comes
    // before both and has neither, second.wav has CD quality and region 3, third.wav has the new
    // template and still region 3. The save stands in the same job list, in its place on the line.
    ASSERT_EQ(run("/SAVEAS:copy.tal /RENDERAS:first.wav /TEMPLATE:\"CD quality\" /REGION:3 "
                  "/RENDERAS second.wav /TEMPLATE:other /RENDERAS:third.wav"),
              S_OK);
    ASSERT_EQ(state.cJobs, 4);
    const YQCMDBATCHJOB* j = state.pJobs;
    EXPECT_EQ(j[0].code, YQCMD_SAVEAS);
    EXPECT_STREQ(j[0].szPath, "copy.tal");
    EXPECT_EQ(j[1].code, YQCMD_RENDERAS);
    EXPECT_STREQ(j[1].szPath, "first.wav");
    EXPECT_FALSE(j[1].fTemplate);
    EXPECT_FALSE(j[1].fRegion);
    EXPECT_STREQ(j[2].szPath, "second.wav");
    EXPECT_TRUE(j[2].fTemplate);
    EXPECT_STREQ(j[2].szTemplate, "CD quality");
    EXPECT_TRUE(j[2].fRegion);
    EXPECT_STREQ(j[2].szRegion, "3");
    EXPECT_STREQ(j[3].szTemplate, "other");
    EXPECT_STREQ(j[3].szRegion, "3");
}

TEST_F(CommandLine, OpenedFilesGoToTheirHandlersProjectFirst)
{
    YqFindFileTypes(257);
    TempFile media(shellfiles::wav(800));
    TempFile project(shellfiles::projectHeader());
    // A frame that completes the job thread's jobs, as the main frame does.
    WNDCLASSA wc{};
    wc.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        switch (m) {
        case UM_JOBDONE:
            Job_OnJobDone(reinterpret_cast<tJOB*>(lp));
            return 0;
        case UM_JOBCONTINUE:
            return Job_OnJobContinue(reinterpret_cast<tJOB*>(lp));
        case UM_JOBFINISHSYNC:
            return Job_OnJobFinishSync(reinterpret_cast<tJOB*>(lp));
        case UM_JOBQUEUEEMPTY:
            Job_OnQueueEmpty();
            return 0;
        }
        return DefWindowProcA(w, m, wp, lp);
    };
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "TalunCommandLineFrame";
    RegisterClassA(&wc);
    HWND frame = CreateWindowA(wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(frame, nullptr);
    // Set before the job thread starts, so its first message already finds the frame.
    appdoubles::shell().mainFrame = frame;
    ASSERT_TRUE(Job_StartThread(0));

    // The media stands first on the line, so finding the project first in the log proves that the
    // order goes by kind and not by place.
    const std::string text = "\"" + media.path() + "\" /OPEN:\"" + project.path() + "\"";
    EXPECT_EQ(run(text.c_str()), S_OK);
    // The project loads first; the media is placed by a queued job after it.
    const DWORD until = GetTickCount() + 20000;
    // The time left is taken as a signed difference, which stays right when the tick count wraps:
    // with until at 0x10 and the count at 0xFFFFFFF0 the difference is 0x20, 32 milliseconds. A
    // plain comparison would end the wait at once.
    while (shellfiles::opened().size() < 2 && (LONG)(until - GetTickCount()) > 0) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        // Sleeps until a message comes or 50 milliseconds pass. Without it the loop would spin,
        // and without the limit it could sleep past the deadline while no message arrives.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    ASSERT_EQ(shellfiles::opened().size(), 2u);
    EXPECT_EQ(shellfiles::opened()[0].what, "project");
    EXPECT_EQ(shellfiles::opened()[0].path, project.path());
    EXPECT_EQ(shellfiles::opened()[1].what, "media");
    EXPECT_EQ(shellfiles::opened()[1].path, media.path());
    EXPECT_EQ(shellfiles::opened()[1].kind, YQOPEN_AUDIO);
    // The thread stops before the frame is forgotten and destroyed, so no job message is directed
    // to a window that is gone.
    Job_StopThread(0);
    appdoubles::shell().mainFrame = nullptr;
    DestroyWindow(frame);

    shellfiles::opened().clear();
    const std::string mediaOnly = "/OPEN \"" + media.path() + "\"";
    // With no project to wait for, the media is opened within the run itself: the job thread has
    // stopped and no messages are dispatched, yet the log holds it right after.
    EXPECT_EQ(run(mediaOnly.c_str()), S_OK);
    ASSERT_EQ(shellfiles::opened().size(), 1u);
    EXPECT_EQ(shellfiles::opened()[0].what, "media");

    shellfiles::opened().clear();
    YqErrorHandler_DetailsInit();
    EXPECT_EQ(run("/OPEN:C:\\no\\such\\file.wav"), S_OK) << "a file that cannot be opened is reported, not refused";
    EXPECT_TRUE(shellfiles::opened().empty());
    EXPECT_EQ(YqErrorHandler_GetLastError(), YQ_E_CANTOPEN);
    YqReleaseFileTypes();
}

TEST_F(CommandLine, ResponseFilesRunNestedAndStopAtTheirDepth)
{
    const std::string dir = tempFolder();
    const std::string inner = dir + "talun_inner.rsp";
    const std::string outer = dir + "talun_outer.rsp";
    const std::string self = dir + "talun_self.rsp";
    const std::string a = dir + "talun_a.rsp";
    const std::string b = dir + "talun_b.rsp";
    const std::string empty = dir + "talun_empty.rsp";
    writeText(inner, "/NOWINDOW\r\n/RENDERAS:\"inner out.wav\"\r\n");
    writeText(outer, "/TEMPLATE:t1\n@\"" + inner + "\"\n/RENDERAS:outer.wav\n");
    writeText(self, "/EXIT @\"" + self + "\"");
    // a and b name each other, so comparing a file with the one that named it would not catch
    // them. This chain, like that of self, ends at the depth limit with YQCMDERR_TOODEEP.
    writeText(a, "@\"" + b + "\"");
    writeText(b, "@\"" + a + "\"");
    writeText(empty, "  \r\n  ");

    const std::string runOuter = "@\"" + outer + "\"";
    // The flags of the inner file reach the caller's state, but the template set before it does
    // not reach the inner render job; outer.wav, which comes after it, still has t1.
    EXPECT_EQ(run(runOuter.c_str()), S_OK);
    EXPECT_EQ(state.dwAppFlags, (DWORD)(YQAPP_NOWINDOW | YQAPP_EXIT));
    ASSERT_EQ(state.cJobs, 2);
    EXPECT_STREQ(state.pJobs[0].szPath, "inner out.wav");
    EXPECT_FALSE(state.pJobs[0].fTemplate) << "a response file's own run has its own values";
    EXPECT_STREQ(state.pJobs[1].szPath, "outer.wav");
    EXPECT_STREQ(state.pJobs[1].szTemplate, "t1");
    // The depth is back at 0 after a finished run, and below after a failed one too; otherwise the
    // next run would start nearer its limit.
    EXPECT_EQ(state.nDepth, 0);

    struct Case {
        std::string file;
        HRESULT hr;
    };
    const Case cases[] = {
        {self, E_INVALIDARG}, {a, E_INVALIDARG}, {dir + "talun_missing.rsp", YQ_E_CANTOPEN}, {empty, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        YqErrorHandler_DetailsInit();
        // The jobs are freed before state is overwritten, which would lose the pointer to them.
        // The fresh state also drops the last case's problem.
        CommandLine_FreeResult(&state);
        state = YQCMDLINE{};
        EXPECT_EQ(CommandLine_RunResponseFile(c.file.c_str(), &state), c.hr);
        EXPECT_EQ(state.nDepth, 0);
        if (c.hr == E_INVALIDARG) {
            EXPECT_EQ(state.problem.kind, YQCMDERR_TOODEEP);
            EXPECT_EQ(YqErrorHandler_GetLastError(), E_INVALIDARG) << "a detail line names the file";
        }
    }
    EXPECT_EQ(CommandLine_RunResponseFile(nullptr, &state), E_INVALIDARG);
    for (const std::string& f : {inner, outer, self, a, b, empty})
        DeleteFileA(f.c_str());
}

TEST_F(CommandLine, OversizedResponseFileIsRefused)
{
    const std::string path = tempFolder() + "talun_big.rsp";
    // Blanks alone would run as an empty file and answer 1, so the refusal can come only from the
    // size, ten bytes past the limit.
    writeText(path, std::string(YQCMD_MAXRESPONSEBYTES + 10, ' '));
    EXPECT_EQ(CommandLine_RunResponseFile(path.c_str(), &state), E_INVALIDARG);
    EXPECT_EQ(state.problem.kind, YQCMDERR_TOOLARGE);
    DeleteFileA(path.c_str());
}

TEST(CommandLinePreScan, OnlyTheStartUpFlags)
{
    struct Case {
        const char* text;
        DWORD before, after;
    };
    // The first token is the program name and is skipped, so /NOWINDOW alone sets nothing. The
    // flags passed in are kept unless a switch changes them: 0x1000 comes back as it was, while
    // /NOLOGO takes YQAPP_SHOWLOGO away. A switch given a value it does not take, as /EXIT:now, is
    // not counted, though a good one before it is.
    const Case cases[] = {
        {"talun.exe /NOWINDOW", 0, YQAPP_NOWINDOW | YQAPP_EXIT},
        {"talun.exe /NOLOGO /EXIT", YQAPP_SHOWLOGO, YQAPP_LOGOSET | YQAPP_EXIT},
        {"\"C:\\Program Files\\talun.exe\" /LOGO a.wav /RENDERAS:o.wav", 0, YQAPP_LOGOSET | YQAPP_SHOWLOGO},
        // A command line that will be refused still runs without a window
        // when it asks for none: the refusal is written out, no box waits.
        {"talun.exe /BAD /NOWINDOW", 0, YQAPP_NOWINDOW | YQAPP_EXIT},
        {"talun.exe /NOWINDOW /EXIT:now", 0, YQAPP_NOWINDOW | YQAPP_EXIT},
        {"talun.exe /EXIT:now", 0, 0},
        // An absolute path of the host system is a file, not a switch.
        {"talun.exe /NOWINDOW /home/me/demo.tal /RENDERAS:o.wav", 0, YQAPP_NOWINDOW | YQAPP_EXIT},
        {"talun.exe @C:\\no\\such\\response.txt", 0, 0},
        {"/NOWINDOW", 0, 0},
        {"talun.exe", 0x1000, 0x1000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CommandLine_PreScan(c.text, c.before), c.after) << c.text;
}

// The pre-scan reads the switches of the response files the command line
// names, through nested ones, as if they stood on it; a file that names
// itself ends at the depth limit, and one that cannot run adds nothing.
TEST(CommandLinePreScan, SwitchesOfResponseFiles)
{
    const std::string dir = tempFolder();
    const std::string inside = dir + "talun_prescan_inside.rsp";
    const std::string outer = dir + "talun_prescan_outer.rsp";
    const std::string self = dir + "talun_prescan_self.rsp";
    const std::string zero = dir + "talun_prescan_zero.rsp";
    writeText(inside, "/NOWINDOW\r\n/OPEN:demo.tal\r\n/RENDERAS:out.wav\r\n/EXIT\r\n");
    writeText(outer, "/NOLOGO @\"" + inside + "\"");
    writeText(self, "/EXIT @\"" + self + "\"");
    // The length is given because the constructor would otherwise stop at the zero: 9 characters,
    // the zero and 5 more make 15. The zero rules out the whole file, so even the /NOWINDOW before
    // it sets no flag.
    writeText(zero, std::string("/NOWINDOW\0/EXIT", 15));
    struct Case {
        std::string text;
        DWORD after;
    };
    const Case cases[] = {
        {"talun.exe @\"" + inside + "\"", YQAPP_NOWINDOW | YQAPP_EXIT},
        {"talun.exe @\"" + outer + "\"", YQAPP_NOWINDOW | YQAPP_EXIT | YQAPP_LOGOSET},
        {"talun.exe @\"" + self + "\"", YQAPP_EXIT},
        {"talun.exe @\"" + zero + "\"", 0},
        // A command line that will be refused still reads the files it names.
        {"talun.exe /BAD @\"" + inside + "\"", YQAPP_NOWINDOW | YQAPP_EXIT},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CommandLine_PreScan(c.text.c_str(), 0), c.after) << c.text;
    for (const std::string& f : {inside, outer, self, zero})
        DeleteFileA(f.c_str());
}

// Response files of other bytes than a command line are refused whole with
// the problem that names them; their run stops the command line there.
TEST_F(CommandLine, ResponseFilesThatAreNoCommandLine)
{
    const std::string dir = tempFolder();
    struct Case {
        const char* name;
        std::string bytes;
        int kind;
    };
    // The last two leave a quote open; in talun_doubled.rsp the doubled quote counts as a
    // character, so the opening one is not closed. The tokenizer by itself lets an open quote run
    // to the end of the text, but a response file with one is refused.
    const Case cases[] = {
        {"talun_zero.rsp", std::string("/NOWINDOW\0/EXIT", 15), YQCMDERR_NOTTEXT},
        {"talun_riff.rsp", std::string("RIFF\x24\x08\0\0WAVEfmt ", 16), YQCMDERR_NOTTEXT},
        {"talun_control.rsp", "/NOWINDOW \x1b[1m", YQCMDERR_NOTTEXT},
        {"talun_quote.rsp", "/OPEN:\"demo.tal /EXIT", YQCMDERR_OPENQUOTE},
        {"talun_doubled.rsp", "/OPEN:\"a \"\" b.tal", YQCMDERR_OPENQUOTE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + c.name;
        writeText(path, c.bytes);
        CommandLine_FreeResult(&state);
        state = YQCMDLINE{};
        YqErrorHandler_DetailsInit();
        const std::string line = "/NOLOGO @\"" + path + "\" /EXIT";
        EXPECT_EQ(run(line.c_str()), E_INVALIDARG);
        EXPECT_EQ(state.problem.kind, c.kind);
        EXPECT_STREQ(state.problem.token, path.c_str());
        EXPECT_FALSE(state.dwAppFlags & YQAPP_EXIT) << "nothing after the file runs";
        char text[MAX_PATH + 256];
        CommandLine_ProblemText(&state.problem, text, sizeof(text));
        EXPECT_NE(std::string(text).find(c.name), std::string::npos) << text;
        DeleteFileA(path.c_str());
    }
    // Quotes that close, and doubled quotes inside them, are a command line.
    const std::string fine = dir + "talun_fine.rsp";
    // The tab and both kinds of line end only part tokens, and the doubled quotes come out as
    // single ones: the template is a "b" c.
    writeText(fine, "/TEMPLATE:\"a \"\"b\"\" c\"\r\n\t/RENDERAS:out.wav /EXIT\n");
    CommandLine_FreeResult(&state);
    state = YQCMDLINE{};
    EXPECT_EQ(CommandLine_RunResponseFile(fine.c_str(), &state), S_OK);
    ASSERT_EQ(state.cJobs, 1);
    EXPECT_STREQ(state.pJobs[0].szTemplate, "a \"b\" c");
    DeleteFileA(fine.c_str());
    CommandLine_FreeResult(&state);
    state = YQCMDLINE{};
    // An absent file answers YQ_E_CANTOPEN, not the E_INVALIDARG of one with unusable content; the
    // problem's kind tells them apart as well.
    EXPECT_EQ(CommandLine_RunResponseFile((dir + "talun_absent.rsp").c_str(), &state), YQ_E_CANTOPEN);
    EXPECT_EQ(state.problem.kind, YQCMDERR_CANTREAD);
}
