; Kelvane's Windows installer; scripts/package-windows builds it:
;   makensis -DVERSION=0.2.0 -DGUI_EXE=... -DCLI_EXE=... -DLICENSE_TXT=... -DREADME_TXT=...
;            -DWIZARD_BITMAP=... -DOUTFILE=... [-DICON=...] [-DCOPYRIGHT=...] kelvane.nsi
; For the current user without administrator rights by default; /AllUsers installs for every user
; of the machine (Program Files, the common Start menu, HKLM). /S is silent.

!macro Required NAME
  !ifndef ${NAME}
    !error "${NAME} is not defined: pass -D${NAME}=... (scripts/package-windows does)"
  !endif
!macroend
!insertmacro Required VERSION
!insertmacro Required GUI_EXE
!insertmacro Required CLI_EXE
!insertmacro Required LICENSE_TXT
!insertmacro Required README_TXT
!insertmacro Required WIZARD_BITMAP
!insertmacro Required OUTFILE
!define /ifndef COPYRIGHT "MIT License"

Unicode true
; The programs are 64-bit only; a 64-bit installer also sees the real Program Files and registry
; with no 32-bit redirection in between.
Target amd64-unicode
SetCompressor /SOLID /FINAL lzma

!define UNINSTALL_PARENT "Software\Microsoft\Windows\CurrentVersion\Uninstall"
!define UNINSTALL_KEY "${UNINSTALL_PARENT}\Kelvane"
; What the installer made around its own: the outermost folder above the install folder (none when
; that was there), and 1 when it made the Uninstall key itself (where no program had one yet), so
; that the uninstaller removes those too, and nothing it did not make.
!define MADE_FOLDER_VALUE "KelvaneMadeFolder"
!define MADE_KEY_VALUE "KelvaneMadeUninstallKey"
; Where the files are: the age files' type, and a Kelvane submenu on every file's right-click menu,
; under Software\Classes of the install's hive (HKCU, or HKLM for all users). What stood there
; before stays: the keys above Kelvane's own that it made are noted, to go with it.
!define CLASSES "Software\Classes"
!define AGE_CLASS "Kelvane.AgeFile"
!define MENU_KEY "${CLASSES}\*\shell\Kelvane"
!define MADE_CLASS_KEYS_VALUE "KelvaneMadeClassKeys"

!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_INSTALLMODE_DEFAULT_CURRENTUSER
!define MULTIUSER_INSTALLMODE_INSTDIR Kelvane
!define MULTIUSER_USE_PROGRAMFILES64
; Installing again goes where the earlier install is.
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME InstallLocation
!include MultiUser.nsh
!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
; MultiUser's Highest would have Windows ask administrators to elevate even for a per-user
; install. Only an all-users install needs it, and .onInit asks for it then.
RequestExecutionLevel user

Name "Kelvane"
OutFile "${OUTFILE}"
BrandingText "Kelvane ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

!ifdef ICON
  !define MUI_ICON "${ICON}"
  !define MUI_UNICON "${ICON}"
!endif

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 ProductName "Kelvane"
VIAddVersionKey /LANG=1033 ProductVersion "${VERSION}"
VIAddVersionKey /LANG=1033 FileVersion "${VERSION}"
VIAddVersionKey /LANG=1033 FileDescription "Kelvane ${VERSION} Setup"
VIAddVersionKey /LANG=1033 LegalCopyright "${COPYRIGHT}"

!define MUI_ABORTWARNING
; Kelvane's own picture (164 x 314, from scripts/make-art) on the welcome and finish pages.
!define MUI_WELCOMEFINISHPAGE_BITMAP "${WIZARD_BITMAP}"
; The finish page offers to start the program, ticked; a silent install shows no page and starts
; nothing.
!define MUI_FINISHPAGE_RUN "$INSTDIR\kelvane.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Run Kelvane"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${LICENSE_TXT}"
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE English

Var MadeFolder
Var MadeKey

