; The product's setup (PRODUCT): copies the two programs and the product's own files into
; a folder of the product's own, makes one Start-menu shortcut for all users
; through the starter, and writes the Uninstall entry that the remover
; removes. No uninstaller of its own: remover.exe is the product's uninstaller.
; An installed version is upgraded in its folder: the files its record lists
; are set aside, the new ones copied, and the set-aside ones removed only once
; everything is in; a failure puts them back. Files the user added stay. An
; installed version without a record has its files removed first by a silent
; uninstall with the remover this setup carries.
;
; Built by build-setup.sh, which checks the packager's defines and passes:
;   PRODUCT                           the product's name, as common/product.h spells it
;   PROGRAMS PAYLOAD OUTFILE PLUGINS  folders and the output
;   VERSION VI_VERSION                the product's version and the same in four numbers
;   PUBLISHER URL                     the entry's Publisher, URLInfoAbout and HelpLink (URL may be empty)
;   CLASS_PATH JAVA_COMMAND MAIN_CLASS  the shortcut's argument: CLASS_PATH~JAVA_COMMAND MAIN_CLASS
;   ENTRIES_HOLD_FOLDER               1 when CLASS_PATH names $INSTDIR, else 0
;   LONGEST_FILE                      the longest path written below the folder, "\" first
;   RECORD BACKUP                     the record's name (made in PLUGINS) and the set-aside folder's
;
; Exit codes, one meaning each (the silent ones are what a deployment tool sees):
;   0 installed; 1 cancelled by the user; 2 the setup is corrupted (NSIS's own
;   check, before any of this script runs) or a folder, file, the shortcut or
;   the entry could not be written: do not retry; 3 the command line or the
;   install folder is not one the setup takes; 4 the shortcut's argument would
;   be longer than the setup can write for that folder; 5 a newer version is
;   installed; 6 files the setup must replace or remove are in use: close the
;   product and retry; 7 the installed version cannot be replaced (its entry
;   names no folder of the product's own, or its remover refused the folder);
;   1618 another setup runs: retry.

Unicode true
; The same inputs give the same bytes: no file times are stored, and the
; compressor is named rather than left to makensis's default.
SetDateSave off
SetCompressor /SOLID /FINAL lzma
SetCompressorDictSize 1
ManifestDPIAware true
RequestExecutionLevel admin
; A file that cannot be written fails the setup, in silent mode too, where
; NSIS would otherwise skip it.
AllowSkipFiles off
; A corrupted setup never runs, /NCRC or not: it ends with NSIS's own code 2.
CRCCheck force

!ifndef PRODUCT | PROGRAMS | PAYLOAD | OUTFILE | PLUGINS | VERSION | VI_VERSION | PUBLISHER | URL | CLASS_PATH | JAVA_COMMAND | MAIN_CLASS | ENTRIES_HOLD_FOLDER | LONGEST_FILE | RECORD | BACKUP
    !error "build the setup with build-setup.sh: it checks and passes every define"
!endif
!addplugindir /x86-unicode "${PLUGINS}"
!include LogicLib.nsh
!include MUI2.nsh
!include WinMessages.nsh
; ClearPayloadReadOnly, made by build-setup.sh: for an installed version whose
; setup still marked payload files read-only.
!include "${PLUGINS}\attributes.nsh"

; PRODUCT: the product's name, as common/product.h spells it (build-setup.sh).
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
; NSIS_MAX_STRLEN is 1,024: a longer string is cut to 1,023 characters without a word.
!define LONGEST_TEXT 1022
!define ALLOW_DOWNGRADE "/ALLOWDOWNGRADE"
; The installed version's record and the new one, read from the setup's own
; folder (RECORD: the record's name in the install folder; BACKUP: the folder
; below it where files are set aside while they are replaced).
!define BEFORE "$PLUGINSDIR\installed-before.txt"
!define NOW "$PLUGINSDIR\installing.txt"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
; The 32-bit Program Files: the programs are 32-bit.
InstallDir "$PROGRAMFILES\${PRODUCT}"
ShowInstDetails show

; The programs' own version resources carry no copyright line either.
!pragma warning disable 9100
VIProductVersion "${VI_VERSION}"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "OriginalFilename" "quorvane-setup.exe"
!if "${PUBLISHER}" != ""
    VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
!endif

Page directory "" "" LeaveDirectoryPage
Page instfiles

Var InstalledAt
Var InstalledVersion
Var Argument
Var Recorded
Var Moved
Var Copying

!include "${__FILEDIR__}\setup-languages.nsh"

; Stops the setup before anything is written: the reason in a box (none in
; silent mode) and the exit code.
!macro Refuse code reason
    MessageBox MB_OK|MB_ICONSTOP "${reason}" /SD IDOK
    SetErrorLevel ${code}
    Quit
!macroend

; Stops the install: the reason in the details and a box, and the exit code.
; Once files are set aside, .onInstFailed puts back what was there.
!macro Fail code reason
    DetailPrint "${reason}"
    MessageBox MB_OK|MB_ICONSTOP "${reason}" /SD IDOK
    SetErrorLevel ${code}
    Abort
!macroend

Function ForgetTheProduct
    SetShellVarContext all
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    SetRegView 32
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
FunctionEnd

; A folder inside one of Windows' own ($R0 inside base) is one the remover
; never walks: the product could be installed there but never uninstalled.
!macro RefuseInside base
    StrLen $R5 "${base}"
    StrCpy $R6 $R0 $R5
    StrCpy $R7 $R0 1 $R5
    ${If} $R1 == ""
    ${AndIf} $R5 > 3
    ${AndIf} $R6 == "${base}"
    ${AndIf} $R7 == "\"
        StrCpy $R8 "${base}"
        StrCpy $R1 "$(SETUP_IN_WINDOWS_FOLDER)"
    ${EndIf}
!macroend

; $R0: the folder picked. Afterwards $R0 is the product's own folder and $R1
; the reason it cannot be used, in the user's language, or "" when it can.
Function CheckFolder
    Push "${LONGEST_FILE}"
    Push "${ENTRIES_HOLD_FOLDER}"
    Push $R0
    quorvane_setup::CheckFolder
    Pop $R1
    Pop $R0
    Call ReasonInLanguage
    ; The folders the remover refuses to walk below, in both contexts.
    !insertmacro RefuseInside "$WINDIR"
    SetShellVarContext current
    !insertmacro RefuseInside "$STARTMENU"
    !insertmacro RefuseInside "$APPDATA\Microsoft"
    !insertmacro RefuseInside "$LOCALAPPDATA\Microsoft"
    !insertmacro RefuseInside "$PROFILE\AppData\LocalLow\Microsoft"
    SetShellVarContext all
    !insertmacro RefuseInside "$STARTMENU"
    !insertmacro RefuseInside "$APPDATA\Microsoft"
FunctionEnd

; The shortcut's argument for the folder in $INSTDIR, in $Argument; $R1 says
; why it cannot be written whole, or is "".
Function ComposeArgument
    StrCpy $Argument "${CLASS_PATH}~${JAVA_COMMAND} ${MAIN_CLASS}"
    StrLen $R1 $Argument
    ${If} $R1 > ${LONGEST_TEXT}
        StrCpy $R1 "$(SETUP_ARGUMENT_TOO_LONG)"
    ${Else}
        StrCpy $R1 ""
    ${EndIf}
FunctionEnd

; The record's action on the files of a folder (setup_files.h): $R1 done,
; none (no record) or stopped, and $R2 the file where it stopped.
!macro Record action record folder
    Push "${folder}\${BACKUP}"
    Push "${folder}"
    Push "${record}"
    Push ${action}
    quorvane_setup::Record
    Pop $R1
    Pop $R2
!macroend

; Puts back what was there: the files this setup wrote go, the ones it set
; aside come back, and the folders it made go where they are left empty.
; An installed version with a record keeps its shortcut and its entry; one
; without (its files are gone) is no longer said to be installed.
Function .onInstFailed
    ${If} $Moved == 1
        ${If} $Copying == 1
            !insertmacro Record undo "${NOW}" "$INSTDIR"
        ${Else}
            !insertmacro Record back "${NOW}" "$INSTDIR"
        ${EndIf}
        ${If} $Recorded == 1
            !insertmacro Record back "${BEFORE}" "$InstalledAt"
            !insertmacro Record tidy "${BEFORE}" "$InstalledAt\${BACKUP}"
            RMDir "$InstalledAt\${BACKUP}"
        ${EndIf}
        !insertmacro Record tidy "${NOW}" "$INSTDIR\${BACKUP}"
        RMDir "$INSTDIR\${BACKUP}"
        !insertmacro Record tidy "${NOW}" "$INSTDIR"
        RMDir "$INSTDIR"
        DetailPrint "$(SETUP_PUT_BACK)"
    ${EndIf}
    ${If} $Copying != 1
        Return
    ${EndIf}
    ${If} $Recorded == 1
        ; The installed version's shortcut, if the new one was begun.
        ${If} ${FileExists} "$PLUGINSDIR\${PRODUCT}.lnk"
            SetShellVarContext all
            Delete "$SMPROGRAMS\${PRODUCT}.lnk"
            CopyFiles /SILENT "$PLUGINSDIR\${PRODUCT}.lnk" "$SMPROGRAMS"
        ${EndIf}
    ${Else}
        Call ForgetTheProduct
    ${EndIf}
FunctionEnd

Function FindInstalledProduct
    SetRegView 32
    ReadRegStr $InstalledAt HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ReadRegStr $InstalledVersion HKLM "${UNINSTALL_KEY}" "DisplayVersion"
    ${If} $InstalledAt == ""
        SetRegView 64
        ReadRegStr $InstalledAt HKLM "${UNINSTALL_KEY}" "InstallLocation"
        ReadRegStr $InstalledVersion HKLM "${UNINSTALL_KEY}" "DisplayVersion"
        SetRegView 32
    ${EndIf}
FunctionEnd

Function .onInit
    ; The line as it came: NSIS would drop a /D= it cannot use for the default folder.
    quorvane_setup::ReadCommandLine
    Pop $R4
    Pop $R5
    Pop $R2
    Pop $R3
    Pop $R0
    ; /s as /S; a line the setup does not take ends it at once, with no
    ; window that an unattended run would leave waiting.
    ${If} $R5 == 1
    ${OrIf} $R4 == 1
        SetSilent silent
    ${EndIf}
    ${If} $R4 == 1
        !insertmacro Refuse 3 "$(SETUP_INVALID_LINE)"
    ${EndIf}
    quorvane_setup::OneSetup
    Pop $R1
    ${If} $R1 == 1
        !insertmacro Refuse 1618 "$(SETUP_ANOTHER_SETUP)"
    ${EndIf}
    Call FindInstalledProduct
    ${If} $InstalledVersion != ""
        Push $InstalledVersion
        Push "${VERSION}"
        quorvane_setup::CompareVersions
        Pop $R1
        ${If} $R1 == -1
        ${AndIf} $R2 != 1
            !insertmacro Refuse 5 "$(SETUP_NEWER_INSTALLED)"
        ${EndIf}
    ${EndIf}

    ; /D= names the folder; without it an installed product's folder is kept.
    ${If} $R3 != 1
        Call CheckInstalledFolder
        StrCpy $R0 $INSTDIR
        ${IfThen} $InstalledAt != "" ${|} StrCpy $R0 $InstalledAt ${|}
    ${EndIf}
    Call CheckFolder
    ${If} $R1 != ""
        !insertmacro Refuse 3 "$R1"
    ${EndIf}
    StrCpy $INSTDIR $R0
    Call ComposeArgument
    ${If} $R1 != ""
        !insertmacro Refuse 4 "$R1"
    ${EndIf}
FunctionEnd

; The page copies its field into $INSTDIR after this function too, so the
; field gets the folder as well (and shows it, should the user go back). A
; folder that cannot be used keeps the user on the page.
Function LeaveDirectoryPage
    StrCpy $R0 $INSTDIR
    Call CheckFolder
    ${If} $R1 != ""
        MessageBox MB_OK|MB_ICONSTOP "$R1"
        Abort
    ${EndIf}
    StrCpy $R2 $INSTDIR
    StrCpy $INSTDIR $R0
    Call ComposeArgument
    ${If} $R1 != ""
        StrCpy $INSTDIR $R2
        MessageBox MB_OK|MB_ICONSTOP "$R1"
        Abort
    ${EndIf}
    FindWindow $0 "#32770" "" $HWNDPARENT
    GetDlgItem $0 $0 1019
    SendMessage $0 ${WM_SETTEXT} 0 "STR:$INSTDIR"
FunctionEnd

; The setup replaces and removes files only in a folder of the product's
; own, as this setup would have made it: never in an entry's arbitrary path.
Function CheckInstalledFolder
    ${If} $InstalledAt == ""
        Return
    ${EndIf}
    StrCpy $R0 $InstalledAt
    Call CheckFolder
    ${If} $R1 != ""
    ${OrIf} $R0 S!= $InstalledAt
        !insertmacro Fail 7 "$(SETUP_ENTRY_NOT_OURS)"
    ${EndIf}
FunctionEnd

; Every file the setup will replace or remove can be, before any is touched:
; the installed version's record (copied aside, since it is one of them) and
; the new one's. $Recorded: the installed version has a record.
Function CheckFilesFree
    InitPluginsDir
    File "/oname=${NOW}" "${PLUGINS}\${RECORD}"
    StrCpy $Recorded 0
    ${If} $InstalledAt != ""
        CopyFiles /SILENT "$InstalledAt\${RECORD}" "${BEFORE}"
        StrCpy $R0 $InstalledAt
        !insertmacro Record held "${BEFORE}" "$InstalledAt"
        ${IfThen} $R1 == done ${|} StrCpy $Recorded 1 ${|}
        ${If} $R1 == stopped
            !insertmacro Fail 6 "$(SETUP_FILE_IN_USE)"
        ${EndIf}
    ${EndIf}
    StrCpy $R0 $INSTDIR
    !insertmacro Record held "${NOW}" "$INSTDIR"
    ${If} $R1 == stopped
        !insertmacro Fail 6 "$(SETUP_FILE_IN_USE)"
    ${EndIf}
FunctionEnd

; The files set aside, the installed version's and any that stand where the
; new ones go, so that a failure can put them back.
Function SetFilesAside
    StrCpy $Moved 1
    ${If} $Recorded == 1
        StrCpy $R0 $InstalledAt
        !insertmacro Record aside "${BEFORE}" "$InstalledAt"
        ${If} $R1 == stopped
            !insertmacro Fail 2 "$(SETUP_NOT_SET_ASIDE)"
        ${EndIf}
    ${EndIf}
    StrCpy $R0 $INSTDIR
    !insertmacro Record aside "${NOW}" "$INSTDIR"
    ${If} $R1 == stopped
        !insertmacro Fail 2 "$(SETUP_NOT_SET_ASIDE)"
    ${EndIf}
FunctionEnd

; Everything is in: what was set aside goes, and so do the folders that the
; installed version's files no longer shipped leave empty.
Function DropFilesSetAside
    !insertmacro Record drop "${NOW}" "$INSTDIR"
    ${If} $Recorded == 1
        !insertmacro Record drop "${BEFORE}" "$InstalledAt"
        RMDir "$InstalledAt\${BACKUP}"
        !insertmacro Record tidy "${BEFORE}" "$InstalledAt"
        RMDir "$InstalledAt"
    ${EndIf}
    RMDir "$INSTDIR\${BACKUP}"
FunctionEnd

; An installed version without a record (from a setup before records): its
; files go before the new ones come, so that files the new version no longer
; ships do not stay. The remover runs from a folder of the setup's own, so
; the installed folder goes whole, whatever version put it there. Its silent
; codes: 0 the tree went, 1 no such folder, 2 refused, 3 some files stayed.
Function RemoveInstalledVersion
    ${If} $InstalledAt == ""
    ${OrIf} $Recorded == 1
        Return
    ${EndIf}
    ; The remover leaves read-only files where they are: the ones this
    ; product marks read-only are made writable again for the uninstall.
    !insertmacro ClearPayloadReadOnly "$InstalledAt"
    InitPluginsDir
    SetOutPath "$PLUGINSDIR\remover"
    File "${PROGRAMS}\remover.exe"
    DetailPrint "$(SETUP_REMOVING)"
    ClearErrors
    ExecWait '"$PLUGINSDIR\remover\remover.exe" /S "$InstalledAt"' $R0
    ${If} ${Errors}
        !insertmacro Fail 7 "$(SETUP_REMOVER_NOT_STARTED)"
    ${ElseIf} $R0 == 3
        ; The walk went on past the files in use and took the installed
        ; remover with the rest: the entry, which stays, must still start one,
        ; so that its uninstall can be run again once the product is closed.
        ${IfNot} ${FileExists} "$InstalledAt\remover.exe"
            CopyFiles /SILENT "$PLUGINSDIR\remover\remover.exe" "$InstalledAt"
        ${EndIf}
        !insertmacro Fail 6 "$(SETUP_FILES_STAYED)"
    ${ElseIf} $R0 == 2
        !insertmacro Fail 7 "$(SETUP_FOLDER_NOT_REMOVED)"
    ${ElseIf} $R0 != 0
    ${AndIf} $R0 != 1
        !insertmacro Fail 7 "$(SETUP_REMOVER_CODE)"
    ${EndIf}
FunctionEnd

Section
    ; However the folder came (default, /D=, the page), it is checked once more here.
    StrCpy $R0 $INSTDIR
    Call CheckFolder
    ${If} $R1 != ""
        !insertmacro Fail 3 "$R1"
    ${EndIf}
    StrCpy $INSTDIR $R0
    Call ComposeArgument
    ${If} $R1 != ""
        !insertmacro Fail 4 "$R1"
    ${EndIf}
    Call CheckInstalledFolder
    Call CheckFilesFree
    Call RemoveInstalledVersion
    Call SetFilesAside

    StrCpy $Copying 1
    ClearErrors
    CreateDirectory "$INSTDIR"
    ${If} ${Errors}
    ${OrIfNot} ${FileExists} "$INSTDIR\*.*"
        !insertmacro Fail 2 "$(SETUP_FOLDER_NOT_MADE)"
    ${EndIf}
    SetOutPath "$INSTDIR"
    File "${PROGRAMS}\starter.exe"
    File "${PROGRAMS}\remover.exe"
    File /r "${PAYLOAD}\*"
    File "${PLUGINS}\${RECORD}"

    ; Only once every file is in: the shortcut, then the entry. The shortcut
    ; starts in the install folder, which relative class path entries need.
    SetShellVarContext all
    CreateDirectory "$SMPROGRAMS"
    ${If} $Recorded == 1
        CopyFiles /SILENT "$SMPROGRAMS\${PRODUCT}.lnk" "$PLUGINSDIR"
    ${EndIf}
    Push "$INSTDIR\starter.exe"
    Push "$INSTDIR"
    Push $Argument
    Push "$INSTDIR\starter.exe"
    Push "$SMPROGRAMS\${PRODUCT}.lnk"
    quorvane_setup::MakeShortcut
    Pop $R1
    Call ReasonInLanguage
    ${If} $R1 != ""
        !insertmacro Fail 2 "$(SETUP_SHORTCUT_NOT_MADE)"
    ${EndIf}

    ; The entry as docs/uninstall-entry.reg gives it, in the 32-bit view that
    ; the remover (a 32-bit program) removes it from.
    ; Its commands and icon name a folder on a mapped network drive by the
    ; share's own name: an elevated token and SYSTEM, which run uninstalls,
    ; do not see the user's mapped drives. InstallLocation keeps the drive,
    ; as the next setup's folder rule takes it.
    Push $INSTDIR
    quorvane_setup::UniversalName
    Pop $R3
    SetRegView 32
    ClearErrors
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$R3\remover.exe,0"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    !if "${URL}" != ""
        WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "${URL}"
        WriteRegStr HKLM "${UNINSTALL_KEY}" "HelpLink" "${URL}"
    !endif
    ; The program's path and the folder each in quotes: the remover takes the
    ; folder inside one pair, and a tool that splits the line at blanks keeps it whole.
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$R3\remover.exe" "$R3"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$R3\remover.exe" /S "$R3"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    quorvane_setup::Today
    Pop $R2
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallDate" $R2
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    ; In kilobytes: makensis adds up the files of the section, each rounded up.
    SectionGetSize 0 $R0
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $R0
    ${If} ${Errors}
        !insertmacro Fail 2 "$(SETUP_ENTRY_NOT_WRITTEN)"
    ${EndIf}
    Call DropFilesSetAside
    SetErrorLevel 0
SectionEnd
