// install_race PATH OUTSIDE COUNT: opens the install folder PATH as the
// remover does, COUNT times, while the host exchanges it (or its parent) with
// a link in a loop of its own (support/exchange-loop.py), and counts how
// often the check took for the install folder a handle that holds OUTSIDE
// (told by its file identity). A measurement of how wide Wine's window is,
// not a test: it passes whatever it counts.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "handles.h"
#include "install_folder.h"

int wmain(int argc, wchar_t** argv)
{
    if (argc < 4)
        return 2;
    std::wstring path = std::wstring(L"\\\\?\\") + argv[1];
    HANDLE outside = CreateFileW((std::wstring(L"\\\\?\\") + argv[2]).c_str(), FILE_READ_ATTRIBUTES, kShareAll, NULL,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    VolumeFileIdentity outsideIdentity;
    if (outside == INVALID_HANDLE_VALUE || !ReadVolumeIdentity(outside, &outsideIdentity))
        return 2;
    long count = wcstol(argv[3], NULL, 10);
    // Taken for the install folder; of them holding the folder outside; of
    // those, with a final path that names the install folder: the check believed a lie.
    long plain = 0, outsideHeld = 0, beaten = 0, refused = 0, other = 0;
    static InstallFolder folder;
    for (long i = 0; i < count; ++i) {
        OpenInstallFolder(path.c_str(), &folder);
        VolumeFileIdentity identity;
        if (folder.kind == INSTALL_FOLDER_PLAIN) {
            ++plain;
            if (ReadVolumeIdentity(folder.handle.Get(), &identity) && IsSameVolumeFile(identity, outsideIdentity)) {
                ++outsideHeld;
                if (_wcsicmp(folder.finalPath, argv[1]) == 0)
                    ++beaten;
            }
        } else if (folder.kind == INSTALL_FOLDER_LINK) {
            ++refused;
        } else {
            ++other;
        }
        CloseInstallFolder(&folder);
    }
    std::printf("opens: %ld, taken for the install folder: %ld, holding the folder outside: %ld, "
                "of them named as the install folder: %ld, refused: %ld, other: %ld\n",
                count, plain, outsideHeld, beaten, refused, other);
    return 0;
}
