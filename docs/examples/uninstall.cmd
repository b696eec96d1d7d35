@echo off
rem An example uninstaller for Kelvox: runs the command the list of
rem installed programs keeps for an unattended removal (QuietUninstallString,
rem which holds /quiet), then waits for the program's own script to remove
rem the program file and the folder.
rem
rem   uninstall.cmd
setlocal
set "entry=HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kelvox archiver"
set "command="
set "folder="
rem The shipped program is 32-bit: its entry is in the 32-bit view.
for /f "tokens=2*" %%a in ('reg query "%entry%" /v QuietUninstallString /reg:32 2^>nul ^| find "REG_SZ"') do set "command=%%b"
for /f "tokens=2*" %%a in ('reg query "%entry%" /v InstallLocation /reg:32 2^>nul ^| find "REG_SZ"') do set "folder=%%b"
if not defined command goto notinstalled
if not defined folder goto notinstalled

start "" /wait %command%
set "code=%errorlevel%"
if "%code%"=="0" goto removing
if "%code%"=="3010" goto removing
echo Uninstall ended with exit code %code%.
exit /b %code%

:removing
rem The program deletes itself a few seconds after its exit; wait for it,
rem but not for ever. At its exit it has renamed itself to uninstall.exe.N.tmp,
rem so that a new installation copied in at once is not removed with it.
set /a tries=0
:wait
if not exist "%folder%\uninstall.exe*" goto gone
set /a tries+=1
if %tries% geq 30 goto stayed
ping -n 2 127.0.0.1 >nul
goto wait

:gone
if "%code%"=="3010" echo Restart Windows to finish removing Kelvox.
echo Kelvox is removed.
exit /b %code%
:stayed
echo The program file is still there: %folder%\uninstall.exe*
exit /b 2
:notinstalled
echo Kelvox is not installed.
exit /b 1
