// Case folding for a search that ignores case, in the bytes of an encoding.
// Every character keeps its bytes' places: a single-byte encoding folds byte
// for byte, UTF-8 folds a character only where its lower case takes as many
// bytes (every Latin, Greek and Cyrillic letter does), so a match found in
// folded bytes is a match at the same place in the bytes as they are.
#pragma once

#include "traffic/TextEncoding.h"

#include <QtGlobal>

// Folds size bytes of data in place. A UTF-8 character cut at either end is
// left as it is.
void foldCase(char* data, qint64 size, TextEncoding encoding);