; Starts this program again through Windows' elevation prompt, with the same parameters (and the
; uninstaller's folder, which Windows cuts from them), and ends this one; an all-users install or
; uninstall needs an administrator. /Elevated keeps an elevated run that is still no administrator
; from asking again.
!macro ElevateOrQuit UN
  ${If} $MultiUser.Privileges != Admin
  ${AndIf} $MultiUser.Privileges != Power
    ${GetParameters} $0
    ${${UN}StrStr} $1 $0 "/Elevated"
    ClearErrors
    ${If} $1 == ""
      !if "${UN}" == "Un"
        ExecShell runas "$EXEPATH" '$0 /Elevated _?=$INSTDIR'
      !else
        ExecShell runas "$EXEPATH" '$0 /Elevated'
      !endif
    ${Else}
      SetErrors
    ${EndIf}
    ${If} ${Errors}
      MessageBox MB_OK|MB_ICONSTOP "Installing or removing Kelvane for all users needs an administrator." /SD IDOK
      SetErrorLevel 740 ; ERROR_ELEVATION_REQUIRED
    ${EndIf}
    Quit
  ${EndIf}
!macroend

Function .onInit
  UserInfo::GetAccountType
  Pop $MultiUser.Privileges
  ${GetParameters} $0
  ${StrStr} $1 $0 "/AllUsers"
  ${If} $1 != ""
    !insertmacro ElevateOrQuit ""
  ${EndIf}
  !insertmacro MULTIUSER_INIT
FunctionEnd

Function un.onInit
  UserInfo::GetAccountType
  Pop $MultiUser.Privileges
  ${GetParameters} $0
  ${UnStrStr} $5 $0 "/AllUsers"
  ; Started with no mode (from its folder, say), the uninstaller takes the one its folder is
  ; registered in.
  ${UnStrStr} $1 $0 "/CurrentUser"
  ReadRegStr $2 HKCU "${UNINSTALL_KEY}" InstallLocation
  ReadRegStr $3 HKLM "${UNINSTALL_KEY}" InstallLocation
  ${If} $5 == ""
  ${AndIf} $1 == ""
  ${AndIf} $2 != $INSTDIR
  ${AndIf} $3 == $INSTDIR
    StrCpy $5 registered
  ${EndIf}
  ${If} $5 != ""
    !insertmacro ElevateOrQuit Un
  ${EndIf}
  !insertmacro MULTIUSER_UNINIT
  ${If} $5 == registered
    Call un.MultiUser.InstallMode.AllUsers
  ${EndIf}
FunctionEnd

; The outermost folder above $INSTDIR that is not there yet, into $MadeFolder ("" if none).
Function FindMadeFolder
  StrCpy $MadeFolder ""
  ${GetParent} $INSTDIR $0
  ${Do}
    ${If} ${FileExists} "$0\*.*"
      ${Break}
    ${EndIf}
    StrCpy $MadeFolder $0
    ${GetParent} $0 $0
  ${LoopUntil} $0 == ""
FunctionEnd

; Appends NAME to $MadeClassKeys when KEY is not there yet.
!macro NoteIfMissing KEY NAME
  ClearErrors
  EnumRegKey $0 SHCTX "${KEY}" 0
  ${If} ${Errors}
    StrCpy $MadeClassKeys "$MadeClassKeys${NAME};"
  ${EndIf}
!macroend

!macro MenuVerb VERB CAPTION
  WriteRegStr SHCTX "${MENU_KEY}\shell\${VERB}" MUIVerb "${CAPTION}"
  WriteRegStr SHCTX "${MENU_KEY}\shell\${VERB}\command" "" '"$INSTDIR\kelvane.exe" --${VERB} "%1"'
!macroend

Var MadeClassKeys

