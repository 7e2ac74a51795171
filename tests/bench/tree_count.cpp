// Counts the file calls a tree method makes on the tree at PATH, by the
// object they act on: tree_count METHOD PATH prints
//   files F folders D
//   files opens N        (and so on for every kind of call)
//   folders opens N
// The method deletes the tree as tree_bench's does; the list that a method
// needs, and the one that gives F and D, are made before, uncounted.
#include <windows.h>

#include <cstdio>
#include <string>

#include "call_counter_state.h"
#include "tree_methods.h"

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3)
        return 2;
    const TreeMethod* method = FindTreeMethod(argv[1]);
    static TreeList list;
    if (method == NULL)
        return 2;
    if (!ListTree(argv[2], &list))
        return 1;
    for (auto& counts : CallCounts()) {
        for (size_t& count : counts)
            count = 0;
    }
    if (!method->run(*method, argv[2], list))
        return 1;
    std::printf("files %zu folders %zu\n", list.files, list.folders);
    for (int object = 0; object < kObjectKinds; ++object) {
        for (int kind = 0; kind < kCallKinds; ++kind)
            std::printf("%s %s %zu\n", object == kOnFiles ? "files" : "folders", CallKindName(kind),
                        CallCounts()[object][kind]);
    }
    return 0;
}
