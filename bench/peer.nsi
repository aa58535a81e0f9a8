; The peer installer for the benchmark: the same job as TovelinSetup.exe with
; the same payload, as an NSIS script. Built by bench/run.sh:
;   makensis -DPAYLOAD=DIR -DCOMP=zlib|lzma -DOUT=FILE peer.nsi
Unicode true
SetCompressor ${COMP}
RequestExecutionLevel admin
Name "Tovelin"
Caption "Tovelin 安装"
OutFile "${OUT}"
InstallDir "$APPDATA\Tovelin"
AutoCloseWindow true
ShowInstDetails nevershow
XPStyle on

!include nsDialogs.nsh
!include WinMessages.nsh

!define UNINST_KEY "SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\{6F3A9D2E-51B7-4C08-9E1D-A2C47B5F0D93}"
!define APP_PATH_KEY "Software\Microsoft\Windows\CurrentVersion\App Paths\tovelin.exe"

Page custom WelcomePage
Page instfiles

Function WelcomePage
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 20u "Tovelin"
  Pop $1
  GetDlgItem $2 $HWNDPARENT 1
  SendMessage $2 ${WM_SETTEXT} 0 "STR:立即安装"
  nsDialogs::Show
FunctionEnd

Section "Install"
  SetShellVarContext current
  CreateDirectory "$INSTDIR"
  SetOutPath "$INSTDIR"
  File "${PAYLOAD}\tovelin.exe"
  File "${PAYLOAD}\UnInst.exe"
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayName" "Tovelin"
  WriteRegStr HKLM "${UNINST_KEY}" "UninstallString" '"$INSTDIR\UnInst.exe"'
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayVersion" "1.0.0.8"
  WriteRegStr HKLM "${UNINST_KEY}" "Publisher" "Tovelin"
  WriteRegStr HKLM "${UNINST_KEY}" "HelpLink" "https://forum.tovelin.com/"
  WriteRegStr HKLM "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${APP_PATH_KEY}" "" "$INSTDIR\tovelin.exe"
  WriteRegStr HKLM "${APP_PATH_KEY}" "Path" "$INSTDIR"
  SetShellVarContext all
  CreateDirectory "$SMPROGRAMS\Tovelin"
  CreateShortCut "$SMPROGRAMS\Tovelin\Tovelin.lnk" "$INSTDIR\tovelin.exe"
  CreateShortCut "$SMPROGRAMS\Tovelin\卸载Tovelin.lnk" "$INSTDIR\UnInst.exe"
  CreateShortCut "$DESKTOP\Tovelin.lnk" "$INSTDIR\tovelin.exe"
  SetShellVarContext current
  CreateShortCut "$QUICKLAUNCH\Tovelin.lnk" "$INSTDIR\tovelin.exe"
  SendMessage ${HWND_BROADCAST} ${WM_WININICHANGE} 0x2A 0 /TIMEOUT=5000
  Exec '"$INSTDIR\tovelin.exe"'
SectionEnd