Function RegisterFileTypes
  ; Installed again, the keys the first install made are still its own.
  ReadRegStr $MadeClassKeys SHCTX "${UNINSTALL_KEY}" "${MADE_CLASS_KEYS_VALUE}"
  ${If} $MadeClassKeys == ""
    !insertmacro NoteIfMissing "${CLASSES}" classes
    !insertmacro NoteIfMissing "${CLASSES}\.age" age
    !insertmacro NoteIfMissing "${CLASSES}\*" star
    !insertmacro NoteIfMissing "${CLASSES}\*\shell" shell
  ${EndIf}
  ; A double click on an age file opens it in the Strong Format window, ready to decrypt; a type
  ; another program has taken stays its own, with Kelvane offered under Open with.
  WriteRegStr SHCTX "${CLASSES}\${AGE_CLASS}" "" "age encrypted file"
  WriteRegStr SHCTX "${CLASSES}\${AGE_CLASS}\DefaultIcon" "" "$INSTDIR\kelvane.exe,0"
  WriteRegStr SHCTX "${CLASSES}\${AGE_CLASS}\shell\open\command" "" '"$INSTDIR\kelvane.exe" --strong "%1"'
  ReadRegStr $0 SHCTX "${CLASSES}\.age" ""
  ${If} $0 == ""
    WriteRegStr SHCTX "${CLASSES}\.age" "" "${AGE_CLASS}"
  ${EndIf}
  WriteRegStr SHCTX "${CLASSES}\.age\OpenWithProgids" "${AGE_CLASS}" ""
  ; Right-click on any file: Kelvane > Encrypt, Decrypt, Burn, Move to the strong format.
  WriteRegStr SHCTX "${MENU_KEY}" MUIVerb "Kelvane"
  WriteRegStr SHCTX "${MENU_KEY}" SubCommands ""
  WriteRegStr SHCTX "${MENU_KEY}" Icon "$INSTDIR\kelvane.exe,0"
  !insertmacro MenuVerb encrypt "Encrypt"
  !insertmacro MenuVerb decrypt "Decrypt"
  !insertmacro MenuVerb burn "Burn"
  !insertmacro MenuVerb strong "Move to the strong format"
  ; Explorer shows the new type's icon without waiting for a restart.
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
FunctionEnd

; Takes away what RegisterFileTypes wrote, and the keys above it that the install made.
Function un.UnregisterFileTypes
  ReadRegStr $MadeClassKeys SHCTX "${UNINSTALL_KEY}" "${MADE_CLASS_KEYS_VALUE}"
  DeleteRegKey SHCTX "${CLASSES}\${AGE_CLASS}"
  DeleteRegKey SHCTX "${MENU_KEY}"
  ReadRegStr $0 SHCTX "${CLASSES}\.age" ""
  ${If} $0 == "${AGE_CLASS}"
    DeleteRegValue SHCTX "${CLASSES}\.age" ""
  ${EndIf}
  DeleteRegValue SHCTX "${CLASSES}\.age\OpenWithProgids" "${AGE_CLASS}"
  DeleteRegKey /ifempty SHCTX "${CLASSES}\.age\OpenWithProgids"
  ${UnStrStr} $0 $MadeClassKeys "age;"
  ${IfThen} $0 != "" ${|} DeleteRegKey /ifempty SHCTX "${CLASSES}\.age" ${|}
  ${UnStrStr} $0 $MadeClassKeys "shell;"
  ${IfThen} $0 != "" ${|} DeleteRegKey /ifempty SHCTX "${CLASSES}\*\shell" ${|}
  ${UnStrStr} $0 $MadeClassKeys "star;"
  ${IfThen} $0 != "" ${|} DeleteRegKey /ifempty SHCTX "${CLASSES}\*" ${|}
  ${UnStrStr} $0 $MadeClassKeys "classes;"
  ${IfThen} $0 != "" ${|} DeleteRegKey /ifempty SHCTX "${CLASSES}" ${|}
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
FunctionEnd

