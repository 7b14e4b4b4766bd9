@echo off
rem Drop a log on this file in Explorer: each file dropped (its full path an argument) becomes
rem NAME.csv beside it, the rows of zurvodat.exe from this file's folder, byte for byte.
rem It never overwrites a file and never writes onto the log: the program reads a copy, in a
rem folder of its own under %TEMP%, and its rows are moved beside the log only when it has
rem converted it and NAME.csv is still free. The window waits for a key before it closes.
rem The zip holds this file in Shift_JIS with CR LF, since cmd reads a batch file in the
rem console's code page; the Japanese lines are shown at code page 932, the English ones at
rem any other. A file's name may hold blanks, ampersands, carets or percent signs: every path
rem stays inside double quotes, and a name is shown through delayed expansion, which never
rem parses what it puts in.
setlocal EnableExtensions DisableDelayedExpansion
set "ja="
for /f "tokens=2 delims=:" %%c in ('chcp') do set "codepage=%%c"
if "%codepage: =%"=="932" set "ja=1"
set "program=%~dp0zurvodat.exe"
set "refused="

if exist "%program%" goto :have_program
if defined ja echo zurvodat.exe が見つかりません。zurvodat-drop.bat は、zurvodat.exe と
if defined ja echo 同じフォルダーに置いてください（zip を展開したままの形です）。
if not defined ja echo zurvodat.exe is not here: keep zurvodat-drop.bat in the folder that
if not defined ja echo holds zurvodat.exe, as the zip has them.
set "refused=1"
goto :end
:have_program

if not "%~1"=="" goto :next
if defined ja echo 記録のログ（機器からアップロードした telk.dat など）を、エクスプローラーで
if defined ja echo このファイル（zurvodat-drop.bat）の上にドラッグ＆ドロップしてください。
if defined ja echo ログと同じフォルダーに、同じ名前で拡張子が .csv のファイルができます。
if not defined ja echo Drag a log, such as the telk.dat uploaded from the device, onto this
if not defined ja echo file, zurvodat-drop.bat, in Explorer: its rows go into a file of the
if not defined ja echo same name ending in .csv, beside the log.
goto :end

:next
if "%~1"=="" goto :end
set "log=%~f1"
set "rows=%~dpn1.csv"
set "rows_name=%~n1.csv"
shift
echo.
echo "%log%"

if not exist "%log%\*" goto :not_a_folder
if defined ja echo   これはフォルダーです。ログのファイルそのものをドロップしてください。
if not defined ja echo   This is a folder: drop the log file itself.
goto :refuse
:not_a_folder

if not exist "%rows%" goto :name_is_free
call :already_there
goto :refuse
:name_is_free

rem A folder of this run's own: a name taken already is tried again, a bounded number of times.
set /a tries=0
:make_work
set /a tries+=1
set "work=%TEMP%\zurvodat-%RANDOM%%RANDOM%"
mkdir "%work%" 2>nul && goto :have_work
if %tries% lss 20 goto :make_work
if defined ja echo   一時フォルダー（%TEMP%）にフォルダーを作れませんでした。
if not defined ja echo   No folder could be made in the temporary folder, %TEMP%.
goto :refuse
:have_work

copy /b "%log%" "%work%\zurvo.dat" >nul
if not errorlevel 1 goto :copied
call :advice_unreadable
goto :refuse_and_clean
:copied

pushd "%work%"
"%program%" -c >rows.csv 2>message.txt
set "status=%errorlevel%"
popd
if "%status%"=="0" goto :converted

set "message="
for /f "usebackq delims=" %%m in ("%work%\message.txt") do set "message=%%m"
setlocal EnableDelayedExpansion
echo   !message!
endlocal
call :advice
goto :refuse_and_clean

:converted
rem The name may have been taken while the program ran.
if not exist "%rows%" goto :still_free
call :already_there
goto :refuse_and_clean
:still_free
move "%work%\rows.csv" "%rows%" >nul
if not errorlevel 1 goto :moved
setlocal EnableDelayedExpansion
if defined ja echo   !rows_name! を書けませんでした。ログのあるフォルダーに書き込めるか
if defined ja echo   確かめてください。
if not defined ja echo   !rows_name! could not be written: check that the log's folder can be
if not defined ja echo   written to.
endlocal
goto :refuse_and_clean
:moved
set /a count=0
for /f "usebackq" %%r in ("%rows%") do set /a count+=1
setlocal EnableDelayedExpansion
if defined ja echo   変換しました: !rows_name!（!count! 行）
if not defined ja echo   Converted: !rows_name!, !count! rows
endlocal
rd /s /q "%work%"
goto :next

:refuse_and_clean
rd /s /q "%work%"
:refuse
set "refused=1"
goto :next

:end
echo.
pause
if defined refused exit /b 1
exit /b 0

rem NAME.csv is there already: say so, and touch nothing.
:already_there
setlocal EnableDelayedExpansion
if defined ja echo   !rows_name! がすでにあるので、変換しませんでした（上書きはしません）。
if defined ja echo   そのファイルの名前を変えるか別の場所へ移してから、もう一度
if defined ja echo   ドロップしてください。
if not defined ja echo   !rows_name! is there already, so nothing was converted: nothing is
if not defined ja echo   overwritten. Rename it or move it away, then drop the log again.
endlocal
exit /b 0

rem What to do about the program's message.
:advice
if "%message%"=="zurvo.dat: too short" goto :advice_upload
if "%message%"=="zurvo.dat: bad ring head" goto :advice_upload
if "%message%"=="zurvo.dat: file version" goto :advice_not_a_log
if "%message:~0,7%"=="stdout:" goto :advice_disk
:advice_unreadable
if defined ja echo   ログを読めませんでした。ほかのプログラムが開いていないか確かめて、
if defined ja echo   もう一度ドロップしてください。
if not defined ja echo   The log could not be read: check that no other program holds it open,
if not defined ja echo   then drop it again.
exit /b 0
:advice_upload
if defined ja echo   ログが途中で切れているか、壊れています。機器からもう一度アップロードして、
if defined ja echo   届いたファイルをドロップしてください。
if not defined ja echo   The log is cut off or damaged: upload it from the device again and drop
if not defined ja echo   the new file.
exit /b 0
:advice_not_a_log
if defined ja echo   これは記録のログではありません。機器からアップロードしたファイル
if defined ja echo   （telk.dat など）をドロップしてください。
if not defined ja echo   This is not a log: drop the file uploaded from the device, such
if not defined ja echo   as telk.dat.
exit /b 0
:advice_disk
if defined ja echo   一時フォルダーのあるディスクがいっぱいです。空きを作ってから、もう一度
if defined ja echo   ドロップしてください。
if not defined ja echo   The disk of the temporary folder is full: make room, then drop the log
if not defined ja echo   again.
exit /b 0
