@echo off
rem twincatch for one node: logon.bat NODE (the BBS passes the node number).
rem Runs the door in this batch file's folder, where numbers.dat and caught.log live, with
rem that node's configuration, nodeNODE.cfg. The quotes keep a folder with blanks in one
rem piece; <nul gives the door no keyboard, so that a failure ends at once instead of
rem waiting at "Hit any key to return to system".
if "%~1"=="" (
  echo logon.bat: usage: logon.bat NODE 1>&2
  exit /b 2
)
cd /d "%~dp0"
"%~dp0twincatch.exe" node%1.cfg <nul
