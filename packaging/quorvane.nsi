; The Quorvane setup: copies the two programs and the product's own files into
; a folder of the product's own, writes the Uninstall entry that the remover
; removes, and makes one Start-menu shortcut for all users through the starter.
; No uninstaller of its own: remover.exe is the product's uninstaller.
;
; makensis -DPROGRAMS=<folder with starter.exe, remover.exe> -DPAYLOAD=<product files>
;          -DVERSION=<x.y.z> -DOUTFILE=<setup.exe> quorvane.nsi
; The packager may also set CLASS_PATH (the entries, $INSTDIR standing for the
; install folder, ";" between them) and MAIN_CLASS.

Unicode true
; The same inputs give the same bytes: no file times are stored, and the
; compressor is named rather than left to makensis's default.
SetDateSave off
SetCompressor /SOLID /FINAL lzma
SetCompressorDictSize 1
ManifestDPIAware true
RequestExecutionLevel admin

!ifndef PROGRAMS | PAYLOAD | VERSION | OUTFILE
    !error "PROGRAMS, PAYLOAD, VERSION and OUTFILE must be defined"
!endif
!ifndef CLASS_PATH
    !define CLASS_PATH "$INSTDIR\lib\app.jar"
!endif
!ifndef MAIN_CLASS
    !define MAIN_CLASS "com.quorvane.Main"
!endif
!define PRODUCT "Quorvane"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
; The 32-bit Program Files: the programs are 32-bit.
InstallDir "$PROGRAMFILES\${PRODUCT}"
ShowInstDetails show

; The programs' own version resources carry no copyright line either.
!pragma warning disable 9100
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "OriginalFilename" "quorvane-setup.exe"

Page directory "" "" LeaveDirectoryPage
Page instfiles

; The remover deletes the tree it is given, so the product always gets a
; folder of its own: "\Quorvane" is appended to the folder picked, unless its
; last component already is Quorvane (StrCmp ignores case). Trailing
; separators are dropped first.
Function MakeOwnFolder
    Push $0
    Push $1
    Push $2
    trim:
        StrCpy $0 $INSTDIR 1 -1
        StrCmp $0 "\" +2
        StrCmp $0 "/" 0 last
        StrCpy $INSTDIR $INSTDIR -1
        StrCmp $INSTDIR "" 0 trim
    last:
    ; $1: the last component, found by walking back to a separator.
    StrLen $2 $INSTDIR
    back:
        IntOp $2 $2 - 1
        IntCmp $2 0 whole whole
        StrCpy $0 $INSTDIR 1 $2
        StrCmp $0 "\" found
        StrCmp $0 "/" found back
    found:
        IntOp $2 $2 + 1
        StrCpy $1 $INSTDIR "" $2
        Goto compare
    whole:
        StrCpy $1 $INSTDIR
    compare:
    StrCmp $1 "${PRODUCT}" done
    StrCpy $INSTDIR "$INSTDIR\${PRODUCT}"
    done:
    Pop $2
    Pop $1
    Pop $0
FunctionEnd

Function .onInit
    ; /D= has set $INSTDIR by now; a silent install shows no page.
    Call MakeOwnFolder
FunctionEnd

!include WinMessages.nsh

; The page copies its field into $INSTDIR after this function too, so the
; field gets the folder as well (and shows it, should the user go back).
Function LeaveDirectoryPage
    Call MakeOwnFolder
    FindWindow $0 "#32770" "" $HWNDPARENT
    GetDlgItem $0 $0 1019
    SendMessage $0 ${WM_SETTEXT} 0 "STR:$INSTDIR"
FunctionEnd

Section
    ; However the folder came (default, /D=, the page), it is the product's own.
    Call MakeOwnFolder
    SetOutPath "$INSTDIR"
    File "${PROGRAMS}\starter.exe"
    File "${PROGRAMS}\remover.exe"
    File /r "${PAYLOAD}\*"

    ; The entry as docs/uninstall-entry.reg gives it, in the 32-bit view that
    ; the remover (a 32-bit program) removes it from.
    SetRegView 32
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\remover.exe,0"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    ; The program's path quoted, the folder as it stands: the remover takes the rest of the line whole.
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\remover.exe" $INSTDIR'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\remover.exe" /S $INSTDIR'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    ; In kilobytes: makensis adds up the files of the section, each rounded up.
    SectionGetSize 0 $0
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0

    ; The entry is machine-wide, and so is the shortcut. Its working folder is
    ; the output folder, the install folder: the command starts there.
    SetShellVarContext all
    CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\starter.exe" \
        "${CLASS_PATH}~javaw.exe ${MAIN_CLASS}" "$INSTDIR\starter.exe" 0
SectionEnd
