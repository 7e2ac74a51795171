// The numbers of the starter's texts in its string tables (texts.rc), one
// table a language. All lie in the first block of 16, so that each language
// adds one string resource.
#pragma once

#define TEXT_NO_PROGRAM 1
#define TEXT_CLASS_PATH_TOO_LONG 2
#define TEXT_START_FAILURE 3
#define TEXT_START_FAILURE_NUMBER 4
