@echo off
rem An example installer for Kelvox, as a batch file a vendor can adapt:
rem copies the product's files into the installation folder, writes
rem Uninstall.lst, chooses the setup options, then runs the setup without
rem any window and reports how it ended.
rem
rem   install.cmd SOURCE-FOLDER INSTALLATION-FOLDER
rem
rem Run it with administrator rights (the program asks for them itself).
setlocal
set "source=%~1"
set "target=%~2"
if "%source%"=="" goto usage
if "%target%"=="" goto usage

if not exist "%target%\" mkdir "%target%"
if not exist "%target%\" goto nofolder
copy /y "%source%\*" "%target%\" >nul
if errorlevel 1 goto nocopy

rem Every file copied, the templates setup makes, then the list itself.
if exist "%target%\Uninstall.lst" del "%target%\Uninstall.lst"
for /f "delims=" %%f in ('dir /b /a-d "%source%"') do echo %%f>>"%target%\Uninstall.lst"
echo kvxnew.dat>>"%target%\Uninstall.lst"
echo zipnew.dat>>"%target%\Uninstall.lst"
echo Uninstall.lst>>"%target%\Uninstall.lst"

rem The options, as the setup dialog would store them (1 on, 0 off); what is
rem not written keeps its default. These: a desktop link, no program group,
rem .zip left to whoever has it now.
set "options=HKCU\Software\Kelvox\Setup"
reg add "%options%\Links" /v Desktop /t REG_DWORD /d 1 /f >nul
reg add "%options%\Links" /v Programs /t REG_DWORD /d 0 /f >nul
reg add "%options%\.zip" /v Set /t REG_DWORD /d 0 /f >nul

rem Setup runs in the installation folder. start /wait waits for the
rem program (a windowed one) and hands over its exit code.
pushd "%target%"
start "" /wait uninstall.exe /setup /quiet
set "code=%errorlevel%"
popd
if not "%code%"=="0" goto failed
echo Kelvox is installed in %target%.
exit /b 0

:failed
echo Setup ended with exit code %code%.
exit /b %code%
:nocopy
echo Cannot copy the files into %target%.
exit /b 1
:nofolder
echo Cannot make %target%.
exit /b 1
:usage
echo usage: install.cmd SOURCE-FOLDER INSTALLATION-FOLDER
exit /b 2
