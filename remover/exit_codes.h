// The silent uninstall's exit codes ("/S FOLDER"), which deployment tools and
// the setup read. On any code but 0 the Uninstall entry stays, so that the
// uninstall can be run again. The boxed uninstall always ends with 0.
#pragma once

enum SilentExitCode {
    // The tree went: all of it but the running remover and the folder holding
    // it. The entry is removed.
    SILENT_TREE_GONE = 0,
    // Nothing was given, or the argument names no folder that exists (a
    // mistyped folder). Nothing was touched.
    SILENT_NO_FOLDER = 1,
    // Refused: a folder Windows or other programs use, a link, or no plain
    // absolute folder. Nothing was walked.
    SILENT_REFUSED = 2,
    // The folder was walked and some of it stayed: files in use, read-only or
    // not ours to delete. Closing the product and running it again finishes it.
    SILENT_FILES_STAYED = 3
};
