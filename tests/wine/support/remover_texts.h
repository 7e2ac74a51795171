// The remover's texts as its boxes show them, for every test that reads one.
#pragma once

#include <string>

#include "product.h"

inline const std::wstring kUseControlPanel =
    L"To remove the " PRODUCT_NAME ", use Add/Remove Programs from your Control Panel";
inline const std::wstring kConfirm = L"Are you sure you want to remove the " PRODUCT_NAME "?";
inline const std::wstring kClosingPrefix =
    L"To completely remove the " PRODUCT_NAME ", you must manually delete the folder:\r\n\r\n";
inline const std::wstring kKeptPrefix =
    L"The " PRODUCT_NAME
    " was removed from the list of installed programs. Its folder was not deleted, because Windows or "
    L"other programs use it:\r\n\r\n";
