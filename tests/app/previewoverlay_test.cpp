// The Video Preview's guide overlays and channel views: the player calls
// each command makes, with their blocks, from a table of command runs.
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include <vector>
#include "talun/previewoverlay.h"

namespace {

// The head of one player call, enough to compare order, switch and block size; the block's bytes
// are checked apart, in the Blocks test.
struct Call {
    DWORD kind;
    BOOL on;
    DWORD size;
};

// Runs one command on the caller's state, which carries over to the next run, and returns its
// calls in order. The final call is copied to last with its block; a command that makes no calls
// leaves last as it was.
std::vector<Call> run(tPREVIEWGUIDES* s, UINT id, BOOL shift, tPREVIEWOVERLAYCALL* last = nullptr)
{
    tPREVIEWOVERLAYCALL calls[PREVIEW_OVERLAY_MAXCALLS];
    // The fill keeps an unwritten field from passing as zero: an off call has to set its on and
    // size itself to read as "1-0 ".
    memset(calls, 0xCC, sizeof(calls));
    const int n = PreviewGuides_Command(s, id, shift, calls);
    std::vector<Call> out;
    for (int i = 0; i < n; ++i)
        out.push_back(Call{calls[i].kind, calls[i].on, calls[i].size});
    if (last && n)
        *last = calls[n - 1];
    return out;
}

// Kind 1, on, 32 bytes becomes "1+32 ". Each call ends in a space, so the expected strings do too,
// and no calls give "".
std::string text(const std::vector<Call>& calls)
{
    std::string s;
    for (const Call& c : calls)
        s += std::to_string(c.kind) + (c.on ? "+" : "-") + std::to_string(c.size) + " ";
    return s;
}

}  // namespace

TEST(PreviewOverlay, CommandRuns)
{
    struct Step {
        UINT id;
        BOOL shift;
        const char* calls;  // kind, on (+) or off (-), block size
        // 0 for no guide, 1 for title safe, 2 for the grid.
        LONG shown;
        const char* channels;  // r g b a flags
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } const cases[] = {
        {"grid on and off", {{1616, FALSE, "1+32 ", 2, "0000"}, {1616, FALSE, "1-0 ", 0, "0000"}}},
        {"title safe on and off", {{1617, FALSE, "2+56 ", 1, "0000"}, {1617, FALSE, "2-0 ", 0, "0000"}}},
        {"grid turns title safe off first",
         {{1617, FALSE, "2+56 ", 1, "0000"}, {1616, FALSE, "2-0 1+32 ", 2, "0000"}}},
        {"title safe turns the grid off first",
         {{1616, FALSE, "1+32 ", 2, "0000"}, {1617, FALSE, "1-0 2+56 ", 1, "0000"}}},
        {"one channel at a time",
         {{1618, FALSE, "3+4 ", 0, "1000"}, {1620, FALSE, "5+4 ", 0, "0010"}, {1620, FALSE, "5-0 ", 0, "0000"}}},
        {"alpha with shift", {{1621, TRUE, "6+4 ", 0, "0001"}}},
        {"channels leave the guide", {{1616, FALSE, "1+32 ", 2, "0000"}, {1619, FALSE, "4+4 ", 2, "0100"}}},
        {"another command", {{1615, FALSE, "", 0, "0000"}, {1622, FALSE, "", 0, "0000"}}},
    };
    for (const Case& c : cases) {
        // Fresh for each case but kept across its steps, so a repeated command meets the state the
        // first one left and turns its item off.
        tPREVIEWGUIDES s{};
        for (const Step& step : c.steps) {
            EXPECT_EQ(step.calls, text(run(&s, step.id, step.shift))) << c.name << ", command " << step.id;
            EXPECT_EQ(step.shown, s.shown) << c.name << ", command " << step.id;
            const std::string flags = std::string(s.red ? "1" : "0") + (s.green ? "1" : "0") +
                                      (s.blue ? "1" : "0") + (s.alpha ? "1" : "0");
            EXPECT_EQ(step.channels, flags) << c.name << ", command " << step.id;
            EXPECT_EQ(s.grid != FALSE, s.shown == PREVIEW_GUIDE_GRID) << c.name;
            EXPECT_EQ(s.titleSafe != FALSE, s.shown == PREVIEW_GUIDE_TITLESAFE) << c.name;
        }
    }
}

TEST(PreviewOverlay, Blocks)
{
    tPREVIEWGUIDES s{};
    tPREVIEWOVERLAYCALL call{};
    // The block is two doubles at 0, two LONGs at 16 and eight floats at 24: 16 + 8 + 32 = 56
    // bytes, the size in the table above.
    run(&s, 1617, FALSE, &call);
    double margins[2];
    LONG counts[2];
    float colour[8];
    memcpy(margins, call.data, sizeof(margins));
    memcpy(counts, call.data + 16, sizeof(counts));
    memcpy(colour, call.data + 24, sizeof(colour));
    EXPECT_DOUBLE_EQ(0.2, margins[0]);
    EXPECT_DOUBLE_EQ(0.1, margins[1]);
    EXPECT_EQ(2, counts[0]);
    EXPECT_EQ(2, counts[1]);
    for (float f : colour)
        EXPECT_EQ(1.0f, f);

    // Title safe is still on in this state, so the command makes two calls, off then on; last
    // holds the second, the grid's 32-byte block.
    run(&s, 1616, FALSE, &call);
    LONG grid[4];
    float gridColour[4];
    memcpy(grid, call.data, sizeof(grid));
    memcpy(gridColour, call.data + 16, sizeof(gridColour));
    EXPECT_EQ(2, grid[0]);
    EXPECT_EQ(2, grid[1]);
    EXPECT_EQ(10, grid[2]);
    EXPECT_EQ(10, grid[3]);
    for (float f : gridColour)
        EXPECT_EQ(1.0f, f);

    for (BOOL shift : {FALSE, TRUE}) {
        // A new state each round, since a second 1618 on the same one would turn the channel off
        // and bring no mode.
        tPREVIEWGUIDES c{};
        run(&c, 1618, shift, &call);
        LONG mode = -1;
        memcpy(&mode, call.data, sizeof(mode));
        EXPECT_EQ(shift ? 0 : 1, mode);
    }
    EXPECT_EQ(0, PreviewGuides_Command(nullptr, 1616, FALSE, &call));
}
