// starter: puts class path entries in front of "classpath" and starts a
// command line that inherits the changed environment. Shows nothing, does
// not wait, always ends with 0.
#include <windows.h>

#include "launch.h"

static const char kVariableName[] = "classpath";

static_assert(sizeof(STARTUPINFOA) == 68, "the 32-bit start record");

static void StartCommand(char* command)
{
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    // A start that fails leaves no trace, by design. The handles are never
    // used; they close when the starter ends.
    CreateProcessA(NULL, command, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process);
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR launchArgument, int)
{
    char entries[MAX_PATH];
    char command[MAX_PATH] = {};
    char previous[MAX_PATH] = {};

    // Text that does not fit is never acted on: a cut command line could start
    // another program, a cut class path the right one wrongly.
    SplitResult split = SplitLaunchArgument(launchArgument, entries, sizeof entries, command, sizeof command);
    if (split == SPLIT_TOO_LONG)
        return 0;
    // Returns the size needed, terminator included, when the value does not fit.
    if (GetEnvironmentVariableA(kVariableName, previous, sizeof previous) >= sizeof previous)
        return 0;
    if (!ComposeClassPath(entries, sizeof entries, previous))
        return 0;

    SetEnvironmentVariableA(kVariableName, entries);
    if (split == SPLIT_AT_SEPARATOR)
        StartCommand(command);
    return 0;
}
