// The threat: a walk that leaves its tree through a link, a name swapped
// during the walk, or a tree deeper than its stack; and one that stops at a
// file another program holds. Links are deleted as links, never entered;
// every entry is opened and deleted through handles (handles.cpp); the depth
// is bounded. docs/remover-safety.md, "Links inside the folder" and "Names
// and depths".
#include "tree.h"

#include "scoped.h"
#include "trace.h"

void StartFolderWalk(FolderWalk* walk, HANDLE folder)
{
    StartListingBuffer(&walk->listing, walk->buffer, kListingCapacity);
    ReadFolderPath(&walk->paths, folder);
    walk->depth = 0;
    walk->classicDeleteOnly = VolumeLacksPosixDelete(folder);
    walk->checkFileNames = OpensFollowLinks();
    walk->failedStep = STEP_NONE;
    walk->failedStatus = STATUS_SUCCESS;
}

// What became of an entry offered for deletion.
enum EntryFate {
    ENTRY_GONE,    // deleted
    ENTRY_OPENED,  // a subfolder, opened and checked: to be walked
    ENTRY_STAYS,
    ENTRY_PENDING  // deleted already, and listed until another holder lets go (STATUS_DELETE_PENDING)
};

#ifdef QUORVANE_TRACE
static const char* const kStepWords[] = {
    "", "stays: open", "stays: path", "stays: disposition", "stays: folder delete", "stays: too deep"};
#endif

// Something stayed at step, with the platform's answer there: the first such
// is kept, and the trace build names each.
static EntryFate Stays(FolderWalk* walk, WalkStep step, [[maybe_unused]] const WCHAR* name,
                       [[maybe_unused]] size_t length, NTSTATUS status)
{
    TRACE_STATUS(kStepWords[step], status, name, length);
    if (walk->failedStep == STEP_NONE) {
        walk->failedStep = step;
        walk->failedStatus = status;
    }
    return ENTRY_STAYS;
}

static EntryFate FateOfFailedOpen(FolderWalk* walk, const ListedEntry* entry, NTSTATUS status)
{
    if (status == STATUS_DELETE_PENDING)
        return ENTRY_PENDING;
    return Stays(walk, STEP_OPEN, entry->name, entry->length, status);
}

// The delete disposition set through object: gone, or the entry stays with the answer.
static EntryFate FateOfDelete(FolderWalk* walk, const ListedEntry* entry, HANDLE object)
{
    NTSTATUS status = DeleteWithStatus(object, &walk->classicDeleteOnly);
    return NT_SUCCESS(status) ? ENTRY_GONE : Stays(walk, STEP_DISPOSITION, entry->name, entry->length, status);
}

// A plain file where the platform may have opened a link's target: deleted
// only when the handle sits at the listed name in this folder. Opened
// without delete-on-close, which Wine could not take back.
static EntryFate DeleteCheckedFile(FolderWalk* walk, HANDLE folder, const ListedEntry* entry)
{
    ScopedNtHandle file;
    NTSTATUS status = OpenRelative(folder, entry, DELETE, FILE_NON_DIRECTORY_FILE, file.Receive());
    if (!NT_SUCCESS(status))
        return FateOfFailedOpen(walk, entry, status);
    if (!IsAtListedPath(&walk->paths, file.Get(), entry))
        return Stays(walk, STEP_PATH, entry->name, entry->length, STATUS_OBJECT_TYPE_MISMATCH);
    return FateOfDelete(walk, entry, file.Get());
}

// A file or a link, deleted through the handle that was checked. Kept out of
// line, so that the walk's own frame stays small.
static __attribute__((noinline)) EntryFate DeleteEntry(FolderWalk* walk, HANDLE folder, const ListedEntry* entry)
{
    bool plainFile = !(entry->attributes & kKindAttributes);
    if (plainFile && walk->checkFileNames)
        return DeleteCheckedFile(walk, folder, entry);
    // Without POSIX delete, a plain file goes with its open: a name of this
    // folder, opened without following a link, and no second call to the
    // system per file. Read-only or in use, the open fails and the file stays.
    ScopedNtHandle object;
    if (plainFile && walk->classicDeleteOnly) {
        NTSTATUS status =
            OpenRelative(folder, entry, DELETE, FILE_NON_DIRECTORY_FILE | FILE_DELETE_ON_CLOSE, object.Receive());
        return NT_SUCCESS(status) ? ENTRY_GONE : FateOfFailedOpen(walk, entry, status);
    }
    NTSTATUS status = OpenListedEntry(&walk->paths, &walk->listing, folder, entry, DELETE, 0, object.Receive());
    if (!NT_SUCCESS(status))
        return FateOfFailedOpen(walk, entry, status);
    return FateOfDelete(walk, entry, object.Get());
}

