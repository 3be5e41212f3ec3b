@echo off
rem The demo program: started by the desktop shortcut.
echo Lumdex demo
