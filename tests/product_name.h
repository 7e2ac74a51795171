// The product's name in the tests: common/product.h's PRODUCT_NAME and
// kProductName, and the same name in small or capital letters, for the checks
// that it is matched in any case (the name is ASCII).
#pragma once

#include <string>

#include "product.h"

template <typename Unit>
std::basic_string<Unit> ProductNameInCase(bool capitals)
{
    std::basic_string<Unit> name;
    for (const char* letter = PRODUCT_NAME; *letter != 0; ++letter) {
        char unit = *letter;
        if (capitals && unit >= 'a' && unit <= 'z')
            unit = static_cast<char>(unit - 'a' + 'A');
        if (!capitals && unit >= 'A' && unit <= 'Z')
            unit = static_cast<char>(unit - 'A' + 'a');
        name += static_cast<Unit>(unit);
    }
    return name;
}