Section "Kelvane" SectionKelvane
  SectionIn RO
  ; Installed again, what the first install made still counts (its folders if in the same folder).
  ClearErrors
  ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" InstallLocation
  ${If} ${Errors}
    ClearErrors
    EnumRegKey $1 SHCTX "${UNINSTALL_PARENT}" 0
    ${IfThen} ${Errors} ${|} StrCpy $MadeKey 1 ${|}
  ${Else}
    ReadRegDWORD $MadeKey SHCTX "${UNINSTALL_KEY}" "${MADE_KEY_VALUE}"
  ${EndIf}
  ReadRegStr $MadeFolder SHCTX "${UNINSTALL_KEY}" "${MADE_FOLDER_VALUE}"
  ${If} $0 != $INSTDIR
  ${OrIf} $MadeFolder == ""
    Call FindMadeFolder
  ${EndIf}

  SetOutPath "$INSTDIR"
  File "/oname=kelvane.exe" "${GUI_EXE}"
  File "/oname=kelvane-cli.exe" "${CLI_EXE}"
  File "/oname=LICENSE.txt" "${LICENSE_TXT}"
  File "/oname=README-windows.txt" "${README_TXT}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortcut "$SMPROGRAMS\Kelvane.lnk" "$INSTDIR\kelvane.exe" "" "$INSTDIR\kelvane.exe" 0
  ; Send to: Explorer hands the chosen files to the window, whose content picks the view. The
  ; folder is the installing user's own, also for an install for all users.
  CreateShortcut "$SENDTO\Kelvane.lnk" "$INSTDIR\kelvane.exe" "" "$INSTDIR\kelvane.exe" 0
  Call RegisterFileTypes

  WriteRegStr SHCTX "${UNINSTALL_KEY}" DisplayName "Kelvane"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" DisplayVersion "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" Publisher "Kelvane"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" DisplayIcon "$INSTDIR\kelvane.exe,0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" InstallLocation "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" UninstallString '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" QuietUninstallString '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" NoModify 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" NoRepair 1
  ${If} $MadeFolder != ""
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "${MADE_FOLDER_VALUE}" "$MadeFolder"
  ${Else}
    DeleteRegValue SHCTX "${UNINSTALL_KEY}" "${MADE_FOLDER_VALUE}"
  ${EndIf}
  ${If} $MadeKey == 1
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "${MADE_KEY_VALUE}" 1
  ${EndIf}
  ${If} $MadeClassKeys != ""
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "${MADE_CLASS_KEYS_VALUE}" "$MadeClassKeys"
  ${EndIf}
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" EstimatedSize "$0"
SectionEnd

; Only what the installer placed, by name: the install folder may hold the user's own files, and
; RMDir without /r leaves a folder that is not empty.
Section "Uninstall"
  Delete "$INSTDIR\kelvane.exe"
  Delete "$INSTDIR\kelvane-cli.exe"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\README-windows.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"

  ; The shortcut and the key belong to the install registered in this mode; an uninstaller left in
  ; another folder leaves them to it.
  ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" InstallLocation
  ${If} $0 == $INSTDIR
    ; The folders above it that the installer made, up to the outermost, each if empty.
    ReadRegStr $1 SHCTX "${UNINSTALL_KEY}" "${MADE_FOLDER_VALUE}"
    StrLen $2 "$1\"
    StrCpy $3 $INSTDIR $2
    ${If} $1 != ""
    ${AndIf} $3 == "$1\"
      StrCpy $3 $INSTDIR
      ${Do}
        ${GetParent} $3 $3
        ${IfThen} $3 == "" ${|} ${Break} ${|}
        RMDir $3
      ${LoopUntil} $3 == $1
    ${EndIf}
    Delete "$SMPROGRAMS\Kelvane.lnk"
    Delete "$SENDTO\Kelvane.lnk"
    Call un.UnregisterFileTypes
    ReadRegDWORD $5 SHCTX "${UNINSTALL_KEY}" "${MADE_KEY_VALUE}"
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
    ${If} $5 = 1
      DeleteRegKey /ifempty SHCTX "${UNINSTALL_PARENT}"
    ${EndIf}
  ${EndIf}
SectionEnd
