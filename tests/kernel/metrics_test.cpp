/*
 * Exercises the Yq metric functions against the real registry. The fixture opens one application's
 * store, then tests write through the handle and read the raw values back, or plant raw values and
 * ask the handle for them. The registry is state shared by all the tests, so the fixture deletes
 * its application's tree before and after each one. The batch tests turn a long series of answers
 * into one string, once without a batch and once within it, and compare the two. The last pair of
 * tests exchanges values with an outside script.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <string.h>
#include <string>
#include "talunk.h"
#include "test_paths.h"

namespace {

const char kApp[] = "TalunTestMetrics";
// The same path is used below both hives. Its "1.0" comes from the version 0x010000D0: the top
// byte gives 1, the next byte gives 0, and the low word 0x00D0 does not appear.
const char kUserKey[] = "Software\\Halvorn Ostrel\\TalunTestMetrics\\1.0\\Metrics";

// Opens the test application's settings and removes them afterwards.
class KernelMetrics : public ::testing::Test {
protected:
    // Starts null so that SetUp can tell that the open really stored a handle.
    HYQMETRIC h = nullptr;
    void SetUp() override
    {
        // A run that ended before TearDown leaves its values behind, and those would break the
        // checks for missing values. The result is not checked, so a tree that does not exist
        // cannot fail the set-up.
        YqMetric_DeleteAll(kApp, 0x010000D0);
        ASSERT_EQ(YqMetric_Open(&h, kApp, 0x010000D0, nullptr), S_OK);
        ASSERT_NE(h, nullptr);
    }
    void TearDown() override
    {
        // gtest runs TearDown even after a fatal failure in SetUp, so h may still be null here;
        // closing a null handle answers S_OK. The handle is closed before the keys it refers to
        // are deleted.
        YqMetric_Close(h);
        YqMetric_DeleteAll(kApp, 0x010000D0);
    }
};

// Reads a value straight from the registry, bypassing the store.
bool rawValue(HKEY root, const char* path, const char* name, DWORD* type, BYTE* data, DWORD* size)
{
    HKEY k;
    // A missing key and a missing value both give false; a caller that must tell them apart has to
    // open the key itself.
    if (RegOpenKeyExA(root, path, 0, KEY_READ, &k) != ERROR_SUCCESS)
        return false;
    // size is the capacity of data on entry and the stored byte count on return. A value larger
    // than the capacity is an error here and so gives false as well.
    LONG rc = RegQueryValueExA(k, name, nullptr, type, data, size);
    RegCloseKey(k);
    return rc == ERROR_SUCCESS;
}

}  // namespace

// SetUp's open alone must have created the key in both hives, since nothing has been written yet.
// A second store then shows how the version and a subkey path shape the key.
TEST_F(KernelMetrics, OpenUsesMajorMinorVersionOnly)
{
    HKEY k;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kUserKey, 0, KEY_READ, &k), ERROR_SUCCESS);
    RegCloseKey(k);
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUserKey, 0, KEY_READ, &k), ERROR_SUCCESS);
    RegCloseKey(k);

    HYQMETRIC sub = nullptr;
    // 0x0203FFFF must land under "2.3": 0x02 and 0x03 are used, 0xFFFF is dropped. The subkey has
    // two levels, and neither exists beforehand.
    ASSERT_EQ(YqMetric_Open(&sub, kApp, 0x0203FFFF, "Deep\\Er"), S_OK);
    EXPECT_EQ(YqSetMetric(sub, 1, 9), S_OK);
    YqMetric_Close(sub);
    DWORD type = 0, v = 0, size = sizeof(v);
    EXPECT_TRUE(rawValue(HKEY_CURRENT_USER,
                         "Software\\Halvorn Ostrel\\TalunTestMetrics\\2.3\\Metrics\\Deep\\Er", "1",
                         &type, (BYTE*)&v, &size));
    EXPECT_EQ(v, 9u);
    // TearDown passes version 1.0, so this test has to remove its 2.3 tree itself.
    YqMetric_DeleteAll(kApp, 0x0203FFFF);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Halvorn Ostrel\\TalunTestMetrics\\2.3\\Metrics",
                            0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
}

// A positive number goes to the user hive and a negative one to the machine hive under its
// absolute value. The name has no prefix for a DWORD, S for a string and B for binary, so -3 as
// binary becomes "B3" in the machine hive.
TEST_F(KernelMetrics, SignChoosesHiveAndTypeChoosesName)
{
    ASSERT_EQ(YqSetMetric(h, 17, 5), S_OK);
    ASSERT_EQ(YqSetMetric(h, -17, 6), S_OK);
    ASSERT_EQ(YqSetMetricString(h, 42, "abc"), S_OK);
    const BYTE blob[3] = {1, 2, 3};
    ASSERT_EQ(YqSetMetricBinary(h, -3, blob, 3), S_OK);

    // The string's size is 4 because "abc" is stored with its terminator.
    struct Case { HKEY root; const char* name; DWORD type; DWORD size; } cases[] = {
        {HKEY_CURRENT_USER, "17", REG_DWORD, 4},
        {HKEY_LOCAL_MACHINE, "17", REG_DWORD, 4},
        {HKEY_CURRENT_USER, "S42", REG_SZ, 4},
        {HKEY_LOCAL_MACHINE, "B3", REG_BINARY, 3},
    };
    for (const Case& c : cases) {
        // The query overwrites size with the stored length, so the capacity of 16 is set again for
        // each case.
        DWORD type = 0, size = 16;
        BYTE data[16];
        EXPECT_TRUE(rawValue(c.root, kUserKey, c.name, &type, data, &size)) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
        EXPECT_EQ(size, c.size) << c.name;
    }
    EXPECT_EQ(YqGetMetric(h, 17), 5u);
    EXPECT_EQ(YqGetMetric(h, -17), 6u);
    // The string S42 is not the DWORD 42.
    EXPECT_EQ(YqGetMetric(h, 42), 0u);
    EXPECT_EQ(YqDoesMetricExist(h, 42, REG_SZ), S_OK);
    EXPECT_EQ(YqDoesMetricExist(h, 42, REG_DWORD), S_FALSE);
    // The string was stored under 42, in the user hive; -42 looks for S42 in the machine hive and
    // must not fall back to the other one.
    EXPECT_EQ(YqDoesMetricExist(h, -42, REG_SZ), S_FALSE);
}

TEST_F(KernelMetrics, UserValueIsNotFoundByNegativeNumber)
{
    ASSERT_EQ(YqSetMetric(h, 17, 11), S_OK);
    EXPECT_EQ(YqGetMetric(h, 17), 11u);
    EXPECT_EQ(YqGetMetric(h, -17), 0u);
    // The arguments after the number are minimum, maximum and default. The default 33 lies within
    // 0 to 100 and comes back unchanged.
    EXPECT_EQ(YqGetMetricEx(h, -17, 0, 100, 33), 33);
    EXPECT_EQ(YqDoesMetricExist(h, -17, REG_DWORD), S_FALSE);
}

// Walks one number through missing, too large, negative and zero. The range applies to the result
// whether it was stored or is the default.
TEST_F(KernelMetrics, GetMetricExDefaultsAndClamps)
{
    EXPECT_EQ(YqGetMetricEx(h, 5, 0, 3, 7), 3);    // missing: the default is clamped too
    // The default 7 lies below the minimum and is raised to 10.
    EXPECT_EQ(YqGetMetricEx(h, 5, 10, 20, 7), 10);
    YqSetMetric(h, 5, 250);
    EXPECT_EQ(YqGetMetricEx(h, 5, 0, 3, 7), 3);
    EXPECT_EQ(YqGetMetricEx(h, 5, 0, 0, 7), 250);  // min == max: no clamping
    // Stored as 0xFFFFFFFC. Compared as unsigned it would exceed the maximum and give 2; compared
    // as signed it lies below the minimum and gives -2.
    YqSetMetric(h, 5, (DWORD)-4);
    EXPECT_EQ(YqGetMetricEx(h, 5, -2, 2, 0), -2);  // signed comparison
    // The stored value is not 1, yet the answer must equal TRUE exactly, so any non-zero value
    // such as this one is reduced to TRUE.
    EXPECT_EQ(YqGetMetricBool(h, 5, FALSE), TRUE);
    YqSetMetric(h, 5, 0);
    EXPECT_EQ(YqGetMetricBool(h, 5, TRUE), FALSE);
    EXPECT_EQ(YqGetMetricBool(h, 6, TRUE), TRUE);
    // A value of another type is missing for the DWORD readers.
    HKEY k;
    // The value is written past the store, because the store itself would name a string "S8" and
    // never put text under the plain number.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kUserKey, 0, KEY_WRITE, &k), ERROR_SUCCESS);
    RegSetValueExA(k, "8", 0, REG_SZ, (const BYTE*)"12", 3);
    RegCloseKey(k);
    EXPECT_EQ(YqGetMetric(h, 8), 0u);
    // With minimum and maximum both 0 the range is off, so the default 77 is not cut to 0.
    EXPECT_EQ(YqGetMetricEx(h, 8, 0, 0, 77), 77);
}

// The result is the text's length without its terminator. The last argument decides what a stored
// empty string means: FALSE replaces it with the default, TRUE hands it back as it is.
TEST_F(KernelMetrics, StringReadFollowsDefaultAndKeepEmpty)
{
    char buf[8];
    memset(buf, 'x', sizeof(buf));
    EXPECT_EQ(YqGetMetricStringEx(h, 157, buf, sizeof(buf), "ENU", FALSE), 3);
    EXPECT_STREQ(buf, "ENU");
    // A null default acts as empty text: the length is 0, but the terminator is still written over
    // the earlier "ENU".
    EXPECT_EQ(YqGetMetricStringEx(h, 157, buf, sizeof(buf), nullptr, FALSE), 0);
    EXPECT_STREQ(buf, "");
    // The default is cut to the buffer.
    EXPECT_EQ(YqGetMetricStringEx(h, 157, buf, 4, "ABCDEFG", FALSE), 3);
    // Of the four bytes offered one goes to the terminator, which leaves three characters of the
    // default.
    EXPECT_STREQ(buf, "ABC");

    ASSERT_EQ(YqSetMetricString(h, 157, ""), S_OK);
    EXPECT_EQ(YqGetMetricStringEx(h, 157, buf, sizeof(buf), "DEF", FALSE), 3);
    EXPECT_STREQ(buf, "DEF");
    EXPECT_EQ(YqGetMetricStringEx(h, 157, buf, sizeof(buf), "DEF", TRUE), 0);
    EXPECT_STREQ(buf, "");

    ASSERT_EQ(YqSetMetricString(h, 157, "DEU"), S_OK);
    EXPECT_EQ(YqGetMetricStringEx(h, 157, buf, sizeof(buf), "ENU", FALSE), 3);
    EXPECT_STREQ(buf, "DEU");
    // Longer than the buffer: counts as missing, the rest is zero.
    ASSERT_EQ(YqSetMetricString(h, 157, "far too long"), S_OK);
    // The text needs 13 bytes and the buffer has 8. Filling it with 'x' first proves that the
    // reader clears the whole buffer and not just its first byte.
    memset(buf, 'x', sizeof(buf));
    EXPECT_EQ(YqGetMetricStringEx(h, 157, buf, sizeof(buf), nullptr, FALSE), 0);
    for (char c : buf)
        EXPECT_EQ(c, '\0');
}

// Four stored characters exactly fill the four-byte buffer and leave no room for a terminator. The
// test leaves open whether cut text or the default "z" comes back; it asks that the text ends
// within the buffer and that the returned length agrees with it.
TEST_F(KernelMetrics, UnterminatedStoredTextStaysTerminated)
{
    HKEY k;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kUserKey, 0, KEY_WRITE, &k), ERROR_SUCCESS);
    RegSetValueExA(k, "S9", 0, REG_SZ, (const BYTE*)"abcd", 4);  // no terminator stored
    RegCloseKey(k);
    char buf[4];
    int n = YqGetMetricStringEx(h, 9, buf, sizeof(buf), "z", FALSE);
    EXPECT_LT(n, (int)sizeof(buf));
    EXPECT_EQ(memchr(buf, 0, sizeof(buf)) != nullptr, true);
    EXPECT_EQ((int)strlen(buf), n);
}

TEST_F(KernelMetrics, BinaryReadZeroFillsAndRefusesLargerValues)
{
    const BYTE blob[6] = {9, 8, 7, 6, 5, 4};
    ASSERT_EQ(YqSetMetricBinary(h, 20, blob, sizeof(blob)), S_OK);
    // The buffer is larger than the value, and the 0xAA pattern shows which bytes the reader has
    // touched.
    BYTE buf[10];
    memset(buf, 0xAA, sizeof(buf));
    EXPECT_EQ(YqGetMetricBinary(h, 20, buf, sizeof(buf)), 6u);
    EXPECT_EQ(memcmp(buf, blob, 6), 0);
    for (int i = 6; i < 10; ++i)
        EXPECT_EQ(buf[i], 0);
    memset(buf, 0xAA, sizeof(buf));
    // The value has 6 bytes and only 4 are offered, so nothing is copied in part: the count is 0
    // and the four bytes are cleared.
    EXPECT_EQ(YqGetMetricBinary(h, 20, buf, 4), 0u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(buf[i], 0) << i;
    // Byte 4 lies outside the stated capacity of 4 and must keep its pattern.
    EXPECT_EQ(buf[4], 0xAA);
    // A missing value gives the same 0 as one that is too large; the existence check below is what
    // tells the two apart.
    EXPECT_EQ(YqGetMetricBinary(h, 21, buf, 4), 0u);
    EXPECT_EQ(YqDoesMetricExist(h, 20, REG_BINARY), S_OK);  // larger than the probe
}

// REG_EXPAND_SZ has no prefix of its own and is looked up under Z. The value is planted raw, then
// found and deleted through the store.
TEST_F(KernelMetrics, OtherTypesUseZName)
{
    HKEY k;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kUserKey, 0, KEY_WRITE, &k), ERROR_SUCCESS);
    RegSetValueExA(k, "Z12", 0, REG_EXPAND_SZ, (const BYTE*)"%x%", 4);
    RegCloseKey(k);
    EXPECT_EQ(YqDoesMetricExist(h, 12, REG_EXPAND_SZ), S_OK);
    EXPECT_EQ(YqDeleteMetric(h, 12, REG_EXPAND_SZ), S_OK);
    EXPECT_EQ(YqDoesMetricExist(h, 12, REG_EXPAND_SZ), S_FALSE);
}

// Deleting has three answers: S_OK for a value removed, E_FAIL for a value that is not there, and
// S_FALSE when there is no key to look in.
TEST_F(KernelMetrics, DeleteReportsMissingValuesAndKeys)
{
    YqSetMetric(h, 30, 1);
    EXPECT_EQ(YqDeleteMetric(h, 30, REG_DWORD), S_OK);
    EXPECT_EQ(YqDeleteMetric(h, 30, REG_DWORD), E_FAIL);
    EXPECT_EQ(YqDeleteMetric(nullptr, 30, REG_DWORD), S_FALSE);
}

// Without a key the readers answer as for a missing value, the writers fail and closing succeeds.
// Callers can therefore read through a handle whose open failed and still get their defaults.
TEST_F(KernelMetrics, NullHandleBehavesAsNoKey)
{
    char buf[4] = "zz";
    BYTE bin[2] = {1, 1};
    EXPECT_EQ(YqGetMetric(nullptr, 1), 0u);
    EXPECT_EQ(YqGetMetricEx(nullptr, 1, 0, 9, 4), 4);
    EXPECT_EQ(YqSetMetric(nullptr, 1, 1), E_FAIL);
    EXPECT_EQ(YqSetMetricString(nullptr, 1, "a"), E_FAIL);
    EXPECT_EQ(YqSetMetricBinary(nullptr, 1, bin, 2), E_FAIL);
    EXPECT_EQ(YqGetMetricBinary(nullptr, 1, bin, 2), 0u);
    // The byte held 1 before the call, so the output is cleared even when there is no key to read.
    EXPECT_EQ(bin[0], 0);
    EXPECT_EQ(YqGetMetricStringEx(nullptr, 1, buf, 4, "d", FALSE), 1);
    EXPECT_EQ(YqDoesMetricExist(nullptr, 1, REG_DWORD), S_FALSE);
    EXPECT_EQ(YqMetric_Close(nullptr), S_OK);
}

// YQ_KERNEL_METRICS is used without being opened and maps to the fixed key named below. Strings
// and binaries are refused, and the raw read confirms that the refused string was not stored.
TEST_F(KernelMetrics, KernelHandleTakesDwordsOnly)
{
    char user[MAX_PATH] = "Software\\Halvorn Ostrel\\Talun\\1.0\\Metrics\\Kernel";
    EXPECT_EQ(YqSetMetricString(YQ_KERNEL_METRICS, 99, "x"), E_FAIL);
    BYTE b = 1;
    EXPECT_EQ(YqSetMetricBinary(YQ_KERNEL_METRICS, 99, &b, 1), E_FAIL);
    DWORD type, size = 4;
    BYTE data[4];
    EXPECT_FALSE(rawValue(HKEY_CURRENT_USER, user, "S99", &type, data, &size));
    ASSERT_EQ(YqSetMetric(YQ_KERNEL_METRICS, 9876, 3), S_OK);
    EXPECT_EQ(YqGetMetric(YQ_KERNEL_METRICS, 9876), 3u);
    // The earlier query may have changed size, so the capacity is set again.
    size = 4;
    EXPECT_TRUE(rawValue(HKEY_CURRENT_USER, user, "9876", &type, data, &size));
    // This key lies outside the test application's tree, so TearDown does not reach it and the
    // test removes its own value.
    EXPECT_EQ(YqDeleteMetric(YQ_KERNEL_METRICS, 9876, REG_DWORD), S_OK);
}

TEST_F(KernelMetrics, SubKeyCountAndRecursiveDelete)
{
    // A tree wider than one pass of index-based deletion can clear.
    char path[MAX_PATH];
    for (int i = 0; i < 12; ++i) {
        for (int j = 0; j < 3; ++j) {
            HKEY k;
            snprintf(path, sizeof(path), "%s\\Tree\\K%02d\\L%d", kUserKey, i, j);
            ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, path, &k), ERROR_SUCCESS);
            RegSetValueExA(k, "v", 0, REG_SZ, (const BYTE*)"1", 2);
            RegCloseKey(k);
        }
    }
    snprintf(path, sizeof(path), "%s\\Tree", kUserKey);
    DWORD longest = 0;
    // Only direct children count: 12, not the 36 keys one level further down.
    EXPECT_EQ(YqRegGetSubKeyCount(HKEY_CURRENT_USER, path, &longest), 12);
    EXPECT_EQ(longest, 4u);  // "K00" + 1
    EXPECT_EQ(YqRegDeleteKey(HKEY_CURRENT_USER, path), ERROR_SUCCESS);
    HKEY k;
    // The recursive delete takes the named key itself, not just what is below it.
    EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &k), ERROR_SUCCESS);
    // -1 sets a missing key apart from a key without subkeys. The length is still written: it
    // drops from 4 to 1, room for a terminator alone.
    EXPECT_EQ(YqRegGetSubKeyCount(HKEY_CURRENT_USER, path, &longest), -1);
    EXPECT_EQ(longest, 1u);
    EXPECT_NE(YqRegDeleteKey(HKEY_CURRENT_USER, path), ERROR_SUCCESS);
}

TEST_F(KernelMetrics, DeleteKeyRemovesSubKeyInBothHives)
{
    HYQMETRIC sub = nullptr;
    ASSERT_EQ(YqMetric_Open(&sub, kApp, 0x010000D0, "Mixers\\1"), S_OK);
    YqSetMetric(sub, 1, 1);
    // The negative number puts a value below Mixers in the machine hive, so the delete has
    // something to remove on both sides.
    YqSetMetric(sub, -1, 1);
    YqMetric_Close(sub);
    YqSetMetric(h, 2, 2);
    // Names the parent "Mixers" although the handle was opened on "Mixers\1", so the delete has to
    // descend.
    EXPECT_EQ(YqMetric_DeleteKey(kApp, 0x010000D0, "Mixers"), S_OK);
    char path[MAX_PATH];
    snprintf(path, sizeof(path), "%s\\Mixers", kUserKey);
    HKEY k;
    EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &k), ERROR_SUCCESS);
    EXPECT_NE(RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &k), ERROR_SUCCESS);
    EXPECT_EQ(YqGetMetric(h, 2), 2u);  // the Metrics key itself stays
}

namespace {

// Every stored value of one hive's key, as "name=type:bytes" lines.
std::string rawImage(HKEY root)
{
    std::string out;
    HKEY k;
    if (RegOpenKeyExA(root, kUserKey, 0, KEY_READ, &k) != ERROR_SUCCESS)
        return out;
    // Any error ends the walk, not just the end of the list. A name or value that does not fit the
    // 64-byte arrays would cut the image short, so planted values have to stay smaller.
    for (DWORD i = 0;; ++i) {
        char name[64];
        BYTE data[64];
        // Both sizes are capacities on entry and lengths on return, so they are set afresh for
        // each value.
        DWORD nameSize = sizeof(name), dataSize = sizeof(data), type = 0;
        if (RegEnumValueA(k, i, name, &nameSize, nullptr, &type, data, &dataSize) != ERROR_SUCCESS)
            break;
        // The data is added with its explicit length, so zero bytes within a DWORD or a binary
        // stay in the image.
        out += std::string(name) + "=" + std::to_string(type) + ":" + std::string((char*)data, dataSize) + "\n";
    }
    RegCloseKey(k);
    return out;
}

void putRaw(HKEY root, const char* name, DWORD type, const void* data, DWORD size)
{
    HKEY k;
    // An ASSERT leaves only this function, not the test that called it. For text, size has to
    // include the terminator.
    ASSERT_EQ(RegOpenKeyExA(root, kUserKey, 0, KEY_WRITE, &k), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(k, name, 0, type, (const BYTE*)data, size), ERROR_SUCCESS);
    RegCloseKey(k);
}

// A store image with values of the right type, of another type than their
// name says, too long for the callers' buffers, in both hives.
void storeImage()
{
    // The user hive's "5" holds 7 and the machine hive's holds 1, so a read from the wrong hive
    // shows up in the answers.
    const DWORD one = 1, seven = 7;
    putRaw(HKEY_CURRENT_USER, "5", REG_DWORD, &seven, 4);
    putRaw(HKEY_CURRENT_USER, "S6", REG_SZ, "text", 5);
    putRaw(HKEY_CURRENT_USER, "B7", REG_BINARY, "\1\2\3", 3);
    putRaw(HKEY_CURRENT_USER, "B8", REG_SZ, "not binary", 11);
    // Four bytes is the right size for a DWORD; only the type says that this is not one.
    putRaw(HKEY_CURRENT_USER, "9", REG_BINARY, "\1\2\3\4", 4);
    putRaw(HKEY_CURRENT_USER, "S10", REG_SZ, "a text longer than eight", 25);
    putRaw(HKEY_LOCAL_MACHINE, "5", REG_DWORD, &one, 4);
    putRaw(HKEY_LOCAL_MACHINE, "S2", REG_SZ, "machine", 8);
}

// What the store answers for numbers 0-11 in both hives and all three
// kinds, then the results of deleting them all, and the keys left.
std::string answers(HYQMETRIC h)
{
    std::string out;
    for (LONG n = -11; n <= 11; ++n) {
        for (DWORD kind : {(DWORD)REG_DWORD, (DWORD)REG_SZ, (DWORD)REG_BINARY})
            out += std::to_string(YqDoesMetricExist(h, n, kind)) + ",";
        // Neither buffer is initialised, and all four bytes of bin go into the result. The
        // comparison of two runs therefore relies on the readers filling the buffers even when a
        // value is missing or too long.
        char text[8];
        BYTE bin[4];
        out += std::to_string(YqGetMetric(h, n)) + "," + std::to_string(YqGetMetricEx(h, n, 0, 0, -3)) + "," +
               std::to_string(YqGetMetricBool(h, n, 2)) + ",";
        out += std::to_string(YqGetMetricStringEx(h, n, text, sizeof(text), "dflt", FALSE)) + text + ",";
        out += std::to_string(YqGetMetricBinary(h, n, bin, sizeof(bin))) + std::string((char*)bin, 4) + "\n";
    }
    // Deleting comes last because it uses up the image; a caller has to store the image again
    // before asking a second time.
    for (LONG n = -11; n <= 11; ++n)
        for (DWORD kind : {(DWORD)REG_DWORD, (DWORD)REG_SZ, (DWORD)REG_BINARY})
            out += std::to_string(YqDeleteMetric(h, n, kind)) + ",";
    return out + "\n" + rawImage(HKEY_CURRENT_USER) + "|" + rawImage(HKEY_LOCAL_MACHINE);
}

DWORD WINAPI otherThreadBatch(void* store)
{
    // The HRESULT travels as the thread's exit code, so the caller compares it as a DWORD.
    return (DWORD)YqMetric_ReadBatch(static_cast<HYQMETRIC>(store), TRUE);
}

DWORD WINAPI otherThreadRead(void* store) { return YqGetMetric(static_cast<HYQMETRIC>(store), 12); }

DWORD onOtherThread(LPTHREAD_START_ROUTINE routine, HYQMETRIC h)
{
    HANDLE t = CreateThread(nullptr, 0, routine, h, 0, nullptr);
    // The exit code is final only once the thread has ended. The wait also keeps the two threads
    // from using the store at the same moment.
    WaitForSingleObject(t, INFINITE);
    DWORD code = 0;
    GetExitCodeThread(t, &code);
    CloseHandle(t);
    return code;
}

}  // namespace

// A read batch answers every existence check, read and delete exactly as the
// registry does, for values present, missing, of another type or too long.
TEST_F(KernelMetrics, ReadBatchAnswersAsTheRegistry)
{
    storeImage();
    const std::string plain = answers(h);
    // This is the start of the line for number 5: it exists as a DWORD (0) but not as text or
    // binary (1, 1), reads 7 twice, and is 1 as a BOOL. Without this check two equally empty runs
    // would pass as equal.
    EXPECT_NE(plain.find("0,1,1,7,7,1,"), std::string::npos) << "the image did not load";
    // The first round deleted what it found, so the second needs the same image again.
    storeImage();
    ASSERT_EQ(YqMetric_ReadBatch(h, TRUE), S_OK);
    const std::string batched = answers(h);
    EXPECT_EQ(YqMetric_ReadBatch(h, FALSE), S_OK);
    EXPECT_EQ(batched, plain);
}

// Writes through the handle during a batch are seen by it; another thread
// gets no batch of its own and reads the registry; batches nest.
TEST_F(KernelMetrics, ReadBatchFollowsWritesAndNests)
{
    ASSERT_EQ(YqMetric_ReadBatch(h, TRUE), S_OK);
    EXPECT_EQ(YqDoesMetricExist(h, 12, REG_DWORD), S_FALSE);  // listed now
    ASSERT_EQ(YqSetMetric(h, 12, 4), S_OK);
    EXPECT_EQ(YqDoesMetricExist(h, 12, REG_DWORD), S_OK);
    EXPECT_EQ(YqGetMetric(h, 12), 4u);
    EXPECT_EQ(onOtherThread(otherThreadBatch, h), (DWORD)S_FALSE);
    // The other thread has no batch, so the 4 it reads shows that the write went to the registry
    // at once and not just into the batch.
    EXPECT_EQ(onOtherThread(otherThreadRead, h), 4u);
    ASSERT_EQ(YqMetric_ReadBatch(h, TRUE), S_OK);
    EXPECT_EQ(YqDeleteMetric(h, 12, REG_DWORD), S_OK);
    // Ends the inner batch only; the checks that follow still run within the outer one.
    EXPECT_EQ(YqMetric_ReadBatch(h, FALSE), S_OK);
    EXPECT_EQ(YqDoesMetricExist(h, 12, REG_DWORD), S_FALSE);
    EXPECT_EQ(YqDeleteMetric(h, 12, REG_DWORD), E_FAIL);
    // A value another writer puts in meanwhile is seen once the batch ends.
    const DWORD five = 5;
    // Written past the handle, so the open batch has no notice of it. Nothing is asked about 12
    // until the batch has ended.
    putRaw(HKEY_CURRENT_USER, "12", REG_DWORD, &five, 4);
    EXPECT_EQ(YqMetric_ReadBatch(h, FALSE), S_OK);
    EXPECT_EQ(YqGetMetric(h, 12), 5u);
    // Both batches have ended; one end too many answers S_FALSE and is no error.
    EXPECT_EQ(YqMetric_ReadBatch(h, FALSE), S_FALSE);
    EXPECT_EQ(YqMetric_ReadBatch(nullptr, TRUE), E_INVALIDARG);
}

TEST(KernelMetricsPowerUser, MachineHiveIsWritableUnderWine)
{
    EXPECT_TRUE(YqIsPowerUser());
    HKEY k;
    // No key of this name may exist once the check above has run.
    EXPECT_NE(RegOpenKeyExA(HKEY_LOCAL_MACHINE,
                            "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\~YqTestLoginPrivilege", 0,
                            KEY_READ, &k), ERROR_SUCCESS);
}

// Windows half of metrics_registry_test.py: writes through the kernel's own
// handle and a test application's handle; the script reads them back with
// "wine reg query".
TEST(DISABLED_MetricsRegistry, WriteForRegQuery)
{
    // gtest skips tests whose suite name starts with DISABLED_ unless told to run them. The values
    // are left in place on purpose, because they are read after this process has finished.
    ASSERT_EQ(YqSetMetric(YQ_KERNEL_METRICS, 17, 5), S_OK);
    ASSERT_EQ(YqSetMetric(YQ_KERNEL_METRICS, -17, 0x1234), S_OK);
    HYQMETRIC h = nullptr;
    ASSERT_EQ(YqMetric_Open(&h, "TalunInteropMetrics", 0x010000D0, nullptr), S_OK);
    ASSERT_EQ(YqSetMetricString(h, 42, "Hello"), S_OK);
    const BYTE blob[4] = {0xDE, 0xAD, 0xBE, 0xEF};
    // The negative number puts this in the machine hive under "B7".
    ASSERT_EQ(YqSetMetricBinary(h, -7, blob, 4), S_OK);
    YqMetric_Close(h);
}

// Reads what the script wrote with "wine reg add".
TEST(DISABLED_MetricsRegistry, ReadRegAdd)
{
    HYQMETRIC h = nullptr;
    ASSERT_EQ(YqMetric_Open(&h, "TalunInteropMetrics", 0x010000D0, nullptr), S_OK);
    // The same digits with either sign are two values, 77 in the user hive and 88 in the machine
    // hive.
    EXPECT_EQ(YqGetMetric(h, 300), 77u);
    EXPECT_EQ(YqGetMetric(h, -300), 88u);
    char buf[32];
    EXPECT_EQ(YqGetMetricStringEx(h, 301, buf, sizeof(buf), nullptr, FALSE), 5);
    EXPECT_STREQ(buf, "World");
    YqMetric_Close(h);
}
