/* talunk/metrics.h - settings store ("metrics") and registry helpers.
 *
 * Metrics are numbered values under
 * "Software\Halvorn Ostrel\<application>\<major>.<minor>\Metrics[\<sub-key>]":
 * negative numbers under HKEY_LOCAL_MACHINE, zero and positive ones under
 * HKEY_CURRENT_USER.  The value name uses the absolute number: "%d" for
 * REG_DWORD, "S%d" for REG_SZ, "B%d" for REG_BINARY, "Z%d" for any other
 * type.  The handle YQ_KERNEL_METRICS stands for the kernel's own settings
 * (application "Talun", version 1.0, sub-key "Kernel").
 */
#ifndef TALUNK_METRICS_H
#define TALUNK_METRICS_H

#include "base.h"

typedef struct tYQMETRIC* HYQMETRIC;

/* The kernel's own settings handle in every metric call. */
#define YQ_KERNEL_METRICS ((HYQMETRIC)(LONG_PTR)-1)

/* Metric value types (registry types). */
#define YQMETRIC_STRING 1 /* REG_SZ, "S%d" */
#define YQMETRIC_BINARY 3 /* REG_BINARY, "B%d" */
#define YQMETRIC_DWORD  4 /* REG_DWORD, "%d" */

/* Creates the Metrics key (or its sub-key) of an application version under
 * both hives; 0, or E_OUTOFMEMORY (out handle null). */
YQEXPORT HRESULT YQAPI YqMetric_Open(HYQMETRIC* out, LPCSTR application, DWORD version, LPCSTR subKey);
/* Closes both keys and frees the handle (null allowed); 0. */
YQEXPORT HRESULT YQAPI YqMetric_Close(HYQMETRIC metric);
/* Begins (TRUE) or ends (FALSE) a read batch of the calling thread; batches
 * nest.  During it that thread's existence checks, and its reads and
 * deletes of names the key does not hold, answer from one listing of the
 * key's value names and types, made on the batch's first look at the key,
 * instead of one registry call each; values it holds are read and deleted
 * in the registry as ever,
 * and writes through the handle keep the listing true.  Values another
 * process adds to the key meanwhile are not seen until the batch ends.  0;
 * S_FALSE while another thread's batch runs (its calls go to the registry)
 * or at an end without a begin; E_INVALIDARG without a store. */
YQEXPORT HRESULT YQAPI YqMetric_ReadBatch(HYQMETRIC metric, BOOL begin);
/* Deletes the version's Metrics key with everything below it in both hives; 0. */
YQEXPORT HRESULT YQAPI YqMetric_DeleteAll(LPCSTR application, DWORD version);
/* Deletes the Metrics sub-key (null: the whole Metrics key) in both hives; 0. */
YQEXPORT HRESULT YQAPI YqMetric_DeleteKey(LPCSTR application, DWORD version, LPCSTR subKey);
/* The REG_DWORD value; 0 when missing, of another type or without a key. */
YQEXPORT DWORD YQAPI YqGetMetric(HYQMETRIC metric, LONG number);
/* The REG_DWORD value or the default, clamped to min..max unless min == max. */
YQEXPORT LONG YQAPI YqGetMetricEx(HYQMETRIC metric, LONG number, LONG minimum, LONG maximum, LONG defaultValue);
/* The DWORD value (or the default) tested for non-zero. */
YQEXPORT BOOL YQAPI YqGetMetricBool(HYQMETRIC metric, LONG number, BOOL defaultValue);
/* Writes REG_DWORD; 0, or E_FAIL without a key or when the write fails. */
YQEXPORT HRESULT YQAPI YqSetMetric(HYQMETRIC metric, LONG number, DWORD value);
/* Copies a REG_BINARY value, zero-fills the rest; the bytes read, 0 when
 * missing, of another type, larger than the buffer or without a key. */
YQEXPORT DWORD YQAPI YqGetMetricBinary(HYQMETRIC metric, LONG number, void* buffer, DWORD bufferSize);
/* Writes REG_BINARY; E_FAIL for the kernel handle, without a key or on failure. */
YQEXPORT HRESULT YQAPI YqSetMetricBinary(HYQMETRIC metric, LONG number, const void* data, DWORD size);
/* Reads a REG_SZ value or the default; the length of the text left in the buffer. */
YQEXPORT int YQAPI YqGetMetricStringEx(HYQMETRIC metric, LONG number, LPSTR buffer, int bufferSize,
                                       LPCSTR defaultText, BOOL keepEmpty);
/* Writes REG_SZ with its terminator; E_FAIL for the kernel handle, without a key or on failure. */
YQEXPORT HRESULT YQAPI YqSetMetricString(HYQMETRIC metric, LONG number, LPCSTR text);
/* S_OK when a value of that name and registry type exists, else S_FALSE. */
YQEXPORT HRESULT YQAPI YqDoesMetricExist(HYQMETRIC metric, LONG number, DWORD type);
/* 0 when deleted; S_FALSE without a key; E_FAIL when it cannot be deleted. */
YQEXPORT HRESULT YQAPI YqDeleteMetric(HYQMETRIC metric, LONG number, DWORD type);
/* Number of sub-keys of the sub-key (-1 when it cannot be opened); the out
 * value is the longest sub-key name length + 1 (1 when it cannot be opened). */
YQEXPORT LONG YQAPI YqRegGetSubKeyCount(HKEY key, LPCSTR subKeyPath, DWORD* maxNameLength);
/* Deletes the sub-key with all its sub-keys; the last deletion's registry result. */
YQEXPORT LONG YQAPI YqRegDeleteKey(HKEY key, LPCSTR subKeyPath);
/* TRUE when the user may create keys under HKEY_LOCAL_MACHINE. */
YQEXPORT BOOL YQAPI YqIsPowerUser(void);

#endif
