/*
 * yqfileio.h - public interface of the file library (yqfileio.dll).
 *
 * Opens, describes, reads, creates and writes media files through one flat
 * interface over a list of format filters.  The declarations are kept per
 * concept in include/yqfileio/.
 */
#ifndef YQFILEIO_H
#define YQFILEIO_H

#include "talunk.h"
#include "yqfileio/records.h"
#include "yqfileio/filefilter.h"
#include "yqfileio/fileapi.h"
#include "yqfileio/datastream.h"
#include "yqfileio/enumerators.h"
#include "yqfileio/markers.h"
#include "yqfileio/codecs.h"
#include "yqfileio/templates.h"
#include "yqfileio/settingspage.h"
#include "yqfileio/filedialogs.h"

#endif
