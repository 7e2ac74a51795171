// The numbers of the remover's texts in its string tables (texts.rc), one
// table a language. All lie in the first block of 16, so that each language
// adds one string resource.
#pragma once

#define TEXT_USE_CONTROL_PANEL 1
#define TEXT_CONFIRM_REMOVAL 2
#define TEXT_DELETE_BY_HAND 3
#define TEXT_FOLDER_KEPT 4
