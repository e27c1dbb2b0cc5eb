; The Windows installer of Der Kelmo, made by packaging/windows/pack.py, which defines
;   VERSION      the game's version, as project() in CMakeLists.txt gives it
;   VERSION4     the same with four numbers, for the installer's version information
;   FILES        the files to install, the zip's contents, in a list for this script
;   SIZE_KB      what is installed, in KiB, for "Apps & features"
;   OUTFILE      the installer to write
;   ICON         optional: the game's icon for the installer and the uninstaller
;
; It installs for all users into "Program Files\Der Kelmo", adds a Start-menu entry, an
; uninstaller and an "Apps & features" entry; setup.exe /S installs and Uninstall.exe /S
; removes silently. The uninstaller removes exactly the files installed, then the folders
; if they are empty, so nothing the player put there is lost.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true
RequestExecutionLevel admin

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kelmo"
!define PUBLISHER "The Der Kelmo developers"

Name "Der Kelmo"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Der Kelmo"
!ifdef ICON
Icon "${ICON}"
UninstallIcon "${ICON}"
!endif

; The game's texts are German: the installer speaks German, or English on a system that
; asks for it.
LoadLanguageFile "${NSISDIR}\Contrib\Language files\German.nlf"
LoadLanguageFile "${NSISDIR}\Contrib\Language files\English.nlf"

VIProductVersion "${VERSION4}"
VIAddVersionKey /LANG=0 "ProductName" "Der Kelmo"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "Der Kelmo ${VERSION} Setup"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "LegalCopyright" "MIT License, (c) ${PUBLISHER}"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Der Kelmo"
    SetShellVarContext all
    SetRegView 64
    !define INSTALL
    !include "${FILES}"
    !undef INSTALL
    WriteUninstaller "$INSTDIR\Uninstall.exe"

    ; Started from the menu, the game runs in its own folder.
    SetOutPath "$INSTDIR"
    CreateShortcut "$SMPROGRAMS\Der Kelmo.lnk" "$INSTDIR\kelmo.exe"

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Der Kelmo"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\kelmo.exe,0"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
SectionEnd

Section "Uninstall"
    SetShellVarContext all
    SetRegView 64
    !include "${FILES}"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\Der Kelmo.lnk"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