// A subfolder to walk: the plain folder listed, above the deepest level, into
// *subfolder. One removed and still listed while another holds it is never
// met again: the listing goes on past it.
static __attribute__((noinline)) EntryFate OpenSubfolder(FolderWalk* walk, HANDLE folder, const ListedEntry* entry,
                                                         HANDLE* subfolder)
{
    if (walk->depth >= kDeepestLevel)
        return Stays(walk, STEP_DEPTH, entry->name, entry->length, STATUS_SUCCESS);
    NTSTATUS status = OpenListedEntry(&walk->paths, &walk->listing, folder, entry, DELETE | FILE_LIST_DIRECTORY,
                                      FILE_DIRECTORY_FILE, subfolder);
    return NT_SUCCESS(status) ? ENTRY_OPENED : FateOfFailedOpen(walk, entry, status);
}

// The folder, walked, deleted through its handle. Where there is no POSIX
// delete (Windows before 10, FAT, exFAT, most shares), an entry that is
// delete pending while another holder (a scanner, the indexer) keeps it open
// stays listed until it lets go, and the folder answers STATUS_DIRECTORY_NOT_EMPTY meanwhile: so,
// only where nothing in it stayed, a few more tries with a short wait
// between, each counted. A file in use or read-only stayed: never a retry.
// Nor under Wine, which answers the second ask with success while the entry
// and the folder stay (measured), so that its first answer is the true one.
static __attribute__((noinline)) bool DeleteWalkedFolder(FolderWalk* walk, HANDLE folder, bool entriesStayed)
{
    for (size_t retries = 0;; ++retries) {
        NTSTATUS status = DeleteWithStatus(folder, &walk->classicDeleteOnly);
        if (NT_SUCCESS(status))
            return true;
        if (status != STATUS_DIRECTORY_NOT_EMPTY || entriesStayed || retries == kFolderDeleteRetries) {
            Stays(walk, STEP_FOLDER_DELETE, walk->paths.folder, walk->paths.folderLength, status);
            return false;
        }
        Sleep(kFirstRetryWait << retries);
    }
}

bool DeleteFolderTree(FolderWalk* walk, HANDLE folder)
{
    ListingCursor cursor;
    StartListingCursor(&cursor);
    const ListedEntry* entry = &walk->listing.entry;
    // Under Wine, as if an entry stayed: its folder's delete is asked once.
    bool entriesStayed = walk->checkFileNames;
    while (NextListed(&walk->listing, folder, &cursor)) {
        bool isFolder = (entry->attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        // Links are never walked: their files live outside this tree. A file
        // that stays is offered once and the walk goes on; a link to a folder
        // that stays stops it as any subfolder that stays. One delete
        // pending is on its way out.
        if (!isFolder || IsLinkTag(entry->attributes, entry->reparseTag)) {
            bool stays = DeleteEntry(walk, folder, entry) == ENTRY_STAYS;
            if (stays && isFolder)
                return false;
            entriesStayed |= stays;
            continue;
        }
        ScopedNtHandle subfolder;
        EntryFate fate = OpenSubfolder(walk, folder, entry, subfolder.Receive());
        if (fate == ENTRY_PENDING)
            continue;
        if (fate == ENTRY_STAYS)
            return false;
        GoOnAfterSubfolder(&walk->listing, &cursor);
        ++walk->depth;
        EnterSubfolder(&walk->paths, entry);
        bool gone = DeleteFolderTree(walk, subfolder.Get());
        LeaveSubfolder(&walk->paths);
        --walk->depth;
        if (!gone)
            return false;
    }
    return DeleteWalkedFolder(walk, folder, entriesStayed);
}

bool DeleteFolderTreeFrom(HANDLE folder)
{
    FolderWalk walk;
    StartFolderWalk(&walk, folder);
    return DeleteFolderTree(&walk, folder);
}
